// The page's side of the console: it keeps the game folder (the shipped
// files, with the player's own files from IndexedDB in place of theirs), runs the
// programs' modules one inside another, draws the canvas, takes the keys,
// feeds the mixer, and offers window.kxAutomation for scripted runs.
//
// The query stands in for the environment of the Linux build:
//   video=none  clock=virtual|real  seed=N  date=mm-dd-yyyy  clockstart=hh:mm:ss
//   keys=PATH (a key script on this origin)  fresh=1  program=NAME
// and the page's own: redraw=full (every picture drawn whole, not only the
// rows that changed), sw=0 (no service worker: nothing kept for offline),
// snapcanvas=1 (each snapshot keeps the canvas's pixels too).

import { EGA_RGB, KEY_QUEUE, KEYS, PROGRAMS, SCREEN_H, SCREEN_W, SHIFT, TEXT } from './kx-facts.js';
import { FolderStore, MAX_FILE, MAX_ZIP, playersFile, readPlayersZip, unpackFiles, worldFileProblem, zipFiles } from './kxfiles.js';
import { LoadError, LoadMeter, compileModule, fetchBytes, loadProgramScript } from './kxload.js';
import { controlsAfterUse, focusEnd, pageTakes, wireControls } from './kxcontrols.js';
import { wirePad } from './kxpad.js';
import { keepForOffline } from './kxoffline.js';

const W = SCREEN_W;
const H = SCREEN_H;
const GAME = '/game';
const KEYS_PATH = '/kx/keys.txt';
const SOUND_LOG = '/dev/kxsound';
// How long a program on the virtual clock runs before it gives the browser a turn.
const TURN_MS = 12;
const SOUND_LOG_LIMIT = 16 << 20;
// The game's hand-off file, the one copy of a session's settings between a
// companion's return and the game's exit.
const HAND_OFF = 'kxmenu.tmp';

// ------------------------------------------------------------ the query

function readQuery(search) {
  const q = new URLSearchParams(search);
  const env = { KX_VIDEO: q.get('video') === 'none' ? 'none' : 'window', KX_SOUNDLOG: SOUND_LOG };
  const pass = { clock: 'KX_CLOCK', seed: 'KX_SEED', date: 'KX_DATE', clockstart: 'KX_CLOCK_START' };
  for (const [key, name] of Object.entries(pass)) if (q.has(key)) env[name] = q.get(key);
  const keys = q.get('keys');
  if (keys) env.KX_KEYS = KEYS_PATH;
  return { env, keys, fresh: q.get('fresh') === '1', program: (q.get('program') || 'kxbowls').toLowerCase(),
           fullRedraw: q.get('redraw') === 'full', worker: q.get('sw') !== '0', canvasAtSnaps: q.get('snapcanvas') === '1' };
}

// A key script comes only from this page's own origin.
function sameOriginUrl(path) {
  const url = new URL(path, location.href);
  if (url.origin !== location.origin) throw new Error(`the key script ${path} is not on this site`);
  return url;
}

// --------------------------------------------------------------- colours

// The 64 EGA colours as the canvas's pixels take them (little-endian RGBA).
const EGA_RGBA = Uint32Array.from(EGA_RGB, (rgb) => {
  const r = (rgb >> 16) & 255;
  const g = (rgb >> 8) & 255;
  const b = rgb & 255;
  return (255 << 24 | b << 16 | g << 8 | r) >>> 0;
});

// ------------------------------------------------------------------ keys

// The browser's name of each key the programs see, and the console's.
// F11 and F12 are the browser's own (full screen, its tools), as they are
// the window's on Linux.
const KEY_NAMES = new Map([
  ['Enter', 'Enter'], ['Escape', 'Esc'], ['Tab', 'Tab'], ['Backspace', 'Backspace'], [' ', 'Space'],
  ['ArrowUp', 'Up'], ['ArrowDown', 'Down'], ['ArrowLeft', 'Left'], ['ArrowRight', 'Right'],
  ['Home', 'Home'], ['End', 'End'], ['PageUp', 'PgUp'], ['PageDown', 'PgDn'],
  ['Insert', 'Ins'], ['Delete', 'Del'],
  ...Array.from({ length: 10 }, (_, i) => [`F${i + 1}`, `F${i + 1}`]),
]);

// The bytes of a browser key as the PC keyboard gives them; null for keys
// the programs never see.
function keyBytes(e) {
  // AltGr (reported as Ctrl+Alt on some systems) types characters.
  const altGr = (e.getModifierState && e.getModifierState('AltGraph')) || (e.ctrlKey && e.altKey);
  if (altGr && [...e.key].length === 1) return { bytes: [...new TextEncoder().encode(e.key)], text: true };
  if (e.ctrlKey || e.altKey || e.metaKey) return null;
  if (KEY_NAMES.has(e.key)) return { bytes: [...KEYS[KEY_NAMES.get(e.key)]], text: false };
  if (/^F[0-9]+$/.test(e.key)) return null;
  if ([...e.key].length === 1) return { bytes: [...new TextEncoder().encode(e.key)], text: true };
  return null;
}

// The bytes of a key named as kx-facts names it ('Up', 'F1', 'Space'), or
// of one character ('n', '1'), as keyBytes gives them for the key event.
export function namedKeyBytes(name) {
  if (Object.hasOwn(KEYS, name)) return { bytes: [...KEYS[name]], text: false };
  if ([...name].length === 1) return { bytes: [...new TextEncoder().encode(name)], text: true };
  return null;
}

// ---------------------------------------------------------------- the host

export class Host {
  constructor(options) {
    this.options = options;
    this.video = options.env.KX_VIDEO !== 'none';
    this.shipped = new Map();
    this.folder = new Map();    // name -> Uint8Array, the folder as the programs see it
    this.version = new Map();   // name -> change count, to hand a module only what changed
    this.changes = 0;
    this.store = new FolderStore();
    this.holding = false;       // this tab runs the game: it alone writes what is kept
    this.refused = false;       // the game runs in another tab
    this.loaded = false;        // the folder holds the player's files
    this.saving = Promise.resolve();
    // The last hand-off file of this session (see keptFiles).
    this.handOff = null;
    // The page hidden: the real clock stops and so do the frames.
    this.hiddenAt = null;
    this.hiddenMs = 0;
    this.parked = [];
    this.saveError = null;
    this.stack = [];            // the running programs, the innermost last
    this.pending = null;        // a child's console on its way in
    this.keys = [];
    this.shift = 0;
    this.insertOn = false;
    this.rightShift = false;
    this.leftShift = false;
    this.heldShift = 0;         // shift bits the touch pad or a gamepad holds
    this.keyWaiter = null;
    this.snaps = {};
    this.soundText = [];
    this.soundBytes = 0;
    this.lastTurn = performance.now();
    this.factories = {};
    this.compiled = {};
    this.ready = {};            // name -> a promise of an instance ready to run
    this.audio = null;
    this.presenter = null;      // the module whose picture the canvas shows
    this.stats = { frames: 0, busyMs: 0, worstMs: 0, presents: 0, presentMs: 0, rowsDrawn: 0 };
    this.recent = new Float32Array(4096);  // the last frames' main-thread times, ms
    this.slow = [];      // frames over 20 ms: which program, how long
    this.handOffs = [];  // each child run: its name, tail, whole time and time to its main()
    this.resumedAt = performance.now();
    this.keyScript = null;
  }

  // ------------------------------------------------------------ folder

  async loadFolder(meter) {
    const bytes = await fetchBytes('shipped.bin', meter);
    for (const [name, data] of unpackFiles(bytes)) {
      this.shipped.set(name, data);
      this.setFile(name, data);
    }
    this.store.shippedNames = new Set([...this.shipped.keys()].map((n) => n.toLowerCase()));
    if (this.options.fresh) {
      try {
        await this.store.clear();
      } catch (e) {
        throw new Error(`A fresh start needs the files kept in this browser cleared, which failed: ${e.message || e}`);
      }
    }
    const own = await this.store.load();
    if (this.store.unreadable) this.say(`Careful: ${this.store.unreadable}.`);
    else if (this.store.notice) this.say(`Careful: ${this.store.notice}.`);
    // A kept file stands for the shipped one of its name in any case, as the
    // programs match names in any case.
    const kept = new Set([...own.keys()].map((n) => n.toLowerCase()));
    for (const name of [...this.folder.keys()]) if (kept.has(name.toLowerCase())) this.deleteName(name);
    for (const [name, data] of own) this.setFile(name, data);
    this.loaded = true;
  }

  setFile(name, data) {
    if (name.toLowerCase() === HAND_OFF) this.handOff = [name, data];
    this.folder.set(name, data);
    this.version.set(name, ++this.changes);
  }

  deleteName(name) {
    if (this.folder.delete(name)) this.version.delete(name);
  }

  // The player's files that differ from the shipped ones. What the
  // programs do to any other file lasts for this session only: the next
  // start takes the shipped files afresh.
  playerFiles() {
    const own = new Map();
    for (const [name, data] of this.folder) {
      if (!playersFile(name, this.store.shippedNames)) continue;
      const was = this.shipped.get(name);
      if (!was || !sameBytes(was, data)) own.set(name, data);
    }
    return own;
  }

  // What is kept: the player's files, and the session's last hand-off file
  // though the game has read and deleted it. Until the game's exit packs
  // the settings into KXMENU.CFG that file is their only copy, and a page
  // can be closed at any moment without the game's exit: the next start
  // finds it left over and packs it first, as the game on Linux does with
  // one a killed run left.
  keptFiles() {
    const own = this.playerFiles();
    if (this.handOff && ![...own.keys()].some((n) => n.toLowerCase() === HAND_OFF)) {
      own.set(this.handOff[0], this.handOff[1]);
    }
    return own;
  }

  // One write of the whole set: IndexedDB commits it whole or not at all.
  persist() {
    const own = this.keptFiles();
    this.saving = this.saving.then(() => {
      if (this.store.unreadable) throw new Error(this.store.unreadable);
      return this.store.save(own);
    }).then(
      () => { this.saveError = null; },
      (e) => { this.saveError = e; this.say(`Your files could not be kept in this browser: ${e.message || e}`); });
    return this.saving;
  }

  // A module's folder into ours: the files it wrote, and the ones it removed.
  syncOut(rec) {
    const FS = rec.mod && rec.mod.FS;
    if (!FS || rec.gone) return false;
    let changed = false;
    const seen = new Set();
    let names = [];
    try { names = FS.readdir(GAME); } catch (e) { return false; }
    for (const name of names) {
      if (name === '.' || name === '..') continue;
      const path = `${GAME}/${name}`;
      let st;
      try { st = FS.stat(path); } catch (e) { continue; }
      if (!FS.isFile(st.mode)) continue;
      seen.add(name);
      const mark = rec.known.get(name);
      const stamp = fileStamp(st);
      if (mark && mark.stamp === stamp && mark.version === this.version.get(name)) continue;
      const data = FS.readFile(path);
      const ours = this.folder.get(name);
      if (!ours || !sameBytes(ours, data)) {
        this.setFile(name, data);
        changed = true;
      }
      rec.known.set(name, { stamp, version: this.version.get(name) });
    }
    for (const name of [...rec.known.keys()]) {
      if (seen.has(name)) continue;
      rec.known.delete(name);
      if (this.folder.has(name)) {
        this.deleteName(name);
        changed = true;
      }
    }
    return changed;
  }

  // Ours into a module's folder: what changed since it last looked.
  syncIn(rec) {
    const FS = rec.mod.FS;
    for (const [name, data] of this.folder) {
      const mark = rec.known.get(name);
      if (mark && mark.version === this.version.get(name)) continue;
      const path = `${GAME}/${name}`;
      FS.writeFile(path, data);
      const st = FS.stat(path);
      rec.known.set(name, { stamp: fileStamp(st), version: this.version.get(name) });
    }
    for (const name of [...rec.known.keys()]) {
      if (this.folder.has(name)) continue;
      try { FS.unlink(`${GAME}/${name}`); } catch (e) { /* already gone */ }
      rec.known.delete(name);
    }
  }

  current() { return this.stack[this.stack.length - 1]; }

  // The name a file has in the folder, in whatever case; else `wanted`.
  folderName(wanted) {
    const lower = wanted.toLowerCase();
    for (const have of this.folder.keys()) if (have.toLowerCase() === lower) return have;
    return wanted;
  }

  // A player's files put back whole while no program runs: they are what is
  // kept, and the folder of the next Play again. Every kept file not among
  // them goes; the shipped files stay as the page ships them.
  async restoreFiles(files) {
    if (this.stack.length > 0) throw new Error('the game is running');
    const store = new FolderStore();
    store.shippedNames = this.store.shippedNames;
    await store.save(files);
    for (const name of [...this.folder.keys()]) {
      if (playersFile(name, this.store.shippedNames)) this.deleteName(name);
    }
    for (const [name, data] of this.shipped) if (!this.folder.has(name)) this.setFile(name, data);
    const restored = new Set(files.map(([name]) => name.toLowerCase()));
    for (const name of [...this.folder.keys()]) if (restored.has(name.toLowerCase())) this.deleteName(name);
    for (const [name, data] of files) this.setFile(name, data);
    this.handOff = null;
  }

  folderChanged(mod) {
    const rec = this.stack.find((r) => r.mod === mod);
    if (rec && this.syncOut(rec)) this.persist();
  }

  // The folder as the programs see it now.
  files() {
    const rec = this.current();
    if (rec) this.syncOut(rec);
    const out = {};
    for (const [name, data] of this.folder) out[name] = data.slice();
    return out;
  }

  // A kx-world.inf from the player's disk: into the folder (under the name
  // a file of that name already has, as the programs match names in any
  // case), into the running program's folder, and kept.
  importFile(wanted, data) {
    if (!this.holding) return Promise.reject(new Error('this tab does not run the game'));
    const name = this.folderName(wanted);
    this.setFile(name, data);
    const rec = this.current();
    if (rec && rec.mod.FS) this.syncIn(rec);
    return this.persist().then(() => name);
  }

  // ------------------------------------------------------------- modules

  // A program's script and module, fetched once (on `meter` when given).
  async factory(name, meter = null) {
    if (!this.factories[name]) {
      this.factories[name] = loadProgramScript(name, meter);
      this.compiled[name] = compileModule(`${name}.wasm`, meter);
    }
    try {
      const create = await this.factories[name];
      const wasm = await this.compiled[name];
      return { create, wasm };
    } catch (e) {
      // A failed fetch is tried again at the next run, not remembered.
      delete this.factories[name];
      delete this.compiled[name];
      throw e;
    }
  }

  // The companions a start runs: every program but the two editions,
  // which only the page starts.
  companions() {
    return PROGRAMS.filter((name) => name !== 'kxbowls' && name !== 'kxlearn' && name !== this.options.program);
  }

  // A program's module instantiated and its runtime started, stopped just
  // before main(): what is left for its start is the folder and main()
  // itself, so that a companion's first frame is as short as its later
  // ones. One ready instance per program, used once.
  warm(name) {
    if (this.ready[name]) return this.ready[name];
    const ready = this.factory(name).then(({ create, wasm }) => new Promise((resolve, reject) => {
      const mod = {
        noInitialRun: true,
        thisProgram: name,
        print: (t) => console.log(`${name}: ${t}`),
        printErr: (t) => this.programError(name, t),
        instantiateWasm: (imports, receive) => {
          WebAssembly.instantiate(wasm, imports).then((inst) => receive(inst)).catch(reject);
          return {};
        },
        preRun: [() => this.prepareRuntime(mod)],
        onAbort: (what) => reject(new Error(`${name} stopped before its start: ${what}`)),
      };
      create(mod).then(() => resolve(mod), reject);
    }));
    this.ready[name] = ready;
    ready.catch(() => { if (this.ready[name] === ready) delete this.ready[name]; });
    return ready;
  }

  // A ready instance of `name` for its next run, made when the page is idle.
  warmLater(name) {
    const later = globalThis.requestIdleCallback || ((fn) => setTimeout(fn, 50));
    later(() => this.warm(name).catch(() => {}));
  }

  // The ready instance of `name`, taken: the next run needs a new one.
  async takeReady(name) {
    const mod = await this.warm(name);
    delete this.ready[name];
    return mod;
  }

  // Runs one program to its end: { status, state }.
  async run(name, tail, parentState) {
    const mod = await this.takeReady(name);
    return new Promise((resolve) => {
      const rec = { name, parentState, startAt: performance.now(), mainAt: 0, state: null, statePtr: 0, stateSize: 0, mod,
                    known: new Map(), ended: false, gone: false };
      const finish = (status) => {
        if (rec.ended) return;
        rec.ended = true;
        if (!rec.state && rec.statePtr && rec.mod.HEAPU8) {
          rec.state = rec.mod.HEAPU8.slice(rec.statePtr, rec.statePtr + rec.stateSize);
        }
        // The game's own exit has packed the session's settings (or chose
        // not to): the folder as it left it is what is kept.
        const packed = !rec.parentState && status === 0 && this.handOff !== null;
        if (packed) this.handOff = null;
        if (this.syncOut(rec) || packed) this.persist();
        rec.gone = true;
        const at = this.stack.indexOf(rec);
        if (at >= 0) this.stack.splice(at, 1);
        resolve({ status, state: rec.state, startMs: rec.mainAt - rec.startAt });
      };
      mod.onExit = (status) => finish(status);
      mod.onAbort = (what) => { this.programError(name, `stopped: ${what}`); finish(134); };
      rec.finish = finish;
      this.stack.push(rec);
      if (parentState) this.warmLater(name);
      try {
        this.prepare(rec);
        mod.callMain(tail ? [tail] : []);
      } catch (e) {
        // A trap has ended it through onAbort already.
        if (!rec.ended && !(e && e.name === 'ExitStatus')) {
          this.programError(name, String(e));
          finish(134);
        }
      }
    });
  }

  // At an instance's making, before its runtime starts: the environment,
  // the key script and the sound log.
  prepareRuntime(mod) {
    const { FS, ENV } = mod;
    Object.assign(ENV, this.options.env);
    FS.mkdir(GAME);
    FS.mkdir('/kx');
    if (this.keyScript) FS.writeFile(KEYS_PATH, this.keyScript);
    const dev = FS.makedev(64, 0);
    FS.registerDevice(dev, {
      open() {}, close() {}, read() { return 0; }, llseek() { return 0; },
      write: (stream, buffer, offset, length) => {
        // Hours of play at most: a player's session never grows without end.
        if (this.soundBytes < SOUND_LOG_LIMIT) {
          this.soundText.push(new TextDecoder().decode(buffer.subarray(offset, offset + length)));
          this.soundBytes += length;
        }
        return length;
      },
    });
    FS.mkdev(SOUND_LOG, dev);
  }

  // Before main(): the folder as it is now.
  prepare(rec) {
    this.syncIn(rec);
    rec.mod.FS.chdir(GAME);
  }

  async runChild(mod, name, tail, ptr, size) {
    const parent = this.stack.find((r) => r.mod === mod);
    if (!PROGRAMS.includes(name) || !parent) return -1;
    // The parent's frame ends here; the child's start is the child's.
    this.busyEnd();
    this.busyStart();
    if (this.syncOut(parent)) this.persist();
    let result;
    const t0 = performance.now();
    try {
      result = await this.run(name, tail, mod.HEAPU8.slice(ptr, ptr + size));
      this.handOffs.push({ name, tail, ms: performance.now() - t0, startMs: result.startMs });
    } catch (e) {
      this.programError(name, String(e));
      if (e instanceof LoadError) this.say(e.message);
      this.busyStart();
      return -1;
    }
    if (result.state && result.state.length === size) mod.HEAPU8.set(result.state, ptr);
    this.syncIn(parent);
    this.busyStart();
    return result.status;
  }

  takeState(mod, ptr, size) {
    const rec = this.stack.find((r) => r.mod === mod);
    if (!rec) return 0;
    rec.statePtr = ptr;
    rec.stateSize = size;
    rec.mainAt = performance.now();
    if (!rec.parentState || rec.parentState.length !== size) return 0;
    mod.HEAPU8.set(rec.parentState, ptr);
    return 1;
  }

  leave(mod, ptr, size) {
    const rec = this.stack.find((r) => r.mod === mod);
    if (rec) rec.state = mod.HEAPU8.slice(ptr, ptr + size);
  }

  programError(name, text) {
    console.warn(`${name}: ${text}`);
    if (/^Error \d+ at /.test(text) || /stopped/.test(text)) this.say(`${name}: ${text}`);
  }

  say(text) {
    const line = document.getElementById('status');
    if (line) line.textContent = text;
  }

  // --------------------------------------------------------------- time

  busyStart() { this.resumedAt = performance.now(); }

  busyEnd() {
    const spent = performance.now() - this.resumedAt;
    this.recent[this.stats.frames % this.recent.length] = spent;
    if (spent > 20 && this.slow.length < 32) {
      const rec = this.current();
      this.slow.push({ program: rec ? rec.name : '', ms: spent, frame: this.stats.frames });
    }
    this.stats.busyMs += spent;
    this.stats.frames += 1;
    if (spent > this.stats.worstMs) this.stats.worstMs = spent;
    return spent;
  }

  // Main-thread time per frame: what the programs and the drawing took
  // between two turns of the browser, over the run and its last frames.
  frameStats() {
    const s = this.stats;
    const n = Math.min(s.frames, this.recent.length);
    const last = Array.from(this.recent.subarray(0, n)).sort((a, b) => a - b);
    const at = (q) => (n ? last[Math.min(n - 1, Math.floor(q * n))] : 0);
    return { ...s, slow: this.slow.slice(), msPerFrame: s.frames ? s.busyMs / s.frames : 0,
             msPerPresent: s.presents ? s.presentMs / s.presents : 0,
             recentFrames: n, p50: at(0.5), p95: at(0.95), p99: at(0.99), recentWorst: n ? last[n - 1] : 0 };
  }

  shouldYield() { return performance.now() - this.lastTurn >= TURN_MS; }

  yieldTurn() {
    this.busyEnd();
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        this.lastTurn = performance.now();
        this.busyStart();
        resolve(0);
      };
      channel.port2.postMessage(0);
    });
  }

  wait(ms) {
    this.busyEnd();
    if (this.keys.length > 0) {  // a key came while the program ran: take it now
      this.busyStart();
      return Promise.resolve(1);
    }
    return new Promise((resolve) => {
      const done = (key) => {
        clearTimeout(timer);
        this.keyWaiter = null;
        this.lastTurn = performance.now();
        this.busyStart();
        resolve(key ? 1 : 0);
      };
      // A hidden page's frames wait until it is shown again.
      const timer = setTimeout(() => (this.hiddenAt === null ? done(false) : this.parked.push(() => done(false))),
                               Math.max(0, ms));
      this.keyWaiter = () => done(true);
    });
  }

  // The clock the programs' real time runs on (their monotonic clock, in
  // ms): it stands still while the page is hidden, so a game shown again
  // goes on where it was instead of running the frames it missed.
  clockMs() { return (this.hiddenAt === null ? performance.now() : this.hiddenAt) - this.hiddenMs; }

  // The page hidden or shown: the frames and the sound pause and go on.
  setHidden(hidden) {
    if (hidden === (this.hiddenAt !== null)) return;
    if (hidden) {
      this.hiddenAt = performance.now();
    } else {
      this.hiddenMs += performance.now() - this.hiddenAt;
      this.hiddenAt = null;
      for (const resume of this.parked.splice(0)) resume();
    }
    if (this.audio) this.audio.pause(hidden);
  }

  // A last write of what is kept as the page goes (closed, reloaded, left):
  // whatever the running program saved since the last write.
  keepNow() {
    if (!this.holding || !this.loaded) return;
    const rec = this.current();
    if (rec) this.syncOut(rec);
    this.persist();
  }

  // ------------------------------------------------------------ picture

  hasCanvas() { return this.video && !!this.canvas; }

  attachCanvas(canvas) {
    this.canvas = canvas;
    this.page = document.createElement('canvas');
    this.page.width = W;
    this.page.height = H;
    this.pageCtx = this.page.getContext('2d');
    this.image = this.pageCtx.createImageData(W, H);
    this.pixels = new Uint32Array(this.image.data.buffer);
    // Drawn without waiting for the page's compositing: the browser shows
    // each band as drawn, at a fraction of the cost of a composited frame.
    this.ctx = canvas.getContext('2d', { alpha: false, desynchronized: true });
    this.fit();
    window.addEventListener('resize', () => this.fit());
  }

  // The picture at 4:3 as large as the window allows. The canvas holds it
  // at whole multiples of the screen's pixels (every pixel a solid block),
  // which the browser then scales smoothly to the size shown: sharp, with
  // no pixel wider than its neighbours.
  fit() {
    const box = this.canvas.parentElement.getBoundingClientRect();
    let h = Math.min(box.height || window.innerHeight, (box.width || window.innerWidth) * 3 / 4);
    h = Math.max(240, Math.floor(h));
    const w = Math.floor(h * 4 / 3);
    this.canvas.style.width = `${w}px`;
    this.canvas.style.height = `${h}px`;
    const dpr = window.devicePixelRatio || 1;
    const sx = Math.max(1, Math.ceil(w * dpr / W));
    const sy = Math.max(1, Math.ceil(h * dpr / H));
    if (this.canvas.width !== W * sx || this.canvas.height !== H * sy) {
      this.canvas.width = W * sx;
      this.canvas.height = H * sy;
    }
    this.blit();
  }

  // Rows first..last of the page onto the canvas, scaled by the canvas's
  // whole multiples: a band lands on exactly the pixels a whole draw gives it.
  blit(first = 0, last = H - 1) {
    if (!this.ctx) return;
    const sy = this.canvas.height / H;
    const rows = last - first + 1;
    this.ctx.imageSmoothingEnabled = false;
    this.ctx.drawImage(this.page, 0, first, W, rows, 0, first * sy, this.canvas.width, rows * sy);
  }

  // The module's rows first..last through the palette onto the canvas. A
  // module draws only what changed since its own last picture, so a picture
  // from another module than the last (a child started or returned), or
  // redraw=full in the query, draws everything.
  present(mod, heap, pagePtr, palettePtr, first = 0, last = H - 1) {
    if (!this.canvas) return;
    const t0 = performance.now();
    if (this.options.fullRedraw || mod !== this.presenter) {
      first = 0;
      last = H - 1;
    }
    this.presenter = mod;
    first = Math.max(0, Math.min(H - 1, first | 0));
    last = Math.max(first, Math.min(H - 1, last | 0));
    const lut = new Uint32Array(16);
    for (let i = 0; i < 16; ++i) lut[i] = EGA_RGBA[heap[palettePtr + i] & 63];
    const px = this.pixels;
    const src = heap.subarray(pagePtr, pagePtr + W * H);
    for (let i = first * W, end = (last + 1) * W; i < end; ++i) px[i] = lut[src[i] & 15];
    this.pageCtx.putImageData(this.image, 0, 0, 0, first, W, last - first + 1);
    this.blit(first, last);
    this.stats.presents += 1;
    this.stats.rowsDrawn += last - first + 1;
    this.stats.presentMs += performance.now() - t0;
  }

  // --------------------------------------------------------------- keys

  keyDown(e) {
    // A field for typed text keeps its keys, a control its Tab, Enter and
    // Space; every other key is the game's, whatever was clicked last.
    if (pageTakes(e)) return;
    this.startAudio();
    if ((e.key === 'F11') || (e.key === 'Enter' && e.altKey)) {
      e.preventDefault();
      if (!e.repeat) this.toggleFullScreen();
      return;
    }
    this.takeShift(e, true);
    if (e.key === 'Insert' && !e.repeat) this.insertOn = !this.insertOn;
    const k = keyBytes(e);
    if (!k) return;
    e.preventDefault();
    this.queueKey(k, e.repeat);
  }

  // A key the console's queue takes: from a key event, the touch pad or a
  // gamepad alike.
  queueKey(k, repeat) {
    // While a key script runs, keys come only from it (as on Linux).
    if (this.options.keys) return;
    if (this.keys.length < KEY_QUEUE) this.keys.push({ bytes: k.bytes, text: k.text, repeat });
    if (this.keyWaiter) this.keyWaiter();
  }

  // A key pressed on the touch pad or a gamepad, by its name (namedKeyBytes).
  pressKey(name, repeat = false) {
    const k = namedKeyBytes(name);
    if (!k) return;
    this.startAudio();
    this.queueKey(k, repeat);
  }

  // The shift bits the pad or a gamepad holds down (the fine aim's Shift),
  // on top of the keyboard's.
  setHeldShift(bits) { this.heldShift = bits; }

  keyUp(e) { this.takeShift(e, false); }

  // Keys held when the page loses the focus are let go, as a window does.
  releaseAll() {
    this.rightShift = this.leftShift = false;
    this.shift &= ~(SHIFT.Right | SHIFT.Left | SHIFT.Ctrl | SHIFT.Alt);
  }

  takeShift(e, down) {
    if (e.code === 'ShiftRight') this.rightShift = down;
    if (e.code === 'ShiftLeft') this.leftShift = down;
    if (!e.shiftKey) this.rightShift = this.leftShift = false;
    let b = 0;
    if (this.rightShift) b |= SHIFT.Right;
    if (this.leftShift || (e.shiftKey && !this.rightShift)) b |= SHIFT.Left;
    if (e.ctrlKey) b |= SHIFT.Ctrl;
    if (e.altKey) b |= SHIFT.Alt;
    if (e.getModifierState && e.getModifierState('ScrollLock')) b |= SHIFT.ScrollLock;
    if (e.getModifierState && e.getModifierState('NumLock')) b |= SHIFT.NumLock;
    if (e.getModifierState && e.getModifierState('CapsLock')) b |= SHIFT.CapsLock;
    if (this.insertOn) b |= SHIFT.Insert;
    this.shift = b;
  }

  shiftState() { return this.shift | this.heldShift; }

  nextKey(heap, out) {
    const k = this.keys.shift();
    if (!k) return 0;
    const n = Math.min(k.bytes.length, 6);
    for (let i = 0; i < n; ++i) heap[out + i] = k.bytes[i];
    heap[out + 6] = k.text ? 1 : 0;
    heap[out + 7] = k.repeat ? 1 : 0;
    return n;
  }

  toggleFullScreen() {
    const box = this.canvas && this.canvas.parentElement;
    if (!box) return;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (box.requestFullscreen) box.requestFullscreen().catch(() => {});
  }

  // -------------------------------------------------------------- sound

  startAudio() {
    if (this.audio) this.audio.start();
  }

  sound(kind, hz, ticks, reg, value) {
    if (this.audio) this.audio.event(kind, hz, ticks, reg, value);
  }

  soundLog() { return this.soundText.join(''); }

  // ---------------------------------------------------------- snapshots

  // The text on the running program's visible page, a string a row (code 0
  // a blank, any other code outside printable ASCII a middle dot), or null
  // before any program has its console.
  screenText() {
    const rec = this.current();
    const heap = rec && rec.statePtr && rec.mod.HEAPU8;
    if (!heap) return null;
    const at = rec.statePtr;
    const page = heap[at + TEXT.visiblePage] & 1;
    const rows = [];
    for (let r = 0; r < TEXT.rows; ++r) {
      const start = at + TEXT.cells + (page * TEXT.rows + r) * TEXT.cols;
      const codes = heap.subarray(start, start + TEXT.cols);
      rows.push(String.fromCharCode(...Array.from(codes, (c) => (c === 0 ? 32 : c >= 32 && c < 127 ? c : 0xb7))));
    }
    return rows;
  }

  // The text, and copies of both pages from the module's memory.
  snapshot(name, text, heap, page0Ptr, page1Ptr) {
    const [page0, page1] = [page0Ptr, page1Ptr].map((at) => heap.slice(at, at + W * H));
    for (const p of [page0, page1]) for (let i = 0; i < p.length; ++i) p[i] &= 15;
    this.snaps[name] = { txt: new TextDecoder().decode(text), page0, page1 };
    // The canvas as it shows that moment: the frame's picture was drawn
    // just before the script took its snapshot.
    if (this.options.canvasAtSnaps && this.ctx) {
      const { width, height } = this.canvas;
      this.snaps[name].canvas = { width, height, data: this.ctx.getImageData(0, 0, width, height).data };
    }
  }

  // --------------------------------------------------------------- start

  async start() {
    if (!PROGRAMS.includes(this.options.program)) {
      throw new Error(`there is no program ${this.options.program}`);
    }
    if (this.options.keys) {
      const response = await fetch(sameOriginUrl(this.options.keys));
      if (!response.ok) throw new Error(`the key script ${this.options.keys} could not be loaded`);
      this.keyScript = new Uint8Array(await response.arrayBuffer());
    }
    // The shipped files, the first program and its companions come at once,
    // on one bar, and every module is ready to run before the first starts.
    // A companion that fails to load is tried again when it is run.
    const program = this.options.program;
    const companions = this.companions();
    const meter = new LoadMeter(['shipped.bin', ...[program, ...companions].flatMap((n) => [`${n}.js`, `${n}.wasm`])]);
    try {
      const others = Promise.allSettled(companions.map((name) => this.factory(name, meter).then(() => this.warm(name))));
      await Promise.all([this.loadFolder(meter), this.factory(program, meter).then(() => this.warm(program))]);
      await others;
    } finally {
      meter.end();
    }
    keepForOffline(this, this.options.worker);
    this.busyStart();
    const result = await this.run(this.options.program, '', null);
    await this.saving;
    // The game's own saves landed, but the browser kept none of them: the
    // run cannot end as a success.
    if (this.saveError && result.status === 0) return { status: 1, unsaved: true };
    return { status: result.status, unsaved: !!this.saveError };
  }
}

// -------------------------------------------------------------- helpers

// A save lands through a new temporary file renamed over the old one, so a
// saved file is a new node: its number tells a save even within the same
// millisecond.
function fileStamp(st) {
  return `${st.ino}:${st.mtime.getTime()}:${st.size}`;
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}


// ---------------------------------------------------------------- page

// What a tab that does not run the game can do, in one line.
const REFUSED = 'The game is already running in another tab of this browser: ' +
  'this tab changes nothing kept, but Download my files gives you what is kept.';

// The files to download: the player's files of this tab's folder, or, in a
// tab that never loaded them, what is kept (read only); and any record set
// aside. Null, with the reason said, when there is nothing to give.
async function downloadable(host) {
  let own;
  if (host.loaded) {
    own = [...host.keptFiles()];
  } else {
    const reader = new FolderStore();
    reader.readOnly = true;
    own = [...await reader.load()];
    if (reader.unreadable) {
      host.say(`Nothing to download: ${reader.unreadable}.`);
      return null;
    }
  }
  let aside = [];
  try {
    aside = await host.store.setAsideFiles();
  } catch (e) { /* no store to read: nothing was set aside */ }
  const files = [...own, ...aside];
  if (files.length === 0) {
    host.say(host.loaded ? 'Nothing of yours to download yet: your files appear once the game has saved something.'
      : 'Nothing is kept in this browser yet: your files appear once the game has saved something.');
    return null;
  }
  return files;
}

async function downloadFiles(host) {
  const files = await downloadable(host);
  if (!files) return;
  const blob = new Blob([zipFiles(files)], { type: 'application/zip' });
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = 'kx-bowls-files.zip';
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  host.say(`Downloaded ${a.download}: ${files.map(([name]) => name).join(', ')}.`);
}

async function importWorldFile(host, file) {
  if (!file) return;
  if (!host.holding) {
    host.say(host.refused ? 'Import refused: the game runs in another tab of this browser; import there.'
      : 'Import works while the game runs in this tab.');
    return;
  }
  if (file.size > MAX_FILE) {
    host.say(`Import refused: ${file.name} is too large for a world file (${file.size} bytes).`);
    return;
  }
  const data = new Uint8Array(await file.arrayBuffer());
  const problem = worldFileProblem(data);
  if (problem) {
    host.say(`Import refused: ${file.name} is no world file: ${problem}.`);
    return;
  }
  const name = await host.importFile('kx-world.inf', data);
  host.say(`Imported ${file.name} as ${name} (${data.length} bytes).`);
}

// A zip of the player's files (as Download my files makes it) put back
// whole, once every entry has passed its checks; anything else changes
// nothing. Only while no game runs in this browser: a running game holds
// its settings and would save over them at its exit.
async function restoreFiles(host, file) {
  if (!file) return;
  const refused = (why) => host.say(`Restore refused: ${why}.`);
  if (host.holding || host.stack.length > 0) {
    refused('the game is running; leave it (ESC, then the space bar), then restore');
    return;
  }
  if (file.size > MAX_ZIP) {
    refused(`${file.name} is too large for your files (${file.size} bytes)`);
    return;
  }
  let files;
  try {
    files = await readPlayersZip(new Uint8Array(await file.arrayBuffer()));
  } catch (e) {
    refused(`${file.name}: ${e.message || e}`);
    return;
  }
  const put = () => host.restoreFiles(files).then(() => {
    host.say(`Restored ${files.map(([name]) => name).join(', ')} from ${file.name}: Play again starts with them.`);
  });
  if (!navigator.locks) return put();
  return navigator.locks.request('kx-bowls-game', { ifAvailable: true }, (lock) => {
    if (!lock) return refused('the game runs in another tab of this browser');
    return put();
  });
}

function showEnd(status, unsaved, refused, failure) {
  const end = document.getElementById('ended');
  if (!end) return;
  const text = document.getElementById('ended-text');
  let said = status === 0 ? 'The game has ended; your settings are kept in this browser.'
    : `The game stopped (status ${status}).`;
  if (unsaved) said = 'The game has ended, but this browser could not keep your files: use Download my files next time.';
  if (refused) said = 'The game runs in another tab of this browser: end it there, then Play again here.';
  if (failure instanceof LoadError) said = `The game could not be loaded: ${failure.message}.`;
  if (text) text.textContent = said;
  end.hidden = false;
  focusEnd();
}

// A module that has ended unwinds with an ExitStatus; when it ends inside a
// resumed wait that arrives here as a rejection nobody handles.
function quietExits(e) {
  if (e.reason && e.reason.name === 'ExitStatus') e.preventDefault();
}

// A trap that escapes a program's resumed wait without reaching onAbort is
// a crash all the same: the program ends with 134, as a crashed process
// does, and its parent goes on.
function crashEndsProgram(host, e) {
  if (!(e.reason instanceof WebAssembly.RuntimeError)) return;
  const rec = host.current();
  if (rec && rec.finish) {
    host.programError(rec.name, `stopped: ${e.reason && e.reason.message ? e.reason.message : e.reason}`);
    rec.finish(134);
  }
}

// A player's game runs in one tab of this site at a time, as one copy per
// game folder on Linux: two would overwrite each other's saves. Scripted
// runs (keys=...) are left to whoever drives them. A tab refused never
// loads the kept files and never writes them: no import, no fresh start.
async function oneTabAtATime(host, options) {
  const run = async () => {
    host.holding = true;
    try {
      return await host.start();
    } finally {
      host.holding = false;
    }
  };
  if (options.keys || !navigator.locks) return run();
  return navigator.locks.request('kx-bowls-game', { ifAvailable: true }, (lock) => {
    if (lock) return run();
    host.refused = true;
    host.store.readOnly = true;
    host.say(REFUSED);
    return { status: 1, unsaved: false };
  });
}

// The page's keys go to the host: what it passes on, the programs get.
export function listenForKeys(host) {
  document.addEventListener('keydown', (e) => host.keyDown(e));
  document.addEventListener('keyup', (e) => host.keyUp(e));
  window.addEventListener('blur', () => host.releaseAll());
}

export async function startPage() {
  window.addEventListener('unhandledrejection', quietExits);
  const options = readQuery(location.search);
  const host = new Host(options);
  window.kxHost = host;
  window.addEventListener('unhandledrejection', (e) => crashEndsProgram(host, e));
  let resolveDone;
  const done = new Promise((resolve) => { resolveDone = resolve; });
  window.kxAutomation = {
    done,
    snapshots: () => ({ ...host.snaps }),
    files: () => host.files(),
    soundLog: () => host.soundLog(),
    stats: () => host.frameStats(),
    handOffs: () => host.handOffs.slice(),
    text: () => host.screenText(),
    resetStats: () => { host.slow = []; host.stats = { frames: 0, busyMs: 0, worstMs: 0, presents: 0, presentMs: 0, rowsDrawn: 0 }; },
  };
  const canvas = document.getElementById('screen');
  if (host.video && canvas) {
    host.attachCanvas(canvas);
    try {
      const { KxAudio } = await import('./kxaudio.js');
      host.audio = new KxAudio();
    } catch (e) {
      console.warn('no sound:', e);
    }
  } else if (canvas) {
    canvas.hidden = true;
  }
  listenForKeys(host);
  document.addEventListener('pointerdown', () => host.startAudio());
  const download = document.getElementById('download');
  if (download) download.addEventListener('click', () => {
    downloadFiles(host).catch((e) => host.say(`Download failed: ${e.message || e}`));
  });
  const picker = document.getElementById('import');
  if (picker) picker.addEventListener('change', () => {
    importWorldFile(host, picker.files[0]).catch((e) => host.say(`Import failed: ${e.message || e}`));
    picker.value = '';
    controlsAfterUse(picker);
  });
  if (picker) picker.addEventListener('cancel', () => controlsAfterUse(picker));
  const restore = document.getElementById('restore');
  if (restore) restore.addEventListener('change', () => {
    restoreFiles(host, restore.files[0]).catch((e) => host.say(`Restore failed: ${e.message || e}`));
    restore.value = '';
    controlsAfterUse(restore);
  });
  if (restore) restore.addEventListener('cancel', () => controlsAfterUse(restore));
  // A page can go at any moment (closed, reloaded, a link followed): what
  // is kept is written as the game goes, and once more here.
  window.addEventListener('pagehide', () => host.keepNow());
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') host.keepNow();
    host.setHidden(document.visibilityState === 'hidden');
  });
  host.setHidden(document.visibilityState === 'hidden');
  const edition = document.getElementById('edition');
  if (options.program === 'kxlearn') document.title = 'K-X Lawn Bowls: Learning Edition';
  if (edition && options.program === 'kxlearn') {
    edition.textContent = 'Play edition';
    edition.href = '?program=kxbowls';
  }
  const again = document.getElementById('again');
  if (again) again.addEventListener('click', () => {
    const q = new URLSearchParams(location.search);
    q.delete('fresh');
    location.search = q.toString();
  });
  wireControls();
  wirePad(host);
  let status;
  let unsaved = false;
  let failure = null;
  try {
    ({ status, unsaved } = await oneTabAtATime(host, options));
  } catch (e) {
    host.say(String(e.message || e));
    console.error(e);
    status = 1;
    failure = e;
  }
  showEnd(status, unsaved, host.refused, failure);
  resolveDone(status);
  return status;
}
