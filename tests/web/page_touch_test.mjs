// The touch pad and the gamepad in headless Chromium, on an emulated phone
// upright (390x844) and lying (844x390): every pad button and gamepad
// control hands the console exactly what its keyboard key does (bytes,
// repeat mark, shift byte), held keys repeat where the keyboard's do, the
// pad never covers the screen, and taps alone play a whole end of a real
// game on the real clock.
//   node tests/web/page_touch_test.mjs BUILD/web
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { servePage } from '../../tools/web/pageserver.mjs';
import { chromiumOrExit, makeChecks, pageFolder, takeKeys } from './harness.mjs';

const folder = pageFolder(process.argv, 'page_touch', 'kxpad.js');
const chromium = chromiumOrExit('page_touch');

const PHONE = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
const PHONE_LYING = { ...PHONE, viewport: { width: 844, height: 390 } };
const DESKTOP = { viewport: { width: 1280, height: 720 } };

// The page's host with the page's own pad (out of index.html) and no
// program: take() drains what it holds for the console, as the console's
// pump does. The gamepad is the test's: window.pad.buttons[i] and
// window.pad.axes stand for the standard gamepad's.
const kProbe = `<!doctype html><title>touch</title><link rel="icon" href="data:,">
<canvas id="screen" width="640" height="350" tabindex="0"></canvas>
<script type="module">
const pad = { index: 0, id: 'test pad', mapping: 'standard', connected: true,
  buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })), axes: [0, 0, 0, 0] };
window.pad = pad;
navigator.getGamepads = () => [pad, null, null, null];
const page = new DOMParser().parseFromString(await (await fetch('../index.html')).text(), 'text/html');
for (const id of ['pad-aim', 'pad-game']) document.body.append(page.getElementById(id));
document.body.append(page.getElementById('pad-toggle'));
const { Host, listenForKeys } = await import('../kxhost.js');
const { wirePad } = await import('../kxpad.js');
const host = new Host({ env: { KX_VIDEO: 'none' }, keys: null, fresh: false, program: 'kxbowls' });
listenForKeys(host);
wirePad(host);
${takeKeys}
window.ready = true;
</script>
`;

// Each pad button, the keyboard key it stands for, and what the console
// gets from either: keys.h's bytes (0 and the scan code for an extended
// key, the character for typed text). `repeats`: held, it repeats as the
// held key does (the aim and the cursor keys); every other button gives
// one press however long it is held.
const buttons = [
  { button: 'Left', keyboard: 'ArrowLeft', queue: [[0, 75]], repeats: true },
  { button: 'Right', keyboard: 'ArrowRight', queue: [[0, 77]], repeats: true },
  { button: 'Up', keyboard: 'ArrowUp', queue: [[0, 72]], repeats: true },
  { button: 'Down', keyboard: 'ArrowDown', queue: [[0, 80]], repeats: true },
  { button: 'x', keyboard: 'KeyX', queue: [[120]] },
  { button: 'Space', keyboard: 'Space', queue: [[32]] },
  { button: 'Enter', keyboard: 'Enter', queue: [[13]] },
  { button: '1', keyboard: 'Digit1', queue: [[49]] },
  { button: '2', keyboard: 'Digit2', queue: [[50]] },
  { button: '3', keyboard: 'Digit3', queue: [[51]] },
  { button: '4', keyboard: 'Digit4', queue: [[52]] },
  { button: 'n', keyboard: 'KeyN', queue: [[110]] },
  { button: 'F1', keyboard: 'F1', queue: [[0, 59]] },
  { button: 'F2', keyboard: 'F2', queue: [[0, 60]] },
  { button: 'PgUp', keyboard: 'PageUp', queue: [[0, 73]], repeats: true },
  { button: 'PgDn', keyboard: 'PageDown', queue: [[0, 81]], repeats: true },
  { button: 'Esc', keyboard: 'Escape', queue: [[27]] },
];

// Standard gamepad controls: what pressing one gives, as the keyboard key
// named. The left stick aims in fine steps: Shift (2, left Shift) held
// with the arrow.
const gamepad = [
  { what: 'd-pad up', button: 12, keyboard: 'ArrowUp' },
  { what: 'd-pad down', button: 13, keyboard: 'ArrowDown' },
  { what: 'd-pad left', button: 14, keyboard: 'ArrowLeft' },
  { what: 'd-pad right', button: 15, keyboard: 'ArrowRight' },
  { what: 'A', button: 0, keyboard: 'Enter' },
  { what: 'B', button: 1, keyboard: 'Escape' },
  { what: 'X: forehand', button: 2, keyboard: 'ArrowUp' },
  { what: 'Y: backhand', button: 3, keyboard: 'ArrowDown' },
  { what: 'left shoulder: view 1', button: 4, keyboard: 'Digit1' },
  { what: 'right shoulder: view 2', button: 5, keyboard: 'Digit2' },
  { what: 'left trigger half down: view 3', button: 6, value: 0.8, keyboard: 'Digit3' },
  { what: 'right trigger: view 4', button: 7, keyboard: 'Digit4' },
  { what: 'Back: help', button: 8, keyboard: 'F1' },
  { what: 'Start: space bar', button: 9, keyboard: 'Space' },
  { what: 'left stick press: next end', button: 10, keyboard: 'KeyN' },
  { what: 'right stick press: settings', button: 11, keyboard: 'F2' },
  { what: 'left stick left: fine aim', axis: -0.9, keyboard: 'ArrowLeft', shift: 2 },
  { what: 'left stick right: fine aim', axis: 0.9, keyboard: 'ArrowRight', shift: 2 },
  { what: 'a trigger barely touched is no press', button: 7, value: 0.2, keyboard: null },
  { what: 'the stick near the middle is no aim', axis: 0.3, keyboard: null },
];

const server = await servePage(folder);
const dir = fs.mkdtempSync(path.join(folder, 'touch-'));
fs.writeFileSync(path.join(dir, 'index.html'), kProbe);
const browser = await chromium.launch();
// Each check on its device, failed by any error on the page.
const checks = makeChecks(browser, { pageErrors: true });
const check = (name, device, fn) => checks.check(name, fn, device);

const probe = async (page) => {
  await page.goto(`${server.url}${path.basename(dir)}/index.html`);
  await page.waitForFunction(() => window.ready === true);
};
const take = (page) => page.evaluate(() => window.take());
const sel = (key) => `button[data-key="${key}"]`;
const frames = (page, n) => page.evaluate((count) => new Promise((resolve) => {
  const next = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => next(left - 1)));
  next(count);
}), n);
// What the keyboard gives for a key, through the same host.
async function keyboardGives(page, key, shifted = false) {
  if (shifted) await page.keyboard.down('Shift');
  await page.keyboard.press(key);
  const got = await take(page);
  if (shifted) await page.keyboard.up('Shift');
  await take(page);
  return got;
}
// A finger on a button for `ms`, through the touch screen's own events.
async function holdButton(page, cdp, selector, ms) {
  const box = await page.locator(selector).boundingBox();
  const at = [{ x: box.x + box.width / 2, y: box.y + box.height / 2 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at });
  await page.waitForTimeout(ms);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// The running game's screen text, a string a row.
const screenText = (page) => page.evaluate(() => (window.kxAutomation && window.kxAutomation.text()) || []);
const showing = (page, text, timeout = 60000) => page.waitForFunction(
  (t) => ((window.kxAutomation && window.kxAutomation.text()) || []).some((row) => row.includes(t)), text, { timeout });
const statusRow = async (page) => (await screenText(page))[0] || '';

// The pad beside the screen, never over it: every button inside the
// window, at least 44 px each way, and clear of the canvas.
async function layout(page) {
  return page.evaluate(() => {
    const box = (el) => { const r = el.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; };
    return { canvas: box(document.getElementById('screen')),
             aim: box(document.getElementById('pad-aim')), game: box(document.getElementById('pad-game')),
             buttons: [...document.querySelectorAll('.pad button, .pad input')].map((b) => ({ label: b.textContent.trim() || b.placeholder, ...box(b) })),
             window: { w: innerWidth, h: innerHeight } };
  });
}
function assertClear(l) {
  const overlaps = (a, b) => a.x < b.x + b.w - 0.5 && b.x < a.x + a.w - 0.5 && a.y < b.y + b.h - 0.5 && b.y < a.y + a.h - 0.5;
  assert.ok(l.canvas.w >= 320 && l.canvas.h >= 240, `the screen is shown whole: ${JSON.stringify(l.canvas)}`);
  assert.ok(l.canvas.x >= 0 && l.canvas.y >= 0 && l.canvas.x + l.canvas.w <= l.window.w + 0.5 &&
            l.canvas.y + l.canvas.h <= l.window.h + 0.5, `the screen inside the window: ${JSON.stringify(l.canvas)}`);
  for (const b of l.buttons) {
    assert.ok(!overlaps(b, l.canvas), `${b.label} covers the screen: ${JSON.stringify(b)} ${JSON.stringify(l.canvas)}`);
    assert.ok(b.w >= 44 && b.h >= 44, `${b.label} is too small to tap: ${b.w}x${b.h}`);
    assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.w <= l.window.w + 0.5 && b.y + b.h <= l.window.h + 0.5,
              `${b.label} outside the window: ${JSON.stringify(b)}`);
  }
}

try {
  await check('each pad button gives the console what its keyboard key gives', PHONE, async (page) => {
    await probe(page);
    assert.equal(await page.isVisible('#pad-aim'), true, 'a touch screen shows the pad');
    for (const c of buttons) {
      await page.tap(sel(c.button));
      const tapped = await take(page);
      assert.deepEqual(tapped.keys.map((k) => k.bytes), c.queue, `${c.button}: the keys the console gets`);
      assert.ok(tapped.keys.every((k) => !k.repeat), `${c.button}: no repeat from a tap`);
      assert.equal(tapped.shift, 0, `${c.button}: the shift byte`);
      assert.deepEqual(await keyboardGives(page, c.keyboard), tapped, `${c.button}: as the keyboard's ${c.keyboard}`);
    }
  });

  await check('Fine holds Shift for the aim as the keyboard\'s Shift does, until tapped again', PHONE, async (page) => {
    await probe(page);
    await page.tap('#pad-fine');
    assert.equal(await page.getAttribute('#pad-fine', 'aria-pressed'), 'true');
    for (const [button, key] of [['Left', 'ArrowLeft'], ['Right', 'ArrowRight']]) {
      await page.tap(sel(button));
      const tapped = await take(page);
      assert.equal(tapped.shift, 2, 'left Shift down');
      await page.tap('#pad-fine');
      const shifted = await keyboardGives(page, key, true);
      assert.deepEqual(tapped, shifted, `${button} in fine steps, as Shift+${key}`);
      await page.tap('#pad-fine');
    }
    await page.tap('#pad-fine');
    assert.equal(await page.getAttribute('#pad-fine', 'aria-pressed'), 'false');
    assert.equal((await take(page)).shift, 0, 'Shift let go');
  });

  await check('a held button repeats as its held key does where a player holds it, else presses once', PHONE, async (page) => {
    await probe(page);
    const cdp = await page.context().newCDPSession(page);
    for (const c of buttons) {
      await holdButton(page, cdp, sel(c.button), 700);
      const held = await take(page);
      const n = held.keys.length;
      if (c.repeats) {
        assert.ok(n >= 3, `${c.button} repeats while held: ${n} keys`);
        assert.deepEqual(held.keys.map((k) => k.repeat), [false, ...Array(n - 1).fill(true)],
                         `${c.button}: the first a press, the rest repeats`);
      } else {
        assert.equal(n, 1, `${c.button} held: one press`);
      }
      assert.ok(held.keys.every((k) => k.bytes.join() === c.queue[0].join()), `${c.button}: every one its key`);
      await page.waitForTimeout(150);
      assert.deepEqual((await take(page)).keys, [], `${c.button}: nothing once the finger is off`);
    }
  });

  await check('the pad\'s field types the phone keyboard\'s text to the game, key by key', PHONE, async (page) => {
    await probe(page);
    await page.tap('#pad-type');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'pad-type');
    // A touch keyboard types without key events: only the text changes.
    await page.keyboard.insertText('10');
    const typed = await take(page);
    assert.deepEqual(typed, await (async () => {
      await page.keyboard.press('Digit1');
      await page.keyboard.press('Digit0');
      return take(page);
    })(), 'as 1 and 0 typed on the keyboard');
    assert.deepEqual(typed.keys.map((k) => k.bytes), [[49], [48]]);
    // Its delete key takes the last character back: Backspace.
    await page.evaluate(() => {
      const f = document.getElementById('pad-type');
      f.value = f.value.slice(0, -1);
      f.dispatchEvent(new InputEvent('input', { inputType: 'deleteContentBackward' }));
    });
    assert.deepEqual((await take(page)).keys.map((k) => k.bytes), [[8]]);
    // Keys with their events (Enter, a hardware keyboard's) go as on the
    // screen, once; Enter leaves the field empty.
    await page.keyboard.press('KeyS');
    await page.keyboard.press('Enter');
    assert.deepEqual((await take(page)).keys.map((k) => k.bytes), [[115], [13]]);
    assert.equal(await page.inputValue('#pad-type'), '');
  });

  await check('a pad button pressed from the keyboard presses its key once', DESKTOP, async (page) => {
    await probe(page);
    assert.equal(await page.isVisible('#pad-aim'), false, 'no pad without a touch screen');
    await page.click('#pad-toggle');
    assert.equal(await page.isVisible('#pad-aim'), true, 'the toggle shows it');
    await page.focus(sel('x'));
    await page.keyboard.press('Enter');
    await page.keyboard.press('Space');
    assert.deepEqual((await take(page)).keys.map((k) => k.bytes), [[120], [120]]);
  });

  await check('the gamepad\'s controls give the console what their keyboard keys give', DESKTOP, async (page) => {
    await probe(page);
    await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
    for (const c of gamepad) {
      await page.evaluate(({ button, value, axis }) => {
        if (button !== undefined) window.pad.buttons[button] = { pressed: (value ?? 1) > 0.5, value: value ?? 1 };
        if (axis !== undefined) window.pad.axes[0] = axis;
      }, c);
      await frames(page, 3);
      const got = await take(page);
      await page.evaluate(() => {
        window.pad.buttons = window.pad.buttons.map(() => ({ pressed: false, value: 0 }));
        window.pad.axes[0] = 0;
      });
      await frames(page, 3);
      const after = await take(page);
      try {
        if (c.keyboard === null) {
          assert.deepEqual(got.keys, [], 'no key');
        } else {
          assert.equal(got.keys.length, 1, 'one press in three frames');
          assert.deepEqual(got, await keyboardGives(page, c.keyboard, !!c.shift), `as the keyboard's ${c.keyboard}`);
        }
        assert.deepEqual(after, { keys: [], shift: 0 }, 'let go: no key, no shift');
      } catch (e) {
        e.message = `${c.what}: ${e.message}`;
        throw e;
      }
    }
    // Held down, the d-pad repeats as the arrow keys do.
    await page.evaluate(() => { window.pad.buttons[15] = { pressed: true, value: 1 }; });
    await page.waitForTimeout(800);
    await page.evaluate(() => { window.pad.buttons[15] = { pressed: false, value: 0 }; });
    const held = await take(page);
    assert.ok(held.keys.length >= 4 && held.keys.slice(1).every((k) => k.repeat), `d-pad held: ${held.keys.length} keys`);
  });

  for (const [name, device] of [['upright', PHONE], ['lying', PHONE_LYING]]) {
    await check(`on a phone ${name} the pad is shown and clear of the screen; a tap starts the game`, device, async (page) => {
      await page.goto(`${server.url}index.html?fresh=1&clock=real&seed=1`);
      await showing(page, 'Press any key to start the game.');
      assert.equal(await page.getAttribute('#pad-toggle', 'aria-pressed'), 'true');
      const l = await layout(page);
      assertClear(l);
      if (name === 'upright') {
        assert.ok(l.aim.y >= l.canvas.y + l.canvas.h - 0.5 && l.game.y >= l.canvas.y + l.canvas.h - 0.5, 'below the screen');
      } else {
        assert.ok(l.aim.x + l.aim.w <= l.canvas.x + 0.5, 'aim and delivery left of the screen');
        assert.ok(l.game.x >= l.canvas.x + l.canvas.w - 0.5, 'the views and keys right of it');
      }
      await page.tap(sel('Space'));
      await showing(page, 'Press [ F1 ] for HELP');
      assert.equal((await screenText(page)).some((r) => r.includes('Press any key to start')), false);
      // Hidden with the toggle, the screen takes the room.
      await page.tap('#pad-toggle');
      assert.equal(await page.isVisible('#pad-aim'), false);
      const bigger = await layout(page);
      assert.ok(bigger.canvas.w * bigger.canvas.h >= l.canvas.w * l.canvas.h, 'the screen no smaller without the pad');
    });
  }

  await check('the settings editor and the help pages by the pad lying on its side', PHONE_LYING, async (page) => {
    await page.goto(`${server.url}index.html?fresh=1&clock=real&seed=1`);
    await page.tap(sel('Space'));
    await showing(page, 'Press [ F1 ] for HELP');
    const target = async () => (await screenText(page)).find((r) => r.includes('END GAME AT SCORE OF')) || '';
    // The target score to 10: its row, Enter, the number through the
    // field, Enter; then SAVE ALL CHANGES (the space bar, Enter).
    await page.tap(sel('F2'));
    await showing(page, 'GAME-SETTINGS', 30000);
    await page.tap(sel('Down'));
    await page.tap(sel('Enter'));
    await page.waitForFunction(() => window.kxAutomation.text().some((r) => /END GAME AT SCORE OF.*-->/.test(r)));
    await page.tap('#pad-type');
    await page.keyboard.insertText('10');
    await page.tap(sel('Enter'));
    await page.waitForFunction(() => window.kxAutomation.text().some((r) => /END GAME AT SCORE OF.* 10\s*$/.test(r)));
    assert.equal(await page.inputValue('#pad-type'), '', 'a button\'s key empties the field');
    await page.tap(sel('Space'));
    await page.tap(sel('Enter'));
    await showing(page, 'Press [ F1 ] for HELP', 30000);
    await page.tap(sel('F2'));
    await showing(page, 'GAME-SETTINGS', 30000);
    assert.match(await target(), /TOURNAMENTS\s+21\s+10\s*$/, `the score kept as the editor starts again: ${await target()}`);
    await page.tap(sel('Esc'));
    await showing(page, 'Press [ F1 ] for HELP', 30000);
    // The help pages: the first, PgDn to the next, Esc back to the game.
    await page.tap(sel('F1'));
    await showing(page, 'IN-GAME-HELP', 30000);
    await page.tap(sel('PgDn'));
    await showing(page, 'NEW GAME - OPTIONS');
    await page.tap(sel('Esc'));
    await showing(page, 'Press [ F1 ] for HELP', 30000);
  });

  await check('taps alone play a whole end on the real clock', PHONE, async (page) => {
    await page.goto(`${server.url}index.html?fresh=1&clock=real&seed=1`);
    await showing(page, 'Press any key to start the game.');
    await page.tap(sel('Space'));
    await showing(page, 'Press [ F1 ] for HELP');
    // A look at each view on the way, and back to the mat's.
    for (const view of ['2', '3', '4', '1']) await page.tap(sel(view));
    let delivered = 0;
    const deadline = Date.now() + 150000;
    while (!(await statusRow(page)).includes('End over!')) {
      assert.ok(Date.now() < deadline, `no end after ${delivered} bowls: "${(await statusRow(page)).trim()}"`);
      const row = await statusRow(page);
      if (!/Your bowl\.\.\.|Press \[ F1 \]/.test(row)) {
        await page.waitForTimeout(250);
        continue;
      }
      // The swing: forehand, some weight, and the release.
      await page.tap(sel('Up'));
      await page.waitForTimeout(500);
      await page.tap(sel('x'));
      // Released by the taps, the bowl runs at once (the computer waits
      // four quiet seconds before its own), and comes to rest.
      const ran = await showing(page, 'Total', 1500).then(() => true, () => false);
      if (!ran) continue;
      delivered += 1;
      await page.waitForFunction(() => !window.kxAutomation.text()[0].includes('Total'), null, { timeout: 40000 });
    }
    assert.equal(delivered, 4, 'four bowls of the end delivered by taps');
    await page.tap(sel('n'));
    await page.waitForFunction(() => !window.kxAutomation.text()[0].includes('End over!'), null, { timeout: 10000 });
    assert.equal(await page.evaluate(() => window.kxHost.stack.length), 1, 'the game runs on');
  });
} finally {
  await browser.close();
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(checks.failures() ? 1 : 0);
