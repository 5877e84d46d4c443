// A small static file server for the page under test: files of one folder
// only, on 127.0.0.1 and a port the system picks, with the types a browser
// insists on (a .wasm module is compiled in a stream only as
// application/wasm). No directory listing: a folder's address serves its
// index.html or nothing.
import { createServer } from 'node:http';
import { promises as fsp } from 'node:fs';
import path from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.css': 'text/css; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.data': 'application/octet-stream',
  '.bin': 'application/octet-stream',
};

export function contentType(file) {
  return kTypes[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
}

// The file an address names inside `root`, or null when it names none
// there (outside it, malformed, or a folder without index.html).
export async function resolveFile(root, urlPath) {
  let rel;
  try {
    rel = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  } catch {
    return null;
  }
  if (rel.includes('\0')) return null;
  const base = path.resolve(root);
  const file = path.resolve(base, '.' + path.posix.normalize('/' + rel));
  if (file !== base && !file.startsWith(base + path.sep)) return null;
  let st;
  try {
    st = await fsp.stat(file);
  } catch {
    return null;
  }
  if (st.isFile()) return file;
  if (!st.isDirectory()) return null;
  const index = path.join(file, 'index.html');
  try {
    return (await fsp.stat(index)).isFile() ? index : null;
  } catch {
    return null;
  }
}

async function answer(root, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  const file = await resolveFile(root, req.url ?? '/');
  let body = null;
  if (file) {
    try {
      body = await fsp.readFile(file);
    } catch {
      body = null;
    }
  }
  if (!body) {
    res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    return;
  }
  // Every load of the page reads the folder as it is now: a reload must
  // not be served an old key script from the cache.
  res.writeHead(200, {
    'Content-Type': contentType(file),
    'Content-Length': body.length,
    'Cache-Control': 'no-store',
  });
  res.end(req.method === 'HEAD' ? undefined : body);
}

// Serves `root`; resolves with {port, close()} once it listens.
export function serveFolder(root) {
  const server = createServer((req, res) => {
    answer(root, req, res).catch(() => {
      if (!res.headersSent) res.writeHead(500);
      res.end();
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({
        port: server.address().port,
        close: () =>
          new Promise((done) => {
            server.closeAllConnections?.();
            server.close(() => done());
          }),
      });
    });
  });
}
