// The page's own controls from the keyboard. While the game's screen (or
// nothing) has the focus, the game takes every key, Tab included, as on a
// PC. Alt+C, which the game never sees, moves the focus from the screen to
// the page's controls and back; there Tab and Shift+Tab move between them,
// and Enter or Space presses the one focused, while every other key still
// goes to the game.

const CONTROLS = 'button, a[href], input[type=file]';

function screen() {
  const canvas = document.getElementById('screen');
  return canvas && !canvas.hidden ? canvas : null;
}

// The control Alt+C goes to: Play again once the game has ended, else the
// first of the bar's.
function firstControl() {
  const end = document.getElementById('ended');
  if (end && !end.hidden) return document.getElementById('again');
  return document.querySelector('nav button, nav a[href], nav input[type=file]');
}

function isControlsKey(e) {
  const altGr = e.getModifierState && e.getModifierState('AltGraph');
  return e.altKey && !e.ctrlKey && !e.metaKey && !altGr && (e.code === 'KeyC' || e.key === 'c' || e.key === 'C');
}

// True when the focused element, not the game, takes this key: all keys in
// a field for typed text (but the touch pad's, which types to the game),
// and Tab, Enter and Space on a control.
export function pageTakes(e) {
  const t = e.target;
  if (!t || !t.matches) return false;
  if (t.matches('#pad-type')) return false;
  if (t.matches('textarea, select, input:not([type=file])')) return true;
  if (!t.matches(CONTROLS) || e.altKey || e.ctrlKey || e.metaKey) return false;
  return e.key === 'Tab' || e.key === 'Enter' || e.key === ' ';
}

// Before the game's own listener: Alt+C, and the keys that belong to the
// focused control, never reach the game.
function onKey(e) {
  if (isControlsKey(e)) {
    e.preventDefault();
    e.stopPropagation();
    if (e.repeat) return;
    const canvas = screen();
    const inControls = document.activeElement && document.activeElement.matches &&
      document.activeElement.matches(CONTROLS);
    const to = inControls && canvas ? canvas : firstControl();
    if (to) to.focus();
    return;
  }
  if (!pageTakes(e)) return;
  e.stopPropagation();
  // A link's default is Enter alone; Space presses it as it does a button.
  if (e.key === ' ' && e.target.matches('a[href]')) {
    e.preventDefault();
    e.target.click();
  }
}

// Whether the last control was used with the pointer.
let byPointer = false;

// After a control has done its work: one used with the mouse hands the
// keys back to the game; one used from the keyboard keeps the focus, so the
// player goes on from there.
export function controlsAfterUse(control) {
  if (!byPointer) return;
  const canvas = screen();
  if (canvas) canvas.focus({ preventScroll: true });
  else control.blur();
}

export function wireControls() {
  window.addEventListener('keydown', onKey, true);
  window.addEventListener('keydown', () => { byPointer = false; }, true);
  window.addEventListener('pointerdown', () => { byPointer = true; }, true);
  // The bar's buttons, once pressed; the file field when its picker closes.
  const nav = document.querySelector('nav');
  if (nav) nav.addEventListener('click', (e) => {
    const button = e.target.closest('button');
    if (button) controlsAfterUse(button);
  });
  const canvas = screen();
  if (!canvas) return;
  // A click anywhere on the screen's box gives the game the keys.
  const box = document.getElementById('screen-box');
  if (box) {
    box.addEventListener('click', (e) => {
      if (!e.target.closest('#ended')) canvas.focus({ preventScroll: true });
    });
  }
  canvas.focus({ preventScroll: true });
}

// The end of the game: its dialog's button takes the focus.
export function focusEnd() {
  const again = document.getElementById('again');
  if (again) again.focus({ preventScroll: true });
}
