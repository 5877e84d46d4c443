// Leaving the page as players do, in headless Chromium: a closed tab, a
// reload, a followed link and a crashed page keep what the game keeps at a
// window close on Linux (the settings of the session), and a hidden page
// stops its frames and goes on where it was when shown again.
//   node tests/web/page_leave_test.mjs BUILD/web
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { servePage } from '../../tools/web/pageserver.mjs';
import { chromiumOrExit, done, makeChecks, pageFolder, running, snapshots } from './harness.mjs';

const folder = pageFolder(process.argv, 'page_leave');
const chromium = chromiumOrExit('page_leave');

const start = 'wait 5\nkey space\nwaitfor Press [ F1 ]\n';
// The target score set to 10 in the settings editor and saved, then the
// next scene (the loader runs) and the game left running.
const edit = `${start}key f2\nwaitfor GAME-SETTINGS\nkey down\nkey enter\nwait 5\ntype 10\nkey enter\nwait 5\n` +
             'key space\nkey enter\nwait 30\nkey f3\nwait 70\n';
const scripts = {
  edited: `${edit}snap edited\nwait 100000\n`,
  // The same, left through the game's own exit.
  exited: `${edit}key esc\nwait 30\nkey space\nwait 100\n`,
  // The scene the game starts on, then the settings the editor shows.
  settings: `${start}snap scene\nkey f2\nwaitfor GAME-SETTINGS\nsnap settings\nkey esc\nwait 20\n`,
  // Two marks three seconds of frames apart.
  paced: `${start}snap before\nwait 210\nsnap after\nwait 100000\n`,
};
const dir = fs.mkdtempSync(path.join(folder, 'leave-'));
for (const [name, text] of Object.entries(scripts)) fs.writeFileSync(path.join(dir, `${name}.keys`), text);
const scripted = (name, query = '') => `index.html?video=none&seed=1&${query}keys=${path.basename(dir)}/${name}.keys`;
const virtual = (name, query = '') => scripted(name, `clock=virtual&${query}`);

const server = await servePage(folder);
const browser = await chromium.launch();
// The page's visibility as the test sets it: headless Chromium shows
// every page, whatever is in front.
function pageVisibility() {
  let hidden = false;
  Object.defineProperty(Document.prototype, 'visibilityState', { get: () => (hidden ? 'hidden' : 'visible') });
  Object.defineProperty(Document.prototype, 'hidden', { get: () => hidden });
  window.setPageHidden = (h) => {
    hidden = h;
    document.dispatchEvent(new Event('visibilitychange'));
  };
}
const { check, failures } = makeChecks(browser, { initScript: pageVisibility, perPage: false });
const snapped = (page, name, timeout = 60000) =>
  page.waitForFunction((n) => window.kxAutomation && window.kxAutomation.snapshots()[n], name, { timeout });

// What a settings run showed: the editor's text, and the scene it started
// on (a checksum of its picture).
function shownOf(page) {
  return page.evaluate(() => {
    const snaps = window.kxAutomation.snapshots();
    if (!snaps.settings || !snaps.scene) return null;
    let sum = 0;
    for (const v of snaps.scene.page0) sum = (sum * 31 + v) >>> 0;
    return `${snaps.settings.txt}\nscene ${sum}`;
  });
}

// The settings the editor shows at a new start in this profile, and the scene.
async function settingsShown(context, query = '') {
  const page = await context.newPage();
  await page.goto(server.url + virtual('settings', query));
  assert.equal(await done(page), 0, `the settings run did not end well: ${await page.textContent('#status')}`);
  const shown = await shownOf(page);
  assert.ok(shown, 'the settings editor never showed');
  await page.close();
  return shown;
}

// The game's settings edited on the real clock, the game left running.
async function editedPage(context) {
  const page = await context.newPage();
  await page.goto(server.url + scripted('edited', 'fresh=1&'));
  await snapped(page, 'edited');
  return page;
}

try {
  const reference = {};
  await check('the edited settings and scene, after the game\'s exit, differ from the shipped ones', async (context) => {
    reference.shipped = await settingsShown(context, 'fresh=1&');
    const page = await context.newPage();
    await page.goto(server.url + virtual('exited', 'fresh=1&'));
    assert.equal(await done(page), 0);
    await page.close();
    reference.exited = await settingsShown(context);
    assert.notEqual(reference.exited, reference.shipped);
  });

  // Each way a page goes while its game runs; the next start shows the
  // settings as the game's own exit would have kept them.
  const leaving = [
    ['a closed tab', async (page) => { await page.close(); }],
    ['a reload', async (page) => {
      // Reloaded as the player's page, which then runs the settings check.
      await page.evaluate((url) => history.replaceState(null, '', url), server.url + virtual('settings'));
      await page.reload();
      assert.equal(await done(page), 0);
      return shownOf(page);
    }],
    ['the page\'s edition link', async (page) => {
      await page.click('#edition');
      await page.waitForURL(/program=kxlearn/);
      await running(page, { timeout: 20000 });
      await page.close();
    }],
    ['a crashed page', async (page, context) => {
      const cdp = await context.newCDPSession(page);
      const crashed = new Promise((resolve) => page.once('crash', resolve));
      cdp.send('Page.crash').catch(() => {});
      await crashed;
      await page.close();
    }],
    ['a hidden page, then closed', async (page) => {
      await page.evaluate(() => window.setPageHidden(true));
      await page.close();
    }],
  ];
  for (const [how, leave] of leaving) {
    await check(`${how} keeps the session's settings for the next start`, async (context) => {
      assert.ok(reference.exited, 'no settings to compare with');
      const page = await editedPage(context);
      const shownThere = await leave(page, context);
      const shown = shownThere || await settingsShown(context);
      assert.equal(shown, reference.exited, 'the next start shows other settings or another scene than the game\'s exit kept');
    });
  }

  await check('a hidden page runs no frames, and shown again goes on where it was', async (context) => {
    const page = await context.newPage();
    await page.goto(server.url + scripted('paced', 'fresh=1&'));
    await snapped(page, 'before');
    const t0 = Date.now();
    await page.evaluate(() => window.setPageHidden(true));
    const hidden = await page.evaluate(() => [window.kxHost.stats.frames, window.kxHost.clockMs()]);
    await page.waitForTimeout(3500);
    const later = await page.evaluate(() => [window.kxHost.stats.frames, window.kxHost.clockMs()]);
    assert.ok(later[0] - hidden[0] <= 1, `${later[0] - hidden[0]} frames ran while hidden`);
    assert.equal(later[1], hidden[1], 'the programs\' clock went on while hidden');
    assert.equal((await snapshots(page)).after, undefined, 'the game went on while hidden');
    await page.evaluate(() => window.setPageHidden(false));
    await snapped(page, 'after', 20000);
    // Three seconds of frames after the mark, besides the time hidden: a
    // clock that went on would have run them at once when shown.
    const took = Date.now() - t0;
    assert.ok(took >= 3500 + 2500, `the frames after the mark took ${took} ms with 3500 ms of them hidden`);
  });
} finally {
  await browser.close();
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(failures() ? 1 : 0);
