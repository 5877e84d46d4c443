// The page's keys in headless Chromium: real key presses (the driver's
// keyboard) go to the page's host, and what the host hands the program's
// console (the key bytes, the typed text, the repeat mark and the shift
// byte, as kxweb_next_key and kxweb_shift give them) must be what the Linux
// window gives for the same keys: platform/keys.h's bytes for the cursor,
// editing and function keys, the character for typed text, nothing for the
// window's own keys and for Ctrl or Alt with a key.
//   node tests/web/page_keys_test.mjs BUILD/web
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { servePage } from '../../tools/web/pageserver.mjs';
import { chromiumOrExit, pageFolder, takeKeys } from './harness.mjs';

const folder = pageFolder(process.argv, 'page_keys', 'kxhost.js');
const chromium = chromiumOrExit('page_keys');

// The page's host with its own key wiring and no program: take() drains
// what it holds for the console, exactly as the console's pump does.
const kProbe = `<!doctype html><title>keys</title><link rel="icon" href="data:,">
<script type="module">
import { Host, listenForKeys } from '../kxhost.js';
const host = new Host({ env: { KX_VIDEO: 'none' }, keys: null, fresh: false, program: 'kxbowls' });
listenForKeys(host);
${takeKeys}
window.ready = true;
</script>
`;

// What the console's queue gets from one key the page passed on: key bytes
// as they are; typed text goes through code page 437 as the window's text
// input does, where printable ASCII stays itself. Other characters are
// compared as the character itself.
function queued(k) {
  if (!k.text) return k.bytes;
  const s = Buffer.from(k.bytes).toString('utf8');
  return /^[\x20-\x7e]+$/.test(s) ? [...Buffer.from(s, 'latin1')] : s;
}

// Steps: "+Key" holds a key, "-Key" lets it go, "Key" presses it (the
// driver's keyboard, which knows the US layout). Keys held at the end are
// let go after the check. A step { char, code } presses a key that types a
// character beyond that layout, with the modifiers held; one such as
// { type, key, code, modifiers } is a single raw key event, for what the
// driver's keyboard cannot say. `queue`: what the console gets,
// each key as its bytes (keys.h: character 0 and the scan code for an
// extended key) or, for a character beyond ASCII, that character. `shift`:
// the shift byte before the held keys go (right Shift 1, left Shift 2,
// Ctrl 4, Alt 8, Insert 128); null where the platforms differ. The rows
// run in order on one page.
// The modifier bits of a raw key event.
const kAltMod = 1;
const kCtrlMod = 2;
const kShiftMod = 8;
const cases = [
  // Cursor and editing keys: 0 and the scan code.
  { what: 'Up', steps: ['ArrowUp'], queue: [[0, 72]], shift: 0 },
  { what: 'Down', steps: ['ArrowDown'], queue: [[0, 80]], shift: 0 },
  { what: 'Left', steps: ['ArrowLeft'], queue: [[0, 75]], shift: 0 },
  { what: 'Right', steps: ['ArrowRight'], queue: [[0, 77]], shift: 0 },
  { what: 'Home', steps: ['Home'], queue: [[0, 71]], shift: 0 },
  { what: 'End', steps: ['End'], queue: [[0, 79]], shift: 0 },
  { what: 'PgUp', steps: ['PageUp'], queue: [[0, 73]], shift: 0 },
  { what: 'PgDn', steps: ['PageDown'], queue: [[0, 81]], shift: 0 },
  { what: 'Del', steps: ['Delete'], queue: [[0, 83]], shift: 0 },
  // Ins also turns insert mode on, and again off.
  { what: 'Ins: insert mode on', steps: ['Insert'], queue: [[0, 82]], shift: 128, after: 128 },
  { what: 'Ins again: insert mode off', steps: ['Insert'], queue: [[0, 82]], shift: 0 },
  // Function keys: F1..F10 are scan codes 59..68; F11 (full screen) and
  // F12 belong to the window, never to the program.
  { what: 'F1', steps: ['F1'], queue: [[0, 59]], shift: 0 },
  { what: 'F2', steps: ['F2'], queue: [[0, 60]], shift: 0 },
  { what: 'F3', steps: ['F3'], queue: [[0, 61]], shift: 0 },
  { what: 'F4', steps: ['F4'], queue: [[0, 62]], shift: 0 },
  { what: 'F5', steps: ['F5'], queue: [[0, 63]], shift: 0 },
  { what: 'F6', steps: ['F6'], queue: [[0, 64]], shift: 0 },
  { what: 'F7', steps: ['F7'], queue: [[0, 65]], shift: 0 },
  { what: 'F8', steps: ['F8'], queue: [[0, 66]], shift: 0 },
  { what: 'F9', steps: ['F9'], queue: [[0, 67]], shift: 0 },
  { what: 'F10', steps: ['F10'], queue: [[0, 68]], shift: 0 },
  { what: 'F11 is the window\'s', steps: ['F11'], queue: [], shift: 0 },
  { what: 'F12 is the window\'s', steps: ['F12'], queue: [], shift: 0 },
  { what: 'Alt+Enter is the window\'s', steps: ['+Alt', 'Enter'], queue: [], shift: 8 },
  // One-character keys.
  { what: 'Enter', steps: ['Enter'], queue: [[13]], shift: 0 },
  { what: 'keypad Enter', steps: ['NumpadEnter'], queue: [[13]], shift: 0 },
  { what: 'Esc', steps: ['Escape'], queue: [[27]], shift: 0 },
  { what: 'Tab', steps: ['Tab'], queue: [[9]], shift: 0 },
  { what: 'Backspace', steps: ['Backspace'], queue: [[8]], shift: 0 },
  { what: 'Space', steps: ['Space'], queue: [[32]], shift: 0 },
  // Letters, digits and signs as typed, Shift as the layout has it.
  { what: 'a', steps: ['KeyA'], queue: [[97]], shift: 0 },
  { what: 'z', steps: ['KeyZ'], queue: [[122]], shift: 0 },
  { what: 'left Shift+a', steps: ['+Shift', 'KeyA'], queue: [[65]], shift: 2 },
  { what: 'right Shift+z', steps: ['+ShiftRight', 'KeyZ'], queue: [[90]], shift: 1 },
  { what: '1 and Shift+1', steps: ['Digit1', '+Shift', 'Digit1'], queue: [[49], [33]], shift: 2 },
  { what: 'keypad 8 without Num Lock: Up', steps: ['Numpad8'], queue: [[0, 72]], shift: 0 },
  // Shift with a cursor or function key gives the key itself.
  { what: 'Shift+Up', steps: ['+Shift', 'ArrowUp'], queue: [[0, 72]], shift: 2 },
  { what: 'Shift+F1', steps: ['+Shift', 'F1'], queue: [[0, 59]], shift: 2 },
  // Ctrl or Alt with a key: the program sees only the shift byte.
  { what: 'Ctrl+a', steps: ['+Control', 'KeyA'], queue: [], shift: 4 },
  { what: 'Alt+x', steps: ['+Alt', 'KeyX'], queue: [], shift: 8 },
  { what: 'Ctrl+Up', steps: ['+Control', 'ArrowUp'], queue: [], shift: 4 },
  { what: 'Ctrl+F1', steps: ['+Control', 'F1'], queue: [], shift: 4 },
  // AltGr types characters: reported as Ctrl+Alt (as some systems do) or
  // as the character alone.
  { what: 'AltGr+Q as Ctrl+Alt: @', steps: ['+Control', '+Alt', '@'], queue: [[64]], shift: null },
  { what: 'AltGr+7 as Ctrl+Alt: {', steps: ['+Control', '+Alt', '{'], queue: [[123]], shift: null },
  { what: 'AltGr+E as Ctrl+Alt: €', steps: ['+Control', '+Alt', { char: '€', code: 'KeyE' }], queue: ['€'], shift: null },
  { what: 'AltGr+Ctrl+Alt with Up', steps: ['+Control', '+Alt', 'ArrowUp'], queue: [], shift: 12 },
  { what: 'AltGr+M alone: µ', steps: [{ char: 'µ', code: 'KeyM' }], queue: ['µ'], shift: 0 },
  { what: 'a character of the layout: é', steps: [{ char: 'é', code: 'Digit2' }], queue: ['é'], shift: 0 },
  // The shift byte alone.
  { what: 'left Shift held', steps: ['+Shift'], queue: [], shift: 2 },
  { what: 'right Shift held', steps: ['+ShiftRight'], queue: [], shift: 1 },
  { what: 'both Shifts held', steps: ['+Shift', '+ShiftRight'], queue: [], shift: 3 },
  { what: 'right Shift let go, left still held', queue: [], shift: 2,
    steps: [{ type: 'rawKeyDown', key: 'Shift', code: 'ShiftLeft', modifiers: kShiftMod },
            { type: 'rawKeyDown', key: 'Shift', code: 'ShiftRight', modifiers: kShiftMod },
            { type: 'keyUp', key: 'Shift', code: 'ShiftRight', modifiers: kShiftMod }],
    release: [{ type: 'keyUp', key: 'Shift', code: 'ShiftLeft', modifiers: 0 }] },
  { what: 'Ctrl held', steps: ['+Control'], queue: [], shift: 4 },
  { what: 'Alt held', steps: ['+Alt'], queue: [], shift: 8 },
  { what: 'Ctrl and Alt held', steps: ['+Control', '+Alt'], queue: [], shift: 12 },
  // A held key: its first press, then its auto-repeats.
  { what: 'Down held', steps: ['+ArrowDown', '+ArrowDown', '+ArrowDown'], queue: [[0, 80], [0, 80], [0, 80]],
    repeats: [false, true, true], shift: 0 },
  { what: 'x held', steps: ['+KeyX', '+KeyX'], queue: [[120], [120]], repeats: [false, true], shift: 0 },
];

const server = await servePage(folder);
const dir = fs.mkdtempSync(path.join(folder, 'keys-'));
fs.writeFileSync(path.join(dir, 'index.html'), kProbe);
const browser = await chromium.launch();
let failed = 0;
let passed = 0;
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${server.url}${path.basename(dir)}/index.html`);
  await page.waitForFunction(() => window.ready === true);
  const cdp = await page.context().newCDPSession(page);
  const modifiersOf = (held) => held.reduce((m, k) =>
    m | ({ Control: kCtrlMod, Alt: kAltMod, Shift: kShiftMod, ShiftRight: kShiftMod }[k] || 0), 0);
  for (const c of cases) {
    const held = [];
    try {
      for (const step of c.steps) {
        const key = typeof step === 'string' ? step.replace(/^[+-]/, '') : null;
        if (step.char) {
          const modifiers = modifiersOf(held);
          const e = { key: step.char, code: step.code, modifiers };
          await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: modifiers & (kCtrlMod | kAltMod) ? '' : step.char, ...e });
          await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...e });
        } else if (step.type) {
          await cdp.send('Input.dispatchKeyEvent', step);
        } else if (step.startsWith('+')) {
          await page.keyboard.down(key);
          if (!held.includes(key)) held.push(key);
        } else if (step.startsWith('-')) {
          await page.keyboard.up(key);
          held.splice(held.indexOf(key), 1);
        } else {
          await page.keyboard.press(key);
        }
      }
      const got = await page.evaluate(() => window.take());
      assert.deepEqual(got.keys.map(queued), c.queue, 'the keys the console gets');
      if (c.repeats) assert.deepEqual(got.keys.map((k) => k.repeat), c.repeats, 'which are repeats');
      else assert.ok(got.keys.every((k) => !k.repeat), 'no key a repeat');
      if (c.shift !== null) assert.equal(got.shift, c.shift, 'the shift byte');
      for (const key of held.reverse()) await page.keyboard.up(key);
      held.length = 0;
      for (const step of c.release || []) await cdp.send('Input.dispatchKeyEvent', step);
      const rest = await page.evaluate(() => window.take());
      assert.deepEqual(rest.keys, [], 'no key from letting go');
      assert.equal(rest.shift, c.after ?? 0, 'the shift byte once every key is let go');
      ++passed;
    } catch (e) {
      ++failed;
      console.log(`FAIL ${c.what}: ${e.message}`);
      for (const key of held.reverse()) await page.keyboard.up(key).catch(() => {});
      for (const step of c.release || []) await cdp.send('Input.dispatchKeyEvent', step).catch(() => {});
      await page.evaluate(() => window.take()).catch(() => {});
    }
  }
  if (errors.length) {
    ++failed;
    console.log(`FAIL errors on the page: ${errors.join('; ')}`);
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
