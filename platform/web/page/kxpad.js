// The touch pad and the gamepad. Both are keys of the PC keyboard and
// nothing else: every button hands the host the bytes its key gives (the
// same queue, the same repeat mark, the same shift byte), so the game
// cannot tell them from the keyboard. The game reads a swing as two
// presses (the first starts it, any later key lets the bowl go), so the
// buttons are plain presses too; a held button repeats where its key is
// one a player holds (the aim, the cursor keys).

import { SHIFT } from './kx-facts.js';
import { controlsAfterUse } from './kxcontrols.js';

// A held key repeats as the key script's "hold" does: after 35 frames of
// 70 a second, then every 3.
const REPEAT_DELAY_MS = 500;
const REPEAT_EVERY_MS = 43;

// The standard gamepad's buttons: [button index, key, repeats when held].
// The left stick's x axis is the fine aim (Shift held with the arrow).
const GAMEPAD_BUTTONS = [
  [12, 'Up', true], [13, 'Down', true], [14, 'Left', true], [15, 'Right', true],
  [0, 'Enter', false], [1, 'Esc', false], [2, 'Up', false], [3, 'Down', false],
  [4, '1', false], [5, '2', false], [6, '3', false], [7, '4', false],
  [9, 'Space', false], [8, 'F1', false], [10, 'n', false], [11, 'F2', false],
];
const STICK_AIM = [[-1, 'Left'], [1, 'Right']];
const PRESSED = 0.5;

// The shift bits every holder wants, put together for the host.
const shiftHolders = new Map();
function holdShift(host, holder, bits) {
  if (bits) shiftHolders.set(holder, bits);
  else shiftHolders.delete(holder);
  let all = 0;
  for (const b of shiftHolders.values()) all |= b;
  host.setHeldShift(all);
}

// One key held down: its press at once, then its repeats while held.
class HeldKey {
  constructor(host, key, repeats) {
    this.timer = null;
    host.pressKey(key, false);
    if (!repeats) return;
    const again = () => {
      host.pressKey(key, true);
      this.timer = setTimeout(again, REPEAT_EVERY_MS);
    };
    this.timer = setTimeout(again, REPEAT_DELAY_MS);
  }

  stop() {
    clearTimeout(this.timer);
    this.timer = null;
  }
}

// ------------------------------------------------------------- touch pad

const PAD_GROUPS = ['pad-aim', 'pad-game'];
const PAD_CHOICE = 'kx-touch-pad';

function padGroups() {
  return PAD_GROUPS.map((id) => document.getElementById(id)).filter(Boolean);
}

export function padShown() {
  const groups = padGroups();
  return groups.length > 0 && !groups[0].hidden;
}

function showPad(host, shown) {
  for (const g of padGroups()) g.hidden = !shown;
  const toggle = document.getElementById('pad-toggle');
  if (toggle) toggle.setAttribute('aria-pressed', String(shown));
  document.body.classList.toggle('with-pad', shown);
  if (host.canvas) host.fit();
}

function keptChoice() {
  try {
    return localStorage.getItem(PAD_CHOICE);
  } catch (e) {
    return null;
  }
}

function keepChoice(shown) {
  try {
    localStorage.setItem(PAD_CHOICE, shown ? 'shown' : 'hidden');
  } catch (e) { /* a browser that keeps nothing: the pad follows the screen */ }
}

// A touch screen shows the pad from the start, unless the player hid it.
function touchScreen() {
  return (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) || navigator.maxTouchPoints > 0;
}

function wireButton(host, button, onPress) {
  const key = button.dataset.key;
  const repeats = button.hasAttribute('data-repeat');
  let held = null;
  const stop = () => {
    if (held) held.stop();
    held = null;
  };
  button.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    // No focus, no text selection, no mouse events after it: the screen
    // keeps the keyboard.
    e.preventDefault();
    stop();
    if (button.setPointerCapture) {
      try { button.setPointerCapture(e.pointerId); } catch (err) { /* gone already */ }
    }
    onPress();
    held = new HeldKey(host, key, repeats);
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(type, stop);
  // Pressed from the keyboard or by a screen reader: one press.
  button.addEventListener('click', (e) => {
    if (e.detail !== 0) return;
    onPress();
    host.pressKey(key, false);
  });
  return stop;
}

function wireFine(host, button) {
  const bit = SHIFT[button.dataset.shift];
  button.addEventListener('pointerdown', (e) => e.preventDefault());
  button.addEventListener('click', () => {
    const on = button.getAttribute('aria-pressed') !== 'true';
    button.setAttribute('aria-pressed', String(on));
    holdShift(host, button, on ? bit : 0);
    controlsAfterUse(button);
  });
}

// The pad's field for the phone's own keyboard (a name or a number in the
// settings editor, a letter key): what a key event says is the host's
// already, as on the screen; what a touch keyboard types without one comes
// as the field's text changing, and goes to the game a character at a time
// (a character taken back as Backspace). The field itself keeps nothing.
function wireTyping(host, field) {
  let sent = '';
  const sync = () => {
    const now = field.value;
    let same = 0;
    while (same < sent.length && same < now.length && sent[same] === now[same]) ++same;
    for (let i = same; i < sent.length; ++i) host.pressKey('Backspace');
    for (const ch of now.slice(same)) host.pressKey(ch);
    sent = now;
  };
  field.addEventListener('input', (e) => { if (!e.isComposing) sync(); });
  field.addEventListener('compositionend', sync);
  const clear = () => {
    field.value = '';
    sent = '';
  };
  field.addEventListener('keyup', (e) => { if (e.key === 'Enter') clear(); });
  field.addEventListener('blur', clear);
  return clear;
}

function wireTouchPad(host) {
  const groups = padGroups();
  if (groups.length === 0) return;
  const stops = [];
  // A button's key ends what the field typed: the next text starts afresh.
  const field = document.getElementById('pad-type');
  const typed = field ? wireTyping(host, field) : () => {};
  for (const g of groups) {
    for (const button of g.querySelectorAll('button[data-key]')) stops.push(wireButton(host, button, typed));
    for (const button of g.querySelectorAll('button[data-shift]')) wireFine(host, button);
    // A long press is a held key, never the browser's menu.
    g.addEventListener('contextmenu', (e) => e.preventDefault());
  }
  // Keys held when the page loses the focus are let go, as a window does.
  const releaseAll = () => stops.forEach((stop) => stop());
  window.addEventListener('blur', releaseAll);
  document.addEventListener('visibilitychange', releaseAll);
  const toggle = document.getElementById('pad-toggle');
  if (toggle) toggle.addEventListener('click', () => {
    const shown = !padShown();
    showPad(host, shown);
    keepChoice(shown);
  });
  const choice = keptChoice();
  showPad(host, choice ? choice === 'shown' : touchScreen());
  // A first touch on a screen that did not say it has one.
  if (!choice) {
    window.addEventListener('touchstart', () => { if (!padShown() && !keptChoice()) showPad(host, true); },
                            { once: true, passive: true });
  }
}

// --------------------------------------------------------------- gamepad

// The keys a gamepad holds now: [control, key, repeats, shift bits].
function gamepadKeys(pad) {
  const out = [];
  const buttons = pad.buttons || [];
  for (const [index, key, repeats] of GAMEPAD_BUTTONS) {
    const b = buttons[index];
    if (b && (b.pressed || b.value > PRESSED)) out.push([`b${index}`, key, repeats, 0]);
  }
  const x = pad.axes && pad.axes.length > 0 ? pad.axes[0] : 0;
  for (const [side, key] of STICK_AIM) {
    if (x * side > PRESSED) out.push([`x${side}`, key, true, SHIFT.Left]);
  }
  return out;
}

// Polled once a frame while a gamepad is connected and the page has the
// focus; with none connected, nothing runs.
function wireGamepads(host) {
  if (!navigator.getGamepads) return;
  const held = new Map();  // "pad:control" -> HeldKey
  let polling = false;
  const poll = () => {
    const pads = [...(navigator.getGamepads() || [])].filter(Boolean);
    const active = document.hasFocus() && document.visibilityState === 'visible';
    const now = new Map();
    if (active) {
      for (const pad of pads) {
        for (const [control, key, repeats, shift] of gamepadKeys(pad)) {
          now.set(`${pad.index}:${control}`, { key, repeats, shift });
        }
      }
    }
    for (const [id, h] of held) {
      if (now.has(id)) continue;
      h.stop();
      held.delete(id);
      holdShift(host, id, 0);
    }
    for (const [id, { key, repeats, shift }] of now) {
      if (held.has(id)) continue;
      // The shift goes down before its key, as a player's finger does.
      if (shift) holdShift(host, id, shift);
      held.set(id, new HeldKey(host, key, repeats));
    }
    polling = pads.length > 0 || held.size > 0;
    if (polling) requestAnimationFrame(poll);
  };
  const start = () => {
    if (polling) return;
    polling = true;
    requestAnimationFrame(poll);
  };
  // A hidden page polls no more: what it held is let go, and a control
  // still down when it is shown again is a new press.
  document.addEventListener('visibilitychange', () => {
    for (const [id, h] of held) {
      h.stop();
      holdShift(host, id, 0);
    }
    held.clear();
  });
  window.addEventListener('gamepadconnected', start);
  start();
}

export function wirePad(host) {
  wireTouchPad(host);
  wireGamepads(host);
}
