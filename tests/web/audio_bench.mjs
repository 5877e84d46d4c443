// What the page's sound costs, in Node: milliseconds of CPU per second of
// audio rendered by the worklet's mixer (in blocks of 128, as a browser
// asks for them), and microseconds of main-thread time per event given to
// KxAudio. A benchmark, not a test: it prints figures and checks nothing.
//   node tests/web/audio_bench.mjs BUILD/web [seconds]
// (the page as tools/web/build.sh assembles it).
import { copyFileSync, existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const top = path.resolve(here, '../..');
const built = process.argv[2];
if (!built || !existsSync(path.join(built, 'kx-facts.js'))) {
  console.error(`audio_bench: no page in ${built} (tools/web/build.sh makes it)`);
  process.exit(2);
}
// The page's sound files beside a package.json that makes them ES modules,
// wherever the build folder lies.
const page = mkdtempSync(path.join(tmpdir(), 'kx-audio-bench-'));
process.on('exit', () => rmSync(page, { recursive: true, force: true }));
writeFileSync(path.join(page, 'package.json'), '{"type": "module"}\n');
for (const f of ['kx-audio-mixer.js', 'kxaudio.js', 'kx-facts.js']) copyFileSync(path.join(built, f), path.join(page, f));
const { KxMixer, kTone, kFm } = await import(pathToFileURL(path.join(page, 'kx-audio-mixer.js')));
const { KxAudio } = await import(pathToFileURL(path.join(page, 'kxaudio.js')));
// The emulator's file as the page ships it (Node runs it as CommonJS here;
// the page's loader gives the same constructor).
const OPL3 = createRequire(path.join(top, 'package.json'))('opl3/lib/opl3.js');

const seconds = Number(process.argv[3]) || 5;
const rate = 48000;

// A sustained voice on channel ch (an organ-like tone that holds).
function voice(mixer, ch, fnum) {
  const op = [0, 1, 2, 8, 9, 10, 16, 17, 18][ch];
  const w = (r, v) => mixer.apply(kFm, 0, 0, r, v);
  w(0x20 + op, 0x21); w(0x23 + op, 0x21);  // sustained, mult 1
  w(0x40 + op, 0x10); w(0x43 + op, 0x00);
  w(0x60 + op, 0xf2); w(0x63 + op, 0xf2);
  w(0x80 + op, 0x24); w(0x83 + op, 0x24);
  w(0xc0 + ch, 0x06);
  w(0xa0 + ch, fnum & 0xff); w(0xb0 + ch, 0x20 | 0x10 | (fnum >> 8));
}

function cost(name, setUp, keep = () => {}) {
  const mixer = new KxMixer(rate, OPL3);
  setUp(mixer);
  const out = new Float32Array(128);
  const blocks = Math.ceil(seconds * rate / 128);
  for (let b = 0; b < 200; ++b) mixer.render(out);  // warm up the JIT
  const t0 = process.cpuUsage();
  for (let b = 0; b < blocks; ++b) {
    keep(mixer, b);
    mixer.render(out);
  }
  const used = process.cpuUsage(t0);
  const ms = (used.user + used.system) / 1000 / seconds;
  console.log(`${name.padEnd(44)} ${ms.toFixed(2).padStart(7)} ms per second of audio`);
}

console.log(`the worklet's mixer at ${rate} Hz, ${seconds} s each (node ${process.version})`);
cost('nothing playing', () => {});
cost('speaker: a tone without end', () => {}, (m, b) => { if (b % 100 === 0) m.apply(kTone, 440, 20, 0, 0); });
cost('FM: one voice sounding', (m) => voice(m, 0, 0x244));
cost('FM: nine voices sounding', (m) => { for (let c = 0; c < 9; ++c) voice(m, c, 0x200 + 40 * c); });
cost('FM: the game\'s ditch effect, every 0.25 s', () => {}, (m, b) => {
  if (b % 94 !== 0) return;
  for (const [r, v] of [[1, 32], [176, 10], [32, 1], [35, 1], [64, 20], [67, 0], [96, 244], [99, 245],
    [128, 246], [131, 246], [224, 0], [227, 0], [192, 6], [160, 68], [176, 42]]) m.apply(kFm, 0, 0, r, v);
});

// The main thread: KxAudio running, on a stand-in worklet node.
{
  globalThis.AudioContext = class {
    constructor() { this.state = 'running'; this.destination = {}; this.audioWorklet = { addModule: () => Promise.resolve() }; }
    resume() { return Promise.resolve(); }
  };
  globalThis.AudioWorkletNode = class {
    constructor() { this.port = { postMessage: (m) => structuredClone(m) }; }
    connect() {}
  };
  const audio = new KxAudio();
  audio.start();
  await new Promise((resolve) => setTimeout(resolve, 0));
  const frames = 2000;
  const perFrame = 15;  // an FM effect's writes: the most a frame of the game makes
  const t0 = process.hrtime.bigint();
  for (let f = 0; f < frames; ++f) {
    for (let i = 0; i < perFrame; ++i) audio.event(kFm, 0, 0, 0xa0 + (i % 9), i);
    await null;  // the turn ends: the batch is posted
  }
  const us = Number(process.hrtime.bigint() - t0) / 1000 / frames;
  console.log(`main thread: ${perFrame} events and their post ${us.toFixed(1).padStart(6)} us per frame`);
}
