// The page's sound on the main thread: takes the programs' sound events and
// posts them, a batch per turn of the event loop, to the mixer on the audio
// thread (kx-audio-worklet.js). Browsers allow sound only after a gesture,
// so nothing is made until start(); until then tones and beeps are dropped,
// but the FM chip's registers are kept and replayed when it starts, so an
// instrument set before the first key still sounds.

import { SOUND } from './kx-facts.js';

const kFm = SOUND.Fm;
const kEventSize = 5;
const kMaxPending = 4096;  // events held while the worklet loads

// A register's value as replayed at the start, with its key-on bits clear:
// a note keyed before the sound started has ended, or would restart late.
function replayed(reg, value) {
  if (reg >= 0xb0 && reg <= 0xb8) return value & 0xdf;  // a voice's key-on
  if (reg === 0xbd) return value & 0xe0;  // the five rhythm voices' key-ons
  return value;
}

export class KxAudio {
  constructor() {
    this.context = null;
    this.node = null;
    this.failed = false;
    this.regs = new Int16Array(256).fill(-1);  // last value of each, -1 unwritten
    this.batch = [];
    this.flushing = false;
    this.flush = () => this.post();
    this.paused = false;
  }

  // From a key or pointer handler. Never throws: without Web Audio, or if
  // the worklet cannot load, the page stays silent.
  start() {
    if (this.failed) return;
    try {
      if (this.context) {
        if (this.context.state === 'suspended' && !this.paused) this.context.resume().catch(() => {});
        return;
      }
      const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
      if (!Context || typeof AudioWorkletNode === 'undefined') {
        this.failed = true;
        return;
      }
      this.context = newContext(Context);
      if (!this.context.audioWorklet) throw new Error('no audio worklet');
      if (!this.paused) this.context.resume().catch(() => {});
      this.replayRegisters();
      const url = new URL('./kx-audio-worklet.js', import.meta.url);
      this.context.audioWorklet.addModule(url).then(() => this.connect(), () => this.fail());
    } catch (e) {
      this.fail();
    }
  }

  connect() {
    try {
      const held = this.batch;
      this.batch = [];
      this.node = new AudioWorkletNode(this.context, 'kx-audio', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [1],
        processorOptions: { events: held },
      });
      this.node.connect(this.context.destination);
    } catch (e) {
      this.fail();
    }
  }

  // The chip's registers as written so far go first to the worklet.
  replayRegisters() {
    for (let reg = 0; reg < 256; ++reg) {
      if (this.regs[reg] >= 0) this.batch.push(kFm, 0, 0, reg, replayed(reg, this.regs[reg]));
    }
  }

  fail() {
    this.failed = true;
    this.node = null;
    this.batch = [];
    try {
      if (this.context) this.context.close().catch(() => {});
    } catch (e) {
      // closed already: nothing more to free
    }
    this.context = null;
  }

  // A hidden page is silent: the sound stops where it is and goes on when
  // the page is shown again.
  pause(hidden) {
    this.paused = hidden;
    if (!this.context) return;
    const change = hidden ? this.context.suspend() : this.context.resume();
    change.catch(() => {});
  }

  // kind 1: a tone of `hz` for `ticks` of 1/18.2 s; 2: a beep; 3: `value`
  // into FM register `reg`.
  event(kind, hz, ticks, reg, value) {
    if (kind === kFm) this.regs[reg & 0xff] = value & 0xff;
    if (!this.context) return;
    if (!this.node) {  // loading: the events wait for the worklet
      if (this.batch.length < kMaxPending * kEventSize) this.batch.push(kind, hz, ticks, reg, value);
      return;
    }
    this.batch.push(kind, hz, ticks, reg, value);
    if (!this.flushing) {
      this.flushing = true;
      queueMicrotask(this.flush);
    }
  }

  post() {
    this.flushing = false;
    if (!this.node || this.batch.length === 0) return;
    const events = this.batch;
    this.batch = [];
    try {
      this.node.port.postMessage(events);
    } catch (e) {
      this.fail();
    }
  }
}

// The native build asks for 48 kHz too; a browser that will not have it
// gives its own rate, which the mixer follows.
function newContext(Context) {
  try {
    return new Context({ sampleRate: 48000, latencyHint: 'interactive' });
  } catch (e) {
    return new Context();
  }
}
