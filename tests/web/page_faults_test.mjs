// What the page does when something goes wrong, in headless Chromium:
// the browser refuses to keep the files, the kept record is damaged, or a
// real key comes while a key script drives the game.
//   node tests/web/page_faults_test.mjs BUILD/web
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { servePage } from '../../tools/web/pageserver.mjs';
import { chromiumOrExit, done, makeChecks, pageFolder, running } from './harness.mjs';

const folder = pageFolder(process.argv, 'page_faults');
const chromium = chromiumOrExit('page_faults');

const start = 'wait 5\nkey space\nwaitfor Press [ F1 ]\n';
const scripts = {
  // The end score set to 5 in the settings editor and saved, then the game's exit.
  save: `${start}key f2\nwaitfor GAME-SETTINGS\nkey down\nkey enter\nwait 5\ntype 5\nkey enter\nwait 5\n` +
        'key space\nkey enter\nwait 30\nkey esc\nwait 30\nkey space\nwait 100\n',
  idle: `${start}wait 140\nsnap idle\n`,
};
const dir = fs.mkdtempSync(path.join(folder, 'faults-'));
for (const [name, text] of Object.entries(scripts)) fs.writeFileSync(path.join(dir, `${name}.keys`), text);
const keys = (name) => `keys=${path.basename(dir)}/${name}.keys`;

const server = await servePage(folder);
const browser = await chromium.launch();
const { check, failures } = makeChecks(browser);

try {
  await check('a save the browser refuses to keep ends the run with 1 and says so', async (page) => {
    await page.goto(`${server.url}index.html?fresh=1&clock=virtual&${keys('save')}`);
    await page.evaluate(() => { window.kxHost.store.save = () => Promise.reject(new Error('quota exceeded')); });
    assert.equal(await done(page), 1);
    assert.match(await page.textContent('#status'), /could not be kept in this browser: quota exceeded/);
    assert.match(await page.textContent('#ended-text'), /could not keep your files/);
  });

  await check('a damaged kept record is never saved over', async (page) => {
    await page.goto(`${server.url}index.html?fresh=1&video=none&clock=virtual&${keys('idle')}`);
    await done(page);
    // Something that is no set of files where the page keeps them.
    await page.evaluate(() => new Promise((resolve, reject) => {
      const r = indexedDB.open('kx-bowls', 1);
      r.onsuccess = () => {
        const tx = r.result.transaction('folder', 'readwrite');
        tx.objectStore('folder').put({ 'KXMENU.CFG': 'not bytes' }, 'player-files');
        tx.oncomplete = resolve;
        tx.onerror = () => reject(tx.error);
      };
    }));
    await page.goto(`${server.url}index.html?clock=virtual&${keys('save')}`);
    assert.equal(await done(page), 1);
    const kept = await page.evaluate(() => new Promise((resolve) => {
      const r = indexedDB.open('kx-bowls', 1);
      r.onsuccess = () => {
        const g = r.result.transaction('folder').objectStore('folder').get('player-files');
        g.onsuccess = () => resolve(g.result);
      };
    }));
    assert.deepEqual(kept, { 'KXMENU.CFG': 'not bytes' });
  });

  await check('a real key while a key script drives the game changes nothing', async (page) => {
    await page.goto(`${server.url}index.html?fresh=1&video=none&clock=virtual&seed=3&${keys('idle')}`);
    assert.equal(await done(page), 0);
    const quiet = await page.evaluate(() => window.kxAutomation.snapshots().idle.txt);
    await page.goto(`${server.url}index.html?fresh=1&clock=virtual&seed=3&${keys('idle')}`);
    for (const k of ['F1', 'x', 'Escape']) await page.keyboard.press(k);
    assert.equal(await done(page), 0);
    const pressed = await page.evaluate(() => window.kxAutomation.snapshots().idle.txt);
    assert.equal(pressed, quiet);
  });

  await check('a real key in a scripted run on the real clock keeps the frames paced', async (page) => {
    // 140 frames after the first screen hold two seconds at 70 a second,
    // whatever the keyboard does.
    await page.goto(`${server.url}index.html?fresh=1&video=none&${keys('idle')}`);
    await running(page);
    const t0 = Date.now();
    await page.keyboard.press('x');
    assert.equal(await done(page), 0);
    const seconds = (Date.now() - t0) / 1000;
    assert.ok(seconds >= 1.8, `the script's 140 frames took ${seconds} s`);
  });
} finally {
  await browser.close();
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(failures() ? 1 : 0);
