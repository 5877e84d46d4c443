// The page's start over the network, in headless Chromium: the loading bar
// counts the plain bytes of what a start needs while the files come
// compressed, a file that fails is named with its cause on the page, and a
// page without its size list still starts.
//   node tests/web/page_loading_test.mjs BUILD/web
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { servePage } from '../../tools/web/pageserver.mjs';
import { chromiumOrExit, done, makeChecks, pageFolder } from './harness.mjs';

const folder = pageFolder(process.argv, 'page_loading');
const chromium = chromiumOrExit('page_loading');
const size = (name) => fs.statSync(path.join(folder, name)).size;
const mib = (n) => (n / (1 << 20)).toFixed(2);
// The modules' share of a start (the game and the companions it runs,
// all ready before it starts); the shipped files are the rest.
const program = ['kxbowls', 'kxmenu', 'kxhelp', 'kxloader', 'kxdetail']
  .reduce((sum, name) => sum + size(`${name}.js`) + size(`${name}.wasm`), 0);

const dir = fs.mkdtempSync(path.join(folder, 'loading-'));
fs.writeFileSync(path.join(dir, 'exit.keys'), 'wait 5\nkey space\nwaitfor Press [ F1 ]\nkey esc\nwait 5\nkey space\nwait 20\n');

const server = await servePage(folder);
const start = `${server.url}index.html?fresh=1&clock=virtual&seed=1&keys=${path.basename(dir)}/exit.keys`;
const browser = await chromium.launch();
// Routes see only what the page itself fetches: no service worker.
const { check, failures } = makeChecks(browser, { contextOptions: { serviceWorkers: 'block' } });
// A route that holds a file back until released.
async function holdBack(page, name) {
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  await page.route(`**/${name}`, async (route) => {
    await released;
    await route.continue();
  });
  return release;
}
const loadingSays = (page, text) => page.waitForFunction((t) => document.getElementById('loading-text').textContent === t,
  text, { timeout: 30000 });

try {
  await check('the bar counts the plain bytes of the start while the files come compressed', async (page) => {
    const encodings = {};
    page.on('response', (r) => { encodings[r.url().split('/').pop()] = r.headers()['content-encoding'] || 'none'; });
    const release = await holdBack(page, 'shipped.bin');
    await page.goto(start);
    // The modules in, the shipped files held back.
    const total = program + size('shipped.bin');
    await loadingSays(page, `Loading the game: ${mib(program)} of ${mib(total)} MiB`);
    assert.deepEqual(await page.$eval('#loading-bar', (b) => ({ value: b.value, max: b.max })), { value: program, max: total });
    assert.equal(await page.isVisible('#loading'), true);
    release();
    assert.equal(await done(page), 0);
    assert.equal(await page.isVisible('#loading'), false);
    for (const name of ['kxbowls.js', 'kxbowls.wasm', 'shipped.bin']) {
      assert.ok(['br', 'gzip'].includes(encodings[name]), `${name} came as ${encodings[name]}`);
    }
  });

  await check('without its size list the page counts the bytes so far, and starts', async (page) => {
    // Compressed answers give no plain length: the whole stays unknown.
    await page.route('**/sizes.json', (route) => route.fulfill({ status: 404, body: '' }));
    const release = await holdBack(page, 'shipped.bin');
    await page.goto(start);
    await loadingSays(page, `Loading the game: ${mib(program)} MiB so far`);
    assert.equal(await page.$eval('#loading-bar', (b) => b.position), -1, 'the bar shows no figure');
    release();
    assert.equal(await done(page), 0);
  });

  // Which file fails and how; what the page must say.
  const failures = [
    ['kxbowls.wasm', 'a network error', (route) => route.abort('failed'), /^kxbowls\.wasm could not be loaded: a network error/],
    ['shipped.bin', '404', (route) => route.fulfill({ status: 404, body: 'gone' }), /^shipped\.bin could not be loaded: HTTP 404/],
    ['kxbowls.js', '503', (route) => route.fulfill({ status: 503, body: 'busy' }), /^kxbowls\.js could not be loaded: HTTP 503/],
    ['kxbowls.wasm', 'no module', (route) => route.fulfill({ status: 200, body: 'no module', contentType: 'application/wasm' }),
      /^kxbowls\.wasm is no module this browser can run/],
  ];
  for (const [name, how, fail, said] of failures) {
    await check(`${name} failing (${how}) is said with the file's name`, async (page) => {
      await page.route(`**/${name}`, fail);
      await page.goto(start);
      assert.equal(await done(page), 1);
      assert.match(await page.textContent('#status'), said);
      assert.equal(await page.isVisible('#ended'), true);
      const end = await page.textContent('#ended-text');
      const lead = 'The game could not be loaded: ';
      assert.ok(end.startsWith(lead) && said.test(end.slice(lead.length)), end);
      assert.equal(await page.isVisible('#loading'), false);
    });
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(failures() ? 1 : 0);
