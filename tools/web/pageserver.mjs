// A static server for the page folder on 127.0.0.1, for the browser
// edition's test and benchmark: only regular files whose real path lies in
// the folder, the types the page needs, no folder lists. A file's
// compressed copy beside it (NAME.br, NAME.gz, made by the build) goes to
// a client that takes that encoding, the plain file to any other.
import fs from 'node:fs';
import fsp from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pipeline } from 'node:stream';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.json': 'application/json', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// The file an address names, or null. Its real path, every link followed,
// must lie in the folder's real path, wherever a link inside points; the
// folder itself stands for its index.html, through the same check.
async function locate(folder, file) {
  const [root, real] = await Promise.all([fsp.realpath(folder), fsp.realpath(file)]);
  if (real !== root && !real.startsWith(root.endsWith(path.sep) ? root : root + path.sep)) return null;
  const st = await fsp.stat(real);
  if (st.isDirectory() && real === root) return locate(folder, path.join(file, 'index.html'));
  return st.isFile() ? { real, file } : null;
}

// The encodings a client takes, from its Accept-Encoding: those it names
// without q=0, and "*" for any it does not name.
export function takenEncodings(header) {
  const named = new Map();
  for (const part of String(header || '').split(',')) {
    const [token, ...params] = part.trim().toLowerCase().split(';').map((t) => t.trim());
    if (!token) continue;
    const q = params.map((p) => /^q=([0-9.]+)$/.exec(p)).find(Boolean);
    named.set(token, q ? Number(q[1]) > 0 : true);
  }
  return (encoding) => (named.has(encoding) ? named.get(encoding) : named.get('*') === true);
}

export const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];

// The compressed copy to send for `found`, or null: one the client takes,
// a regular file inside the folder, no older than the plain file.
// `vary` tells whether the file has any copy at all.
async function compressedCopy(folder, found, plain, takes) {
  let vary = false;
  for (const [encoding, suffix] of ENCODINGS) {
    const copy = await locate(folder, found.real + suffix).catch(() => null);
    if (!copy) continue;
    vary = true;
    if (!takes(encoding)) continue;
    const fh = await fsp.open(copy.real, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK |
                              fs.constants.O_NOFOLLOW).catch(() => null);
    const st = fh && await fh.stat().catch(() => null);
    if (st && st.isFile() && st.mtimeMs >= plain.mtimeMs) return { fh, st, encoding, vary };
    await fh?.close().catch(() => {});
  }
  return { fh: null, st: null, encoding: null, vary };
}

async function answer(folder, served, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') return res.writeHead(405, { Allow: 'GET, HEAD' }).end();
  let name = null;
  try {
    name = decodeURIComponent(req.url.split('?')[0]);
  } catch (e) { /* bad percent-encoding */ }
  if (name === null || !name.startsWith('/') || name.includes('\0')) return res.writeHead(400).end();
  const found = await locate(folder, path.join(folder, name)).catch(() => null);
  // Opened without blocking and checked again: whatever took the file's
  // place since (a FIFO, say) is no regular file and never hangs us.
  const fh = found && await fsp.open(found.real, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK |
                                     fs.constants.O_NOFOLLOW).catch(() => null);
  const st = fh && await fh.stat().catch(() => null);
  if (!st || !st.isFile()) {
    await fh?.close().catch(() => {});
    return res.writeHead(404).end();
  }
  const headers = { 'Content-Type': TYPES[path.extname(found.file)] || 'application/octet-stream',
                    'Content-Length': st.size, 'Cache-Control': 'no-cache' };
  let body = fh;
  let size = st.size;
  const copy = await compressedCopy(folder, found, st, takenEncodings(req.headers['accept-encoding']));
  if (copy.vary) headers.Vary = 'Accept-Encoding';
  if (copy.fh) {
    await fh.close().catch(() => {});
    body = copy.fh;
    size = headers['Content-Length'] = copy.st.size;
    headers['Content-Encoding'] = copy.encoding;
  }
  served.bytes += size;
  served.plain += st.size;
  served.files += 1;
  res.writeHead(200, headers);
  if (req.method === 'HEAD') {
    await body.close().catch(() => {});
    return res.end();
  }
  // Either side failing (the client gone, a read error) ends both.
  pipeline(body.createReadStream(), res, () => {});
}

export async function servePage(folder) {
  const root = path.resolve(folder);
  // What went out, and what the same files hold uncompressed.
  const served = { bytes: 0, plain: 0, files: 0 };
  // A request's head must be whole within 10 s, and a connection silent for
  // 10 s either way is dropped: slow or stuck clients never pile up.
  const server = http.createServer({ headersTimeout: 10000, requestTimeout: 20000,
                                     connectionsCheckingInterval: 1000 }, (req, res) => {
    answer(root, served, req, res).catch(() => {
      if (!res.headersSent) res.writeHead(500);
      res.end();
    });
  });
  server.setTimeout(10000);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, served, close: () => server.close() };
}

// Debian's chromium, or KX_CHROMIUM; never a downloaded browser.
export function chromiumPath() {
  if (process.env.KX_CHROMIUM) return process.env.KX_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch (e) { /* not here */ }
    }
  }
  return null;
}

export const CHROMIUM_ARGS = ['--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// Chromium with a home of its own: it keeps its crash reports, the sound
// server's runtime files and its caches under HOME and the XDG folders,
// which go with the browser when it closes.
export async function launchChromium(driver, executablePath, args) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-chromium-'));
  const remove = () => fs.rmSync(home, { recursive: true, force: true });
  const env = { ...process.env, HOME: home };
  for (const [name, sub] of [['XDG_CONFIG_HOME', '.config'], ['XDG_CACHE_HOME', '.cache'], ['XDG_RUNTIME_DIR', 'run']]) {
    env[name] = path.join(home, sub);
    fs.mkdirSync(env[name], { mode: 0o700 });
  }
  try {
    const browser = await driver.launch({ executablePath, args, env });
    browser.on('disconnected', remove);
    return browser;
  } catch (e) {
    remove();
    throw e;
  }
}
