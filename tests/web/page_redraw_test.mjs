// The canvas drawn band by band, in headless Chromium: the page draws only
// the rows that changed, and at every moment of a scripted game (the entry
// screen's palette, bowls rolling, a companion started and returned, the
// page resized) the canvas must show exactly the picture the programs
// drew, pixel for pixel the same as when every picture is drawn whole
// (redraw=full).
//   node tests/web/page_redraw_test.mjs BUILD/web
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { servePage } from '../../tools/web/pageserver.mjs';
import { chromiumOrExit, done, makeChecks, pageFolder } from './harness.mjs';

const folder = pageFolder(process.argv, 'page_redraw');
const chromium = chromiumOrExit('page_redraw');

// Snapshots at moments where little or much of the screen changes.
let keys = 'wait 5\nsnap entry\nwait 30\nsnap entry-drawn\nkey space\nwaitfor Press [ F1 ]\nsnap title\n';
for (let bowl = 0; bowl < 2; ++bowl) {
  keys += `key up\nwait 56\nkey up\n`;
  for (let i = 0; i < 6; ++i) keys += `wait 40\nsnap bowl${bowl}-${i}\n`;
  keys += 'wait 200\n';
}
keys += 'key f1\nwait 70\nsnap help\nkey esc\nwait 70\nsnap back\nkey f2\nwaitfor GAME-SETTINGS\nsnap settings\n' +
        'key esc\nwait 70\nsnap settings-left\nkey esc\nwait 30\nkey space\nwait 100\n';
const dir = fs.mkdtempSync(path.join(folder, 'redraw-'));
fs.writeFileSync(path.join(dir, 'game.keys'), keys);
const url = (query) => `${server.url}index.html?fresh=1&clock=virtual&seed=3&sw=0&snapcanvas=1&${query}keys=${path.basename(dir)}/game.keys`;

// Each snapshot's canvas against its picture (the visible page through the
// palette, every pixel a block of the canvas's whole multiples), and a
// hash of the canvas.
async function canvases(page) {
  return page.evaluate(async () => {
    const { EGA_RGB, SCREEN_W, SCREEN_H } = await import('./kx-facts.js');
    const out = {};
    for (const [name, snap] of Object.entries(window.kxAutomation.snapshots())) {
      if (!snap.canvas) continue;
      const lines = snap.txt.split('\n');
      const visible = Number(lines[0].split(' ')[1]);
      const palette = lines[1].split(' ').slice(1).map(Number);
      const pixels = visible ? snap.page1 : snap.page0;
      const { width, height, data } = snap.canvas;
      const sx = width / SCREEN_W;
      const sy = height / SCREEN_H;
      let wrong = 0;
      let first = null;
      let hash = 2166136261;
      for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
          const rgb = EGA_RGB[palette[pixels[Math.floor(y / sy) * SCREEN_W + Math.floor(x / sx)]] & 63];
          const at = (y * width + x) * 4;
          const got = (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
          if (got !== rgb) {
            wrong += 1;
            if (!first) first = `(${x}, ${y}) shows ${got.toString(16)} for ${rgb.toString(16)}`;
          }
          hash = Math.imul(hash ^ got, 16777619) >>> 0;
        }
      }
      out[name] = { width, height, wrong, first, hash };
    }
    return out;
  });
}

async function play(browser, query, during = async () => {}) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  try {
    await page.goto(url(query));
    await during(page);
    const status = await done(page, 120000);
    assert.equal(status, 0, `the run ended with ${status}`);
    const stats = await page.evaluate(() => window.kxAutomation.stats());
    return { shots: await canvases(page), rowsPerPicture: stats.rowsDrawn / stats.presents };
  } finally {
    await page.close();
  }
}

function everyPictureShown(run, what) {
  const names = Object.keys(run.shots);
  assert.ok(names.length >= 18, `${what}: only ${names.length} snapshots kept the canvas`);
  for (const [name, shot] of Object.entries(run.shots)) {
    assert.equal(shot.wrong, 0, `${what}, ${name}: ${shot.wrong} canvas pixels differ from the picture, first ${shot.first}`);
  }
}

const server = await servePage(folder);
const browser = await chromium.launch();
const { check, failures } = makeChecks();
try {
  const whole = await play(browser, 'redraw=full&');
  const bands = await play(browser, '');
  await check('drawn whole, every picture is on the canvas exactly', async () => {
    everyPictureShown(whole, 'redraw=full');
    assert.equal(whole.rowsPerPicture, 350);
  });
  await check('drawn by bands of changed rows, the canvas is the same at every moment', async () => {
    everyPictureShown(bands, 'by bands');
    assert.deepEqual(Object.keys(bands.shots).sort(), Object.keys(whole.shots).sort());
    for (const [name, shot] of Object.entries(bands.shots)) assert.deepEqual(shot, whole.shots[name], name);
    assert.ok(bands.rowsPerPicture < 175, `${bands.rowsPerPicture.toFixed(1)} rows a picture: not drawn by bands`);
  });
  await check('a page resized during the game still shows every picture exactly', async () => {
    const resized = await play(browser, '', async (page) => {
      await page.waitForFunction(() => 'title' in window.kxAutomation.snapshots(), null, { polling: 20 });
      await page.setViewportSize({ width: 700, height: 600 });
    });
    everyPictureShown(resized, 'resized');
    const sizes = new Set(Object.values(resized.shots).map((s) => `${s.width}x${s.height}`));
    assert.ok(sizes.size === 2, `the canvas had the sizes ${[...sizes].join(', ')}: the resize was not seen`);
  });
} finally {
  await browser.close();
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(failures() ? 1 : 0);
