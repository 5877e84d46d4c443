// The two page servers, tools/web/pageserver.mjs (the browser tests' server)
// and tools/web/serve.py (what "./play web" runs), against hostile requests:
// addresses that climb out of the folder, links inside it that point out,
// a FIFO, NUL bytes, malformed and oversized requests, silent and slow
// clients. Each server runs as a child, so a crash shows as a failure.
// Exit status 0 when every check holds.
//
//   node tests/web/page_servers_test.mjs [--node-server FILE] [--python-server FILE]
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? path.resolve(args[args.indexOf(name) + 1]) : fallback);
const nodeServer = option('--node-server', path.join(here, '../../tools/web/pageserver.mjs'));
const pythonServer = option('--python-server', path.join(here, '../../tools/web/serve.py'));

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-page-servers-'));
const children = new Set();
// Whatever way this ends, no server outlives it and the scratch folder goes.
process.on('exit', () => {
  for (const child of children) child.kill('SIGKILL');
  fs.rmSync(tmp, { recursive: true, force: true });
});
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, () => process.exit(1));

// The served folder, and beside it what must never be served from it.
const site = path.join(tmp, 'site');
const secret = path.join(tmp, 'secret');
const content = {
  'index.html': '<!doctype html><p>the page</p>\n',
  'kx.wasm': Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]),
  'kx.js': 'export const kx = 1;\n',
  'sub/inner.txt': 'inner\n',
};
for (const [name, data] of Object.entries(content)) {
  fs.mkdirSync(path.dirname(path.join(site, name)), { recursive: true });
  fs.writeFileSync(path.join(site, name), data);
}
fs.mkdirSync(secret);
fs.writeFileSync(path.join(secret, 'passwd'), 'SECRET root:x:0:0\n');
fs.writeFileSync(path.join(secret, 'index.html'), 'SECRET index\n');
// A folder whose path starts with the served folder's: outside all the same.
fs.mkdirSync(`${site}-x`);
fs.writeFileSync(`${site}-x/passwd`, 'SECRET beside\n');
fs.mkdirSync(path.join(site, 'leaky'));
const links = {
  'etclink': '../secret', // a folder outside
  'passwd.js': '../secret/passwd', // a file outside
  'abs': secret, // a folder outside, by its absolute path
  'sibling': '../site-x', // a folder beside, its path sharing the folder's
  'leaky/index.html': '../../secret/index.html', // a folder's index outside
  'also.js': 'kx.js', // a file inside
  'subling': 'sub', // a folder inside
  'loop': 'loop',
};
for (const [name, target] of Object.entries(links)) fs.symlinkSync(target, path.join(site, name));
execFileSync('mkfifo', [path.join(site, 'pipe.js')]);

// One request on its own connection, answered within `bound` ms or failed.
// A server that closes or resets the connection mid-request gives status
// null; one that refuses it (not listening, dead) fails.
function exchange(port, data, bound = 10000) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let connected = false;
    const sock = net.connect(port, '127.0.0.1', () => {
      connected = true;
      sock.write(data);
    });
    const timer = setTimeout(() => {
      sock.destroy();
      reject(new Error(`no answer within ${bound / 1000} s`));
    }, bound);
    sock.on('data', (d) => chunks.push(d));
    sock.on('error', (e) => {
      if (!connected) {
        clearTimeout(timer);
        reject(e);
      }
    });
    sock.on('close', () => {
      clearTimeout(timer);
      const raw = Buffer.concat(chunks);
      const end = raw.indexOf('\r\n\r\n');
      const head = raw.subarray(0, end < 0 ? raw.length : end).toString('latin1').split('\r\n');
      const status = /^HTTP\/1\.[01] (\d{3})/.exec(head[0]);
      const headers = Object.fromEntries(head.slice(1).map((l) => [l.slice(0, l.indexOf(':')).toLowerCase(),
                                                                   l.slice(l.indexOf(':') + 1).trim()]));
      resolve({ status: status ? Number(status[1]) : null, headers, body: end < 0 ? Buffer.alloc(0) : raw.subarray(end + 4) });
    });
  });
}
const request = (target, extra = '', method = 'GET') =>
  `${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n${extra}\r\n`;
const get = (port, target) => exchange(port, request(target));

async function start(kind) {
  const child = kind === 'node'
    ? spawn(process.execPath, ['--input-type=module', '-e',
      `const { servePage } = await import(${JSON.stringify(pathToFileURL(nodeServer).href)});
       console.log((await servePage(${JSON.stringify(site)})).url);`], { stdio: ['ignore', 'pipe', 'pipe'] })
    : spawn('python3', [pythonServer, site, '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  children.add(child);
  let log = '';
  child.stderr.on('data', (d) => { log = (log + d).slice(-3000); });
  const port = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve(Number(m[1]));
    });
    child.once('exit', (code, signal) => reject(new Error(`${kind} server ended (${code ?? signal}): ${log}`)));
    setTimeout(() => reject(new Error(`${kind} server not listening within 20 s`)), 20000).unref();
  });
  return { kind, port, child, log: () => log };
}

// Compressed copies beside the files, as the build makes them, and copies
// that must never be sent: one that links out of the folder, one older
// than its file, a FIFO, and one without its plain file.
const big = `export const text = ${JSON.stringify('the green, the jack and the bowls '.repeat(200))};\n`;
const copies = {
  'big.js': big, 'big.js.gz': zlib.gzipSync(big, { level: 9 }), 'big.js.br': zlib.brotliCompressSync(big),
  'gz.wasm': Buffer.alloc(4000, 7), 'gz.wasm.gz': zlib.gzipSync(Buffer.alloc(4000, 7)),
  'stale.js': big, 'stale.js.gz': zlib.gzipSync('stale\n'),
  'out.js': big, 'fifo.js': big, 'ghost.js.gz': zlib.gzipSync('ghost\n'),
};
for (const [name, data] of Object.entries(copies)) fs.writeFileSync(path.join(site, name), data);
fs.utimesSync(path.join(site, 'stale.js.gz'), new Date(2000, 0, 1), new Date(2000, 0, 1));
fs.writeFileSync(path.join(secret, 'out.js.gz'), zlib.gzipSync('SECRET\n'));
fs.symlinkSync('../secret/out.js.gz', path.join(site, 'out.js.gz'));
execFileSync('mkfifo', [path.join(site, 'fifo.js.gz')]);

// The page's files with their types, and links inside that stay inside.
async function servesThePage({ port }) {
  const js = 'text/javascript; charset=utf-8';
  const cases = [
    ['/', 'index.html', 'text/html; charset=utf-8'],
    ['/index.html?fresh=1&keys=faults-1/idle.keys', 'index.html', 'text/html; charset=utf-8'],
    ['/kx.wasm', 'kx.wasm', 'application/wasm'],
    ['/kx.js', 'kx.js', js],
    ['/also.js', 'kx.js', js],
    ['/sub/inner.txt', 'sub/inner.txt', null],
    ['/subling/inner.txt', 'sub/inner.txt', null],
    ['/sub/../kx.js', 'kx.js', js],
  ];
  for (const [target, file, type] of cases) {
    const r = await get(port, target);
    assert.equal(r.status, 200, target);
    assert.deepEqual(r.body, Buffer.from(content[file]), target);
    if (type) assert.equal(r.headers['content-type'], type, target);
    assert.equal(r.headers['cache-control'], 'no-cache', target);
  }
}

// A copy goes, with its encoding and the plain file's type, to a client
// that takes it; any other client gets the plain file, and neither gets a
// copy that is not to be sent.
async function compressed({ port }) {
  const js = 'text/javascript; charset=utf-8';
  const cases = [
    // target, Accept-Encoding, the body sent, its encoding, its type
    ['/big.js', null, 'big.js', undefined, js],
    ['/big.js', 'gzip', 'big.js.gz', 'gzip', js],
    ['/big.js', 'gzip, deflate, br', 'big.js.br', 'br', js],
    ['/big.js', 'br;q=0, gzip', 'big.js.gz', 'gzip', js],
    ['/big.js', 'br;q=0.5, gzip;q=0', 'big.js.br', 'br', js],
    ['/big.js', 'gzip;q=0', 'big.js', undefined, js],
    ['/big.js', 'identity', 'big.js', undefined, js],
    ['/big.js', '*', 'big.js.br', 'br', js],
    ['/big.js', 'br;q=0, *', 'big.js.gz', 'gzip', js],
    ['/gz.wasm', 'gzip, deflate, br', 'gz.wasm.gz', 'gzip', 'application/wasm'],
    ['/big.js.gz', 'gzip', 'big.js.gz', undefined, null],
    ['/stale.js', 'gzip', 'stale.js', undefined, js],
    ['/out.js', 'gzip', 'out.js', undefined, js],
    ['/fifo.js', 'gzip', 'fifo.js', undefined, js],
    ['/kx.js', 'gzip, br', 'kx.js', undefined, js],
  ];
  const bytes = (name) => (name in copies ? Buffer.from(copies[name]) : Buffer.from(content[name]));
  for (const [target, accept, file, encoding, type] of cases) {
    const what = `${target} for ${accept}`;
    const r = await exchange(port, request(target, accept === null ? '' : `Accept-Encoding: ${accept}\r\n`));
    assert.equal(r.status, 200, what);
    assert.deepEqual(r.body, bytes(file), what);
    assert.equal(Number(r.headers['content-length']), bytes(file).length, what);
    assert.equal(r.headers['content-encoding'], encoding, what);
    if (type) assert.equal(r.headers['content-type'], type, what);
    if (/^\/(big|gz)\./.test(target) && !target.endsWith('.gz')) assert.equal(r.headers.vary, 'Accept-Encoding', what);
  }
  // A copy's length in the head of a HEAD; no copy stands for a missing file.
  const head = await exchange(port, request('/big.js', 'Accept-Encoding: gzip\r\n', 'HEAD'));
  assert.equal(Number(head.headers['content-length']), copies['big.js.gz'].length);
  assert.equal(head.body.length, 0);
  assert.equal((await exchange(port, request('/ghost.js', 'Accept-Encoding: gzip\r\n'))).status, 404);
}

// Nothing whose real path lies outside the folder, however it is spelt.
async function nothingOutside({ port }) {
  const targets = [
    '/etclink/passwd', '/etclink', '/etclink/', '/passwd.js', '/abs/passwd', '/abs/index.html',
    '/leaky/', '/leaky/index.html',
    '/../secret/passwd', '/../../../../../../../../etc/passwd', '/sub/../../secret/passwd',
    '/%2e%2e/secret/passwd', '/%2E%2E/secret/passwd', '/..%2fsecret%2fpasswd', '/%2e%2e%2fsecret%2fpasswd',
    '/sub/..%2f..%2fsecret/passwd', '/sub/%2e%2e/%2e%2e/secret/passwd', '/subling/../../secret/passwd',
    '/etclink/../secret/passwd', '/etclink%2fpasswd', '/./etclink/./passwd',
    '/sibling/passwd', '/../site-x/passwd', '/%2e%2e%2fsite-x%2fpasswd',
  ];
  for (const target of targets) {
    const r = await get(port, target);
    assert.equal(r.status, 404, target);
    assert.ok(!r.body.includes('SECRET') && !r.body.includes('root:'), `${target} leaked ${r.body}`);
  }
}

// What is no regular file is 404 at once: a FIFO opened for reading would
// wait for a writer for ever.
async function onlyRegularFiles({ port }) {
  for (const target of ['/pipe.js', '/loop', '/sub/', '/sub/nothing.js']) {
    assert.equal((await get(port, target)).status, 404, target);
  }
}

// Malformed and oversized requests get an error (or the connection closed
// on them), never a file and never the server's end.
async function malformed({ port }) {
  const many = Array.from({ length: 500 }, (_, i) => `X-H${i}: ${'h'.repeat(60)}\r\n`).join('');
  const cases = [
    ['an encoded NUL', request('/index.html%00.js'), [400]],
    ['a raw NUL', request('/index.html\0.js'), [400]],
    ['bad percent-encoding', request('/%zz'), [400]],
    ['a cut percent-encoding', request('/index.html%'), [400]],
    ['bytes that are no UTF-8', request('/%ff%fe.js'), [400, 404]],
    ['a long address', request('/' + 'a'.repeat(8000)), [404]],
    ['a very long address', request('/' + 'a'.repeat(100000)), [414, 431, null]],
    ['a huge header', request('/', `X-Big: ${'b'.repeat(100000)}\r\n`), [400, 431, null]],
    ['many headers', request('/', many), [400, 431, null]],
    ['no HTTP at all', '\x16\x03\x01\x02\x00garbage\r\n\r\n', [400, null]],
    ['a POST', request('/index.html', 'Content-Length: 3\r\n', 'POST') + 'abc', [405, 501]],
  ];
  for (const [what, data, want] of cases) {
    const r = await exchange(port, data);
    assert.ok(want.includes(r.status), `${what}: status ${r.status}, wanted one of ${want}`);
  }
}

// Silent clients and one that sends its request a byte a second: a normal
// request meanwhile is answered, and the server lets them all go in the
// end (within a bound far above its own timeouts).
async function slowClients({ port }) {
  const bound = 45000;
  const open = (trickle) => new Promise((resolve, reject) => {
    const sock = net.connect(port, '127.0.0.1');
    let got = '';
    let tick = null;
    sock.on('connect', () => {
      if (!trickle) return resolve({ sock, closed });
      sock.write('GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ');
      tick = setInterval(() => sock.write('a'), 1000);
      resolve({ sock, closed });
    });
    sock.on('data', (d) => { got += d.toString('latin1'); });
    sock.on('error', reject);
    const closed = new Promise((done) => sock.on('close', () => {
      clearInterval(tick);
      done(got);
    }));
  });
  const clients = await Promise.all([false, false, false, false, false, true].map(open));
  try {
    const r = await get(port, '/kx.js');
    assert.equal(r.status, 200);
    assert.deepEqual(r.body, Buffer.from(content['kx.js']));
    let timer;
    const late = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`a slow or silent client still held after ${bound / 1000} s`)), bound);
    });
    const answers = await Promise.race([Promise.all(clients.map((c) => c.closed)), late]).finally(() => clearTimeout(timer));
    for (const got of answers) assert.ok(!/^HTTP\/1\.[01] 200/.test(got), `a cut-off request was answered: ${got}`);
  } finally {
    for (const c of clients) c.sock.destroy();
  }
}

async function stillServes(server) {
  const r = await get(server.port, '/');
  assert.equal(r.status, 200);
  assert.deepEqual(r.body, Buffer.from(content['index.html']));
  assert.ok(server.child.exitCode === null && server.child.signalCode === null, `the server ended: ${server.log()}`);
}

const checks = [
  ['serves the page with its types, and links that stay inside', servesThePage],
  ['sends a compressed copy only to a client that takes it, and only one that may be sent', compressed],
  ['serves nothing whose real path is outside the folder', nothingOutside],
  ['what is no regular file is 404, a FIFO too, without hanging', onlyRegularFiles],
  ['malformed and oversized requests get an error', malformed],
  ['silent and slow clients hold up nobody and are let go', slowClients],
  ['still serves after all of it', stillServes],
];

// Both servers at once, each through the checks in turn; the report in order.
async function suite(kind) {
  const lines = [];
  let failed = 0;
  let server = null;
  try {
    server = await start(kind);
  } catch (e) {
    return { lines: [`FAIL ${kind}: starting: ${e.message}`], failed: 1 };
  }
  for (const [name, fn] of checks) {
    try {
      await fn(server);
      lines.push(`ok   ${kind}: ${name}`);
    } catch (e) {
      failed += 1;
      lines.push(`FAIL ${kind}: ${name}: ${e.message}`);
    }
  }
  server.child.kill('SIGKILL');
  return { lines, failed };
}

const results = await Promise.all([suite('node'), suite('python')]);
for (const r of results) console.log(r.lines.join('\n'));
const failed = results.reduce((n, r) => n + r.failed, 0);
console.log(failed ? `${failed} check(s) failed` : 'all checks hold');
process.exit(failed ? 1 : 0);
