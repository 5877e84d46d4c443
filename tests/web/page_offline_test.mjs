// The page installable and offline, in headless Chromium: its web app
// manifest and icons; a first visit online keeps every file of the build
// in the service worker's cache, so that a visit without the network
// starts and plays as the online one does; a new build (a new build id)
// fills a cache of its own and deletes the old one, while a page that was
// open goes on playing.
//   node tests/web/page_offline_test.mjs BUILD/web
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { servePage } from '../../tools/web/pageserver.mjs';
import { chromiumOrExit, done as doneWithin, makeChecks, pageFolder } from './harness.mjs';

const built = pageFolder(process.argv, 'page_offline');
const chromium = chromiumOrExit('page_offline');

// A copy of the page, so that a new build can be made of it here.
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-offline-'));
fs.cpSync(built, folder, { recursive: true });
const workerText = () => fs.readFileSync(path.join(folder, 'kx-sw.js'), 'utf8');
const buildId = () => /const BUILD = '([0-9a-f]+)';/.exec(workerText())[1];
fs.mkdirSync(path.join(folder, 'keys'));
const keys = {
  // A bowl bowled and the help opened: the game, a companion, the scenes.
  play: 'wait 5\nkey space\nwaitfor Press [ F1 ]\nsnap title\nkey up\nwait 56\nkey up\nwait 300\nsnap rolled\n' +
        'key f1\nwait 70\nsnap help\nkey esc\nwait 70\nkey esc\nwait 30\nkey space\nwait 100\n',
  // On the real clock, long enough for a new build's worker to take over
  // before the help is opened.
  long: 'wait 5\nkey space\nwaitfor Press [ F1 ]\nwait 420\nkey f1\nwait 70\nsnap help\nkey esc\nwait 70\n' +
        'key esc\nwait 30\nkey space\nwait 100\n',
};
for (const [name, text] of Object.entries(keys)) fs.writeFileSync(path.join(folder, 'keys', `${name}.keys`), text);

// PNG width and height from its header.
function pngSize(file) {
  const b = fs.readFileSync(file);
  assert.equal(b.subarray(1, 4).toString(), 'PNG', `${file} is no PNG`);
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
}

const server = await servePage(folder);
const browser = await chromium.launch();
const { check, failures } = makeChecks();
const visit = (keysName, query = 'clock=virtual&seed=2&') => `${server.url}index.html?${query}keys=keys/${keysName}.keys`;
const done = (page) => doneWithin(page, 120000);
const textOf = (page, snap) => page.evaluate((n) => window.kxAutomation.snapshots()[n].txt, snap);
// The worker active and this page under it; the names of the caches.
const underWorker = (page) => page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
const cacheNames = (page) => page.evaluate(() => caches.keys());
const cached = (page, name) => page.evaluate(async (n) => (await caches.keys()).includes(n) &&
  (await (await caches.open(n)).keys()).map((r) => new URL(r.url).pathname.slice(1)), name);

try {
  await check('the manifest names the game and its 192 and 512 pixel icons, and the page links it', async () => {
    const manifest = JSON.parse(fs.readFileSync(path.join(folder, 'kx-bowls.webmanifest'), 'utf8'));
    assert.equal(manifest.name, 'K-X Lawn Bowls');
    assert.ok(manifest.short_name && manifest.short_name.length <= 12, manifest.short_name);
    assert.equal(manifest.display, 'standalone');
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
    assert.match(manifest.background_color, /^#[0-9a-f]{6}$/i);
    const sizes = manifest.icons.map((icon) => {
      const [w, h] = pngSize(path.join(folder, icon.src));
      assert.equal(icon.sizes, `${w}x${h}`, icon.src);
      assert.equal(icon.type, 'image/png');
      return w;
    });
    assert.deepEqual(sizes.sort((a, b) => a - b), [192, 512]);
    const page = await browser.newPage();
    try {
      const response = await page.request.get(`${server.url}kx-bowls.webmanifest`);
      assert.equal(response.headers()['content-type'], 'application/manifest+json');
      await page.goto(`${server.url}index.html?video=none&sw=0&clock=virtual&keys=keys/play.keys`);
      assert.equal(await page.getAttribute('link[rel="manifest"]', 'href'), 'kx-bowls.webmanifest');
      assert.equal(await done(page), 0);
      assert.deepEqual(await page.evaluate(() => navigator.serviceWorker.getRegistrations().then((r) => r.length)), 0,
        'sw=0 registered a worker');
    } finally {
      await page.close();
    }
  });

  const context = await browser.newContext();
  let online = null;
  await check('a visit online keeps every file of the build in a cache named for it', async () => {
    const page = await context.newPage();
    await page.goto(visit('play'));
    await underWorker(page);
    const files = workerText().match(/const FILES = \[(.*)\];/)[1].split(', ').map((f) => f.slice(1, -1));
    for (const name of ['index.html', 'kxbowls.wasm', 'kxhelp.wasm', 'shipped.bin', 'sizes.json', 'kx-facts.js', 'vendor/opl3.js',
                        'kx-bowls-512.png']) {
      assert.ok(files.includes(name), `the worker's list lacks ${name}`);
    }
    // The page's files: those beside index.html and the vendored ones (other
    // tests leave folders of key scripts in the build's page meanwhile).
    const listed = ['', 'vendor'].flatMap((sub) => fs.readdirSync(path.join(folder, sub)).map((f) => path.join(sub, f)))
      .filter((f) => fs.statSync(path.join(folder, f)).isFile() && !/\.(br|gz)$/.test(f) && f !== 'kx-sw.js');
    assert.deepEqual(files.slice().sort(), listed.sort(), 'the worker keeps every file of the page');
    assert.deepEqual((await cached(page, `kx-bowls-${buildId()}`)).filter((f) => files.includes(f)).sort(), files.slice().sort());
    assert.equal(await done(page), 0);
    online = { title: await textOf(page, 'title'), rolled: await textOf(page, 'rolled'), help: await textOf(page, 'help') };
    await page.close();
    // Once more under the worker: the key script passes through it too.
    const again = await context.newPage();
    await again.goto(visit('play'));
    assert.equal(await done(again), 0);
    await again.close();
  });

  await check('without the network the page starts and plays as it did online', async () => {
    await context.setOffline(true);
    const sent = server.served.files;
    const page = await context.newPage();
    try {
      await page.goto(visit('play'));
      assert.equal(await done(page), 0);
      assert.ok(online, 'no online run to compare');
      for (const snap of ['title', 'rolled', 'help']) assert.equal(await textOf(page, snap), online[snap], snap);
      assert.equal(server.served.files, sent, 'the server was asked for files');
    } finally {
      await page.close();
      await context.setOffline(false);
    }
  });

  await check('a new build fills a cache of its own and deletes the old one; an open page plays on', async () => {
    const old = buildId();
    const page = await context.newPage();
    await page.goto(visit('long', 'seed=2&'));
    await page.waitForFunction(() => window.kxHost && window.kxHost.stack.length > 0, null, { timeout: 30000 });
    // The new build: another page style and another id.
    fs.appendFileSync(path.join(folder, 'kxpage.css'), '\n/* the new build */\n');
    const fresh = `${old.slice(0, -1)}${old.endsWith('0') ? '1' : '0'}`;
    fs.writeFileSync(path.join(folder, 'kx-sw.js'), workerText().replace(`'${old}'`, `'${fresh}'`));
    for (const name of ['kxpage.css', 'kx-sw.js']) for (const ext of ['.br', '.gz']) fs.rmSync(path.join(folder, name + ext), { force: true });
    const next = await context.newPage();
    await next.goto(`${server.url}index.html?video=none&sw=1&clock=virtual&keys=keys/play.keys`);
    for (let tries = 0; JSON.stringify(await cacheNames(next)) !== JSON.stringify([`kx-bowls-${fresh}`]); ++tries) {
      assert.ok(tries < 300, `the caches are ${JSON.stringify(await cacheNames(next))}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    await done(next);
    await next.close();
    assert.deepEqual(await cacheNames(page), [`kx-bowls-${fresh}`]);
    // The page open all the while plays on to its end, the help included.
    assert.equal(await done(page), 0);
    assert.match(await textOf(page, 'help'), /\S/);
    assert.match(await page.textContent('#status'), /new version/);
    await page.close();
    const reloaded = await context.newPage();
    await reloaded.goto(visit('play'));
    const css = await reloaded.evaluate(() => fetch('kxpage.css').then((r) => r.text()));
    assert.match(css, /the new build/);
    assert.equal(await done(reloaded), 0);
    await reloaded.close();
  });
  await context.close();
} finally {
  await browser.close();
  server.close();
  fs.rmSync(folder, { recursive: true, force: true });
}
process.exit(failures() ? 1 : 0);
