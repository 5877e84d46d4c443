// The page's own controls from the keyboard and for every reader, in
// headless Chromium: the game keeps every key while its screen has the
// focus (Tab too), Alt+C goes to the controls and back, Tab and Shift+Tab
// move among them with a ring to show where, Enter and Space press them,
// and axe finds nothing to fault on the page, at the start or at the end.
//   node tests/web/page_access_test.mjs BUILD/web
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { servePage } from '../../tools/web/pageserver.mjs';
import { chromiumOrExit, done, makeChecks, pageFolder, running } from './harness.mjs';

const folder = pageFolder(process.argv, 'page_access');
const chromium = chromiumOrExit('page_access');
const require = createRequire(import.meta.url);
const axeSource = require.resolve('axe-core/axe.min.js');

const start = 'wait 5\nkey space\nwaitfor Press [ F1 ]\n';
const scripts = {
  // About a minute on the real clock: longer than any check takes.
  idle: `${start}wait 4000\n`,
  // The game's own exit, ESC then the space bar: the end's dialog shows.
  exit: `${start}key esc\nwait 5\nkey space\nwait 20\n`,
};
const dir = fs.mkdtempSync(path.join(folder, 'access-'));
for (const [name, text] of Object.entries(scripts)) fs.writeFileSync(path.join(dir, `${name}.keys`), text);
const scripted = (name, clock = '') => `index.html?fresh=1&${clock}seed=1&keys=${path.basename(dir)}/${name}.keys`;

const server = await servePage(folder);
const browser = await chromium.launch();
const { check, failures } = makeChecks(browser);
const focused = (page) => page.evaluate(() => {
  const a = document.activeElement;
  return a ? a.id || a.textContent.trim() || a.tagName : null;
});

// Each key's fate, read once every listener of the page has seen it:
// taken (its default prevented, as the game does with its keys) or left
// to the browser.
async function recordKeys(page) {
  await page.evaluate(() => {
    window.keyFates = [];
    window.addEventListener('keydown', (e) => setTimeout(() => {
      window.keyFates.push(`${e.key}:${e.defaultPrevented ? 'taken' : 'left'}`);
    }), true);
  });
}
const fates = (page) => page.evaluate(() => new Promise((resolve) => setTimeout(() => resolve(window.keyFates.splice(0)))));

async function axe(page) {
  await page.addScriptTag({ path: axeSource });
  const result = await page.evaluate(() => window.axe.run(document));
  return result.violations.map((v) => `${v.id} (${v.impact}): ${v.help}; ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

try {
  await check('the screen keeps every key, Tab and Shift+Tab too', async (page) => {
    await page.goto(`${server.url}${scripted('idle')}`);
    await running(page);
    assert.equal(await focused(page), 'screen', 'the screen has the focus from the start');
    await recordKeys(page);
    for (const k of ['Tab', 'Shift+Tab', 'Enter', 'Space', 'F1', 'x']) await page.keyboard.press(k);
    assert.deepEqual(await fates(page), ['Tab:taken', 'Shift:left', 'Tab:taken', 'Enter:taken', ' :taken', 'F1:taken', 'x:taken']);
    assert.equal(await focused(page), 'screen');
  });

  await check('Alt+C goes to the controls, Tab and Shift+Tab move among them with a ring, Alt+C goes back', async (page) => {
    await page.goto(`${server.url}${scripted('idle')}`);
    await running(page);
    await page.keyboard.press('Alt+C');
    const order = [await focused(page)];
    for (let i = 0; i < 4; ++i) {
      await page.keyboard.press('Tab');
      order.push(await focused(page));
    }
    assert.deepEqual(order, ['download', 'restore', 'import', 'fullscreen', 'edition']);
    // Back, each with its ring: the focused control's outline, the file
    // field's on its label.
    const ring = (sel) => page.$eval(sel, (el) => {
      const s = getComputedStyle(el);
      return s.outlineStyle === 'none' ? 'none' : `${s.outlineStyle} ${s.outlineWidth}`;
    });
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'fullscreen');
    assert.equal(await ring('#fullscreen'), 'solid 2px');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'import');
    assert.equal(await ring('label.button:has(#import)'), 'solid 2px');
    assert.equal(await ring('#fullscreen'), 'none');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'restore');
    assert.equal(await ring('label.button:has(#restore)'), 'solid 2px');
    assert.equal(await ring('label.button:has(#import)'), 'none');
    await page.keyboard.press('Alt+C');
    assert.equal(await focused(page), 'screen');
    // From the screen, the browser's Tab never leaves it.
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'screen');
  });

  await check('on a control Enter and Space press it, other keys still go to the game', async (page) => {
    await page.goto(`${server.url}${scripted('idle')}`);
    await running(page);
    await page.keyboard.press('Alt+C');
    await recordKeys(page);
    // The download's answer: nothing of the player's yet, or the game's
    // hand-off file kept by now.
    const answered = async (key) => {
      try {
        await page.waitForFunction(() =>
          /Nothing (of yours to download|is kept in this browser)|Downloaded kx-bowls-files\.zip/.test(document.getElementById('status').textContent),
          null, { timeout: 30_000 });
      } catch (e) {
        const status = await page.evaluate(() => document.getElementById('status').textContent);
        throw new Error(`${key} on Download: the status reads ${JSON.stringify(status)}, the focus is on ${await focused(page)}, ` +
          `the keys went ${JSON.stringify(await fates(page))}`);
      }
    };
    await page.keyboard.press('Enter');
    await answered('Enter');
    await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    await page.keyboard.press('Space');
    await answered('Space');
    await page.keyboard.press('x');
    assert.deepEqual(await fates(page), ['Enter:left', ' :left', 'x:taken']);
    assert.equal(await focused(page), 'download', 'a control pressed from the keyboard keeps the focus');
    // Space on the edition link follows it, as Enter does.
    await page.focus('#edition');
    await Promise.all([page.waitForURL(/program=kxlearn/), page.keyboard.press('Space')]);
  });

  await check('a control pressed with the mouse hands the keys back to the game', async (page) => {
    await page.goto(`${server.url}${scripted('idle')}`);
    await running(page);
    await page.click('#download');
    assert.equal(await focused(page), 'screen');
    await recordKeys(page);
    await page.keyboard.press('Space');
    assert.deepEqual(await fates(page), [' :taken']);
  });

  await check('axe finds nothing at the start of a game', async (page) => {
    await page.goto(`${server.url}${scripted('idle')}`);
    await running(page);
    await page.waitForFunction(() => document.getElementById('loading').hidden);
    assert.deepEqual(await axe(page), []);
  });

  await check('axe finds nothing with the touch pad shown', async (page) => {
    await page.goto(`${server.url}${scripted('idle')}`);
    await running(page);
    await page.waitForFunction(() => document.getElementById('loading').hidden);
    await page.click('#pad-toggle');
    assert.equal(await page.getAttribute('#pad-toggle', 'aria-pressed'), 'true');
    assert.equal(await page.isVisible('#pad-aim'), true);
    assert.deepEqual(await axe(page), []);
    // The toggle pressed with the mouse hands the keys back to the game.
    assert.equal(await focused(page), 'screen');
  });

  await check('at the end the dialog has the focus, axe finds nothing, Enter plays again', async (page) => {
    await page.goto(`${server.url}${scripted('exit', 'clock=virtual&')}`);
    assert.equal(await done(page), 0);
    assert.equal(await page.isVisible('#ended'), true);
    assert.equal(await focused(page), 'again');
    assert.deepEqual(await axe(page), []);
    await page.evaluate(() => { window.beforeAgain = true; });
    await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
    assert.equal(await page.evaluate(() => window.beforeAgain), undefined, 'the page was loaded again');
    assert.ok(!page.url().includes('fresh=1'), page.url());
  });
} finally {
  await browser.close();
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(failures() ? 1 : 0);
