// The page's sound: the speaker against the native mixer's own samples, the
// speaker's tones, queue and silence, the FM chip as the worklet loads it,
// and KxAudio's hand-over of events before and after the sound starts.
//   node tests/web/audio_mixer_test.mjs BUILD/web
// The page's sound files come from the page tools/web/build.sh assembles
// (the console's facts are made by the native build). Exits non-zero with
// the reasons when a check fails.
import { existsSync, mkdtempSync, readFileSync, writeFileSync, copyFileSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const built = process.argv[2];
if (!built || !existsSync(path.join(built, 'kx-facts.js'))) {
  console.error(`audio_mixer: no page in ${built} (tools/web/build.sh makes it)`);
  process.exit(2);
}
// The files beside a package.json that makes them ES modules, wherever the
// build folder lies.
const page = mkdtempSync(path.join(tmpdir(), 'kx-audio-files-'));
process.on('exit', () => rmSync(page, { recursive: true, force: true }));
writeFileSync(path.join(page, 'package.json'), '{"type": "module"}\n');
for (const f of ['kx-audio-mixer.js', 'kxaudio.js', 'kx-facts.js', 'kx-opl.js', 'kx-opl-scope.js']) {
  copyFileSync(path.join(built, f), path.join(page, f));
}
const { KxMixer, KxSpeaker, kTone, kBeep, kFm } = await import(pathToFileURL(path.join(page, 'kx-audio-mixer.js')));

let failed = 0;
let passed = 0;
function check(ok, what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    console.log(`FAIL: ${what}`);
  }
}

// The chip as the worklet has it: the emulator's file copied in as
// vendor/opl3.js beside the page's loader, all run as ES modules (strict,
// no CommonJS), as a browser runs them.
async function loadChipAsThePageDoes() {
  const dir = mkdtempSync(path.join(tmpdir(), 'kx-audio-'));
  try {
    mkdirSync(path.join(dir, 'vendor'));
    writeFileSync(path.join(dir, 'package.json'), '{"type": "module"}\n');
    copyFileSync(path.join(built, 'vendor/opl3.js'), path.join(dir, 'vendor/opl3.js'));
    for (const f of ['kx-opl.js', 'kx-opl-scope.js']) copyFileSync(path.join(page, f), path.join(dir, f));
    const { OPL3 } = await import(pathToFileURL(path.join(dir, 'kx-opl.js')));
    check(globalThis.module === undefined && globalThis.require === undefined, 'the loader clears the globals it lent the emulator');
    return OPL3;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
const OPL3 = await loadChipAsThePageDoes();

const kBlock = 128;

// Renders `blocks` blocks as 16-bit values, calling step(b) before block b.
function run(mixer, blocks, step = () => {}) {
  const out = new Int16Array(blocks * kBlock);
  const block = new Float32Array(kBlock);
  for (let b = 0; b < blocks; ++b) {
    step(b);
    mixer.render(block);
    for (let i = 0; i < kBlock; ++i) out[b * kBlock + i] = Math.round(block[i] * 32768);
  }
  return out;
}

function fixture(name) {
  const b = readFileSync(path.join(here, 'fixtures', name));
  return new Int16Array(b.buffer, b.byteOffset, b.length / 2);
}

// --- The speaker, sample for sample as the native mixer plays it --------
// The run of audio_speaker_reference.cpp, which made the fixture.
const kSpeakerRun = [
  [0, kTone, 440, 1.0], [0, kTone, 1000, 0.5], [0, kTone, 0, 0.3], [0, kTone, 38, 1.0], [0, kTone, 10, 0.2],
  [150, kBeep, 0, 0], [200, kTone, 600, 0], [210, kTone, 3000, 0.4],
];
{
  const want = fixture('speaker-48000.s16');
  const mixer = new KxMixer(48000, OPL3);
  const got = run(mixer, want.length / kBlock, (b) => {
    for (const [at, kind, hz, ticks] of kSpeakerRun) if (at === b) mixer.apply(kind, hz, ticks, 0, 0);
  });
  let first = -1;
  for (let i = 0; i < want.length && first < 0; ++i) if (got[i] !== want[i]) first = i;
  check(first < 0, `the speaker matches the native mixer's samples (first difference at ${first}: ` +
    `${got[first]}, native ${want[first]})`);
}

// --- Tones, their queue and their silence, at the rates browsers use -----
const kLevel = Math.round(0.18 * 32767);

// Where the speaker is at least half on, as [first, last] sample, and the
// mean period between its rising edges there.
function measure(samples) {
  let first = -1;
  let last = -1;
  const rising = [];
  for (let i = 0; i < samples.length; ++i) {
    if (Math.abs(samples[i]) >= kLevel / 2) {
      if (first < 0) first = i;
      last = i;
    }
    if (i > 0 && samples[i - 1] < 0 && samples[i] >= 0) rising.push(i);
  }
  const period = rising.length > 1 ? (rising[rising.length - 1] - rising[0]) / (rising.length - 1) : 0;
  return { first, last, period };
}

function speakerOnly(rate, events, blocks) {
  const mixer = new KxMixer(rate, OPL3);
  for (const e of events) mixer.apply(e[0], e[1], e[2], 0, 0);
  return run(mixer, blocks);
}

for (const rate of [44100, 48000]) {
  for (const [hz, ticks] of [[440, 2], [38, 1], [1500, 0.5], [5000, 4]]) {
    const s = speakerOnly(rate, [[kTone, hz, ticks]], Math.ceil(rate * (ticks / 18.2 + 0.05) / kBlock));
    const m = measure(s);
    const length = Math.round(ticks / 18.2 * rate);
    check(Math.abs(m.period - rate / hz) < 0.05 * rate / hz,
      `${hz} Hz at ${rate}: a period of ${m.period.toFixed(2)} samples, want ${(rate / hz).toFixed(2)}`);
    // Half level is crossed within a millisecond of each end (the gain follower).
    check(m.first <= rate / 1000 && Math.abs(m.last - length) <= rate / 1000,
      `${hz} Hz for ${ticks} ticks at ${rate}: sounds over ${m.first}..${m.last}, want 0..${length}`);
  }
  {
    const m = measure(speakerOnly(rate, [[kBeep, 0, 0]], Math.ceil(rate * 0.3 / kBlock)));
    check(Math.abs(m.period - rate / 800) < 0.5 && Math.abs(m.last - rate / 4) <= rate / 1000,
      `a beep at ${rate}: period ${m.period.toFixed(2)}, ends at ${m.last}; want ${rate / 800} and ${rate / 4}`);
  }
}

{
  // Queued tones play one after another, a rest (0 Hz) keeps its time, and
  // a tone past the queue's eight is dropped.
  const rate = 48000;
  const tick = rate / 18.2;
  const s = speakerOnly(rate, [[kTone, 0, 1], [kTone, 500, 2], [kTone, 1000, 2]], Math.ceil(5.5 * tick / kBlock));
  const rest = measure(s.subarray(0, Math.round(tick)));
  const low = measure(s.subarray(Math.round(1.1 * tick), Math.round(2.9 * tick)));
  const high = measure(s.subarray(Math.round(3.1 * tick), Math.round(4.9 * tick)));
  check(rest.first < 0, 'a 0 Hz tone is a rest');
  check(Math.abs(low.period - 96) < 1 && Math.abs(high.period - 48) < 1,
    `queued tones in order: periods ${low.period.toFixed(2)} then ${high.period.toFixed(2)}, want 96 then 48`);
  check(measure(s.subarray(Math.round(5.1 * tick))).first < 0, 'the queue ends in silence');

  const ten = [];
  for (let i = 0; i < 10; ++i) ten.push([kTone, 700, 1]);
  const all = measure(speakerOnly(rate, ten, Math.ceil(11 * tick / kBlock)));
  check(Math.abs(all.last - 8 * Math.round(tick)) <= 48, `ten tones queued at once: eight play (sound ends at ${all.last}, want ${8 * Math.round(tick)})`);
}

{
  // A zero-duration tone silences the tone playing and those queued, and
  // without a click: it fades in about a millisecond.
  const rate = 48000;
  const mixer = new KxMixer(rate, OPL3);
  const s = run(mixer, 120, (b) => {
    if (b === 0) {
      mixer.apply(kTone, 440, 10, 0, 0);
      mixer.apply(kTone, 880, 10, 0, 0);
    }
    if (b === 20) mixer.apply(kTone, 440, 0, 0, 0);
  });
  const after = s.subarray(20 * kBlock + 96);  // two milliseconds on
  check(measure(after).first < 0 && Math.max(...after.map(Math.abs)) < 50, 'a zero-duration tone silences the speaker and its queue');
  let jump = 0;
  for (let i = 20 * kBlock; i < 20 * kBlock + 96; ++i) jump = Math.max(jump, Math.abs(s[i] - s[i - 1]));
  check(jump <= 2 * kLevel + 10, `the cut fades (a largest step of ${jump})`);
  check(mixer.idle(), 'a silenced speaker is idle');
}

{
  // A tone the speaker cannot play (too high for the rate) keeps its time silent.
  const s = speakerOnly(44100, [[kTone, 30000, 1], [kTone, 440, 1]], 40);
  const m = measure(s);
  check(Math.abs(m.first - 44100 / 18.2) < 50, `a tone above half the rate is a rest (sound starts at ${m.first})`);
}

// --- The FM chip ---------------------------------------------------------
// The ditch effect of the shipped KXBOWLS.INI, as the game writes it.
const kDitchEffect = [
  [1, 32], [176, 10], [32, 1], [35, 1], [64, 20], [67, 0], [96, 244], [99, 245],
  [128, 246], [131, 246], [224, 0], [227, 0], [192, 6], [160, 68], [176, 42],
];

function rmsWindows(s, size) {
  const out = [];
  for (let i = 0; i + size <= s.length; i += size) {
    let a = 0;
    for (let j = i; j < i + size; ++j) a += s[j] * s[j];
    out.push(Math.sqrt(a / size));
  }
  return out;
}

{
  // Another emulator than the native one, so not the same samples: the same
  // loudness over time, within 1.5 dB while it is clearly heard (its decay
  // is a little slower, under 1 dB by half a second).
  const want = fixture('fm-ditch-48000.s16');
  const mixer = new KxMixer(48000, OPL3);
  const got = run(mixer, want.length / kBlock, (b) => {
    if (b === 0) for (const [reg, value] of kDitchEffect) mixer.apply(kFm, 0, 0, reg, value);
  });
  const w = rmsWindows(want, 2400);
  const g = rmsWindows(got, 2400);
  const off = [];
  for (let i = 0; i < w.length; ++i) if (w[i] > 300 && Math.abs(20 * Math.log10(g[i] / w[i])) > 1.5) off.push(`${i * 50} ms: ${g[i].toFixed(0)} vs ${w[i].toFixed(0)}`);
  check(g[0] > 1000 && off.length === 0, `the ditch effect as loud as natively (${off.join(', ') || `first 50 ms ${g[0].toFixed(0)}`})`);
  let peak = 0;
  let nativePeak = 0;
  for (let i = 0; i < want.length; ++i) {
    peak = Math.max(peak, Math.abs(got[i]));
    nativePeak = Math.max(nativePeak, Math.abs(want[i]));
  }
  check(Math.abs(20 * Math.log10(peak / nativePeak)) < 0.5, `the ditch effect peaks at ${peak}, natively ${nativePeak}`);
  // Its pitch: the mean period between rising zero crossings, as natively.
  const period = (s) => {
    const r = [];
    for (let i = 1; i < s.length; ++i) if (s[i - 1] < 0 && s[i] >= 0) r.push(i);
    return (r[r.length - 1] - r[0]) / (r.length - 1);
  };
  check(Math.abs(period(got) / period(want) - 1) < 0.005,
    `the ditch effect's pitch: a period of ${period(got).toFixed(2)} samples, natively ${period(want).toFixed(2)}`);
}

{
  // An OPL2 plays sines until register 1 enables the other waveforms.
  const render = (writes) => {
    const mixer = new KxMixer(48000, OPL3);
    return run(mixer, 40, (b) => { if (b === 0) for (const [r, v] of writes) mixer.apply(kFm, 0, 0, r, v); });
  };
  const voice = kDitchEffect.filter(([r]) => r !== 1 && r !== 227);
  const sine = render([...voice, [227, 0]]);
  const halfSineOff = render([...voice, [227, 1]]);
  const halfSineOn = render([[1, 32], ...voice, [227, 1]]);
  const same = (a, b) => a.every((v, i) => v === b[i]);
  check(same(sine, halfSineOff), 'a waveform is ignored while register 1 does not enable it');
  check(!same(sine, halfSineOn), 'an enabled waveform changes the sound');
  // Enabled after the waveform was written: it takes effect then.
  const late = new KxMixer(48000, OPL3);
  const lateOut = run(late, 40, (b) => {
    if (b === 0) for (const [r, v] of [...voice, [227, 1], [1, 32]]) late.apply(kFm, 0, 0, r, v);
  });
  check(same(lateOut, halfSineOn), 'enabling the waveforms applies the one written before');
}

{
  // Every register of the chip, rhythm mode and all, takes a value and the
  // chip keeps rendering (a fault in the emulator's strict-mode run or in
  // the wrapper shows here).
  const mixer = new KxMixer(44100, OPL3);
  let seed = 12345;
  const rnd = () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24;
  let threw = '';
  let finite = true;
  let loud = 0;
  try {
    const out = run(mixer, 200, (b) => {
      if (b % 20 !== 0) return;
      for (let reg = 0x01; reg <= 0xf5; ++reg) mixer.apply(kFm, 0, 0, reg, rnd());
      mixer.apply(kFm, 0, 0, 0xbd, 0x3f);  // rhythm mode, all five keyed
    });
    for (const v of out) {
      if (!Number.isFinite(v)) finite = false;
      loud = Math.max(loud, Math.abs(v));
    }
  } catch (e) {
    threw = String(e && e.stack || e);
  }
  check(threw === '' && finite && loud > 0, `writes to every register render (${threw || `peak ${loud}`})`);
}

{
  // A chip whose sound has died is not run again until a register is
  // written (what keeps a game without FM sound cheap).
  const mixer = new KxMixer(48000, OPL3);
  let reads = 0;
  const read = mixer.fm.chip.read.bind(mixer.fm.chip);
  mixer.fm.chip.read = (out) => { ++reads; return read(out); };
  run(mixer, 10);
  check(reads === 0, `a chip never written is never run (${reads} runs)`);
  const effect = kDitchEffect.map(([r, v]) => (r === 96 || r === 99 ? [r, 255] : r === 128 || r === 131 ? [r, 15] : [r, v]));
  run(mixer, 400, (b) => { if (b === 0) for (const [r, v] of effect) mixer.apply(kFm, 0, 0, r, v); });
  const afterDecay = reads;
  run(mixer, 20);
  check(afterDecay > 0 && reads === afterDecay, `a chip gone silent is not run (${reads - afterDecay} runs after its sound died)`);
  const out = run(mixer, 20, (b) => { if (b === 0) for (const [r, v] of kDitchEffect) mixer.apply(kFm, 0, 0, r, v); });
  check(reads > afterDecay && out.some((v) => v !== 0), 'a write wakes it: the effect sounds again');
}

// --- KxAudio, the main thread's side ------------------------------------
// A stand-in Web Audio: the worklet's messages are collected, not played.
class FakePort {
  constructor() { this.messages = []; }
  postMessage(m) { this.messages.push(m.slice()); }
}
class FakeNode {
  constructor(context, name, options) {
    FakeNode.last = this;
    this.name = name;
    this.options = options;
    this.port = new FakePort();
  }
  connect(to) { this.to = to; }
}
class FakeContext {
  constructor() {
    FakeContext.made++;
    this.state = 'suspended';
    this.destination = {};
    this.resumes = 0;
    this.loads = [];
    this.audioWorklet = { addModule: (url) => new Promise((resolve) => this.loads.push({ url: String(url), resolve })) };
  }
  resume() { this.resumes++; return Promise.resolve(); }
  close() { return Promise.resolve(); }
}
FakeContext.made = 0;

const { KxAudio } = await import(pathToFileURL(path.join(page, 'kxaudio.js')));
const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
const events = (messages) => messages.flat();
const fmWrites = (flat) => {
  const w = new Map();
  for (let i = 0; i < flat.length; i += 5) if (flat[i] === kFm) w.set(flat[i + 3], flat[i + 4]);
  return w;
};

{
  // No Web Audio at all: start() and event() are harmless.
  const audio = new KxAudio();
  let threw = false;
  try {
    audio.start();
    audio.start();
    audio.event(kTone, 440, 1, 0, 0);
  } catch (e) {
    threw = true;
  }
  check(!threw, 'without Web Audio, start() and event() do not throw');
}

globalThis.AudioContext = FakeContext;
globalThis.AudioWorkletNode = FakeNode;
{
  const audio = new KxAudio();
  // Before the first key: an instrument is set up and keyed, a tone asked for.
  for (const [r, v] of kDitchEffect) audio.event(kFm, 0, 0, r, v);
  audio.event(kFm, 0, 0, 0xbd, 0xff);
  audio.event(kTone, 440, 5, 0, 0);
  check(FakeContext.made === 0, 'nothing audible before start()');

  audio.start();
  audio.start();
  const context = audio.context;
  check(FakeContext.made === 1 && context.loads.length === 1 && context.resumes >= 2, 'start() made one context and one load, and resumes it each time');
  check(context.loads[0].url.endsWith('/kx-audio-worklet.js'), `the worklet's address beside kxaudio.js (${context.loads[0].url})`);
  // While the worklet loads, a new tone and a key-on come.
  audio.event(kTone, 660, 2, 0, 0);
  audio.event(kFm, 0, 0, 0xb0, 42);
  context.loads[0].resolve();
  await tick();
  const node = FakeNode.last;
  check(node && node.to === context.destination && node.options.outputChannelCount[0] === 1, 'a mono worklet node wired to the speakers');
  // What the worklet gets first: the node's options, then its messages.
  const flat = node.options.processorOptions.events.concat(events(node.port.messages));
  const regs = fmWrites(flat.slice(0, kDitchEffect.length * 5 + 5));
  const keyedBefore = regs.get(0xb0) === 42 || (regs.get(0xbd) & 0x1f) !== 0;
  check(regs.get(0x60) === 244 && regs.get(0x80) === 246 && regs.get(0xa0) === 68 && regs.get(0xc0) === 6 && regs.get(0x01) === 32,
    'the registers written before the start reach the chip');
  check(!keyedBefore && regs.get(0xb0) === 10 && regs.get(0xbd) === 0xe0, 'their key-ons are not replayed (no stale note at the first key)');
  let tones = [];
  for (let i = 0; i < flat.length; i += 5) if (flat[i] === kTone) tones.push(flat[i + 1]);
  check(tones.length === 1 && tones[0] === 660, `a tone before start() is dropped, one while loading plays (${tones})`);
  check(fmWrites(flat).get(0xb0) === 42, 'a key-on written while the worklet loads plays after the replay');

  // Running: the events of one turn go in one message, in order.
  node.port.messages = [];
  audio.event(kBeep, 0, 0, 0, 0);
  audio.event(kFm, 0, 0, 0x43, 7);
  audio.event(kTone, 300, 1, 0, 0);
  check(node.port.messages.length === 0, 'events wait for the end of the turn');
  await tick();
  check(node.port.messages.length === 1 && node.port.messages[0].join() === [kBeep, 0, 0, 0, 0, kFm, 0, 0, 0x43, 7, kTone, 300, 1, 0, 0].join(),
    `one message per turn, in order (${JSON.stringify(node.port.messages)})`);
}

{
  // A load that fails leaves KxAudio silent: no throw, nothing posted, no retry.
  class FailingContext extends FakeContext {
    constructor() {
      super();
      this.audioWorklet = { addModule: () => Promise.reject(new Error('404')) };
    }
  }
  globalThis.AudioContext = FailingContext;
  const audio = new KxAudio();
  audio.start();
  await tick();
  let threw = false;
  try {
    audio.event(kTone, 440, 1, 0, 0);
    audio.start();
  } catch (e) {
    threw = true;
  }
  check(!threw && audio.failed && audio.context === null && audio.batch.length === 0, 'a worklet that does not load: silent, no throw, no retry');
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
