// The page's sound mixer: the speaker's band-limited (polyBLEP) square wave,
// whose tones play one after another like the BASIC music queue, mixed with
// the FM chip. The speaker is the native mixer's, operation for operation
// (single-precision where that one is), so both editions give the same
// samples. Plain classes with no audio globals: the worklet runs them, and
// so can a test in Node.

import { SOUND, SPEAKER } from './kx-facts.js';

const kTicksPerSecond = SPEAKER.ticksPerSecond;
const kBeepHz = Math.fround(SPEAKER.beepHz);
const kBeepTicks = Math.fround(SPEAKER.beepTicks);
const kToneQueue = SPEAKER.toneQueue;
const kToneLevel = Math.fround(SPEAKER.toneLevel);
const kFullScale = Math.fround(32767);

// The event kinds of KxAudio.event(), the console's own.
export const kTone = SOUND.Tone;
export const kBeep = SOUND.Beep;
export const kFm = SOUND.Fm;

function polyBlep(t, dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

export class KxSpeaker {
  constructor(rate) {
    this.rate = rate;
    this.follow = Math.fround(1000 / rate);  // the gain's step towards its target
    this.nyquist = Math.fround(Math.fround(rate) / 2);
    this.queueHz = new Float32Array(kToneQueue);
    this.queueSamples = new Float64Array(kToneQueue);
    this.queued = 0;
    this.hz = 0;
    this.samples = 0;  // left of the tone playing
    this.phase = 0;
    this.gain = 0;  // follows the tone on and off over ~1 ms (no clicks)
  }

  // A zero duration silences the speaker; a full queue drops the tone.
  queueTone(hz, ticks) {
    ticks = Math.fround(ticks);
    if (!(ticks > 0)) {
      this.queued = 0;
      this.hz = 0;
      this.samples = 0;
      return;
    }
    if (this.queued >= kToneQueue) return;
    const seconds = ticks / kTicksPerSecond;
    this.queueHz[this.queued] = hz;
    this.queueSamples[this.queued] = Math.trunc(seconds * this.rate + 0.5);
    ++this.queued;
  }

  beep() {
    this.queueTone(kBeepHz, kBeepTicks);
  }

  nextTone() {
    if (this.queued === 0) {
      this.hz = 0;
      this.samples = 0;
      return;
    }
    this.hz = this.queueHz[0];
    this.samples = this.queueSamples[0];
    this.queueHz.copyWithin(0, 1, this.queued);
    this.queueSamples.copyWithin(0, 1, this.queued);
    --this.queued;
  }

  sample() {
    while (this.samples <= 0 && this.queued > 0) this.nextTone();
    const on = this.samples > 0 && this.hz >= 20 && this.hz < this.nyquist;
    const target = on ? kToneLevel : 0;
    this.gain = Math.fround(this.gain + Math.fround(Math.fround(target - this.gain) * this.follow));
    let v = 0;
    if (on) {
      const dt = this.hz / this.rate;
      let sq = this.phase < 0.5 ? 1.0 : -1.0;
      sq += polyBlep(this.phase, dt);
      sq -= polyBlep((this.phase + 0.5) % 1.0, dt);
      this.phase += dt;
      if (this.phase >= 1.0) this.phase -= 1.0;
      v = Math.fround(sq);
    }
    if (this.samples > 0) --this.samples;
    return Math.fround(v * this.gain);
  }

  // Nothing playing, queued or fading out: the mixer may skip the speaker.
  quiet() {
    return this.samples <= 0 && this.queued === 0 && this.gain < 1e-6;
  }

  idle() {
    return this.samples <= 0 && this.queued === 0;
  }
}

// The FM chip behind the emulator the page ships: OPL2 register writes in,
// samples at the mixer's rate out, on the native mixer's scale (a voice at
// full level peaks at 8191). The emulator runs at its own rate and is
// resampled linearly; the chip is not run at all while it is silent.
const kChipRate = 49700;  // the emulator's fixed rate
const kChipScale = 18 / 4 * 32768;  // its float output to the native scale
const kWaveSelect = 0x20;  // register 1: waveforms other than sine allowed

export class KxFmChip {
  // `Chip` is the emulator's constructor (OPL3 from the opl3 package).
  constructor(Chip, rate) {
    this.chip = new Chip();
    this.chip.outputChannelNumber = 1;  // mono: OPL2 mode feeds all outputs alike
    this.step = kChipRate / rate;
    this.regs = new Uint8Array(256);
    this.src = new Float32Array(Math.ceil(this.step * 1024) + 2);
    this.views = new Map();  // src's leading views, by length
    this.prev = 0;
    this.next = 0;
    this.frac = 1;  // position between prev and next; 1 takes a new sample
    this.silent = true;  // silent with no register written since
    this.written = false;
  }

  write(reg, value) {
    reg &= 0xff;
    value &= 0xff;
    const old = this.regs[reg];
    this.regs[reg] = value;
    this.written = true;
    this.silent = false;
    if (reg >= 0xe0 && reg <= 0xf5) {
      this.chip.write(0, reg, (this.regs[1] & kWaveSelect) ? value : 0);
      return;
    }
    this.chip.write(0, reg, value);
    // The emulator is an OPL3, which has no waveform enable: an OPL2 plays
    // sines until register 1 allows the others.
    if (reg === 1 && ((old ^ value) & kWaveSelect)) {
      for (let r = 0xe0; r <= 0xf5; ++r) this.chip.write(0, r, (value & kWaveSelect) ? this.regs[r] : 0);
    }
  }

  view(length) {
    let v = this.views.get(length);
    if (!v) {
      if (length > this.src.length) this.src = new Float32Array(length * 2);
      this.views.clear();
      v = this.src.subarray(0, length);
      this.views.set(length, v);
    }
    return v;
  }

  // Fills out[0..frames) with the chip's samples on the native scale, and
  // says whether any is not zero.
  render(out, frames) {
    if (this.silent) {
      out.fill(0, 0, frames);
      return false;
    }
    const need = Math.floor(this.frac + this.step * (frames - 1));
    const src = need > 0 ? this.view(need) : null;
    if (src) this.chip.read(src);
    let used = 0;
    let frac = this.frac;
    let prev = this.prev;
    let next = this.next;
    let sounding = false;
    for (let i = 0; i < frames; ++i) {
      while (frac >= 1) {
        prev = next;
        next = src[used++] * kChipScale;
        frac -= 1;
      }
      const v = prev + (next - prev) * frac;
      out[i] = v;
      if (v !== 0) sounding = true;
      frac += this.step;
    }
    this.frac = frac;
    this.prev = prev;
    this.next = next;
    this.silent = !this.written && !sounding && next === 0;
    this.written = false;
    return sounding;
  }
}

// The speaker and the chip, mixed into float samples of -1..1 that carry
// the native mixer's 16-bit values exactly.
export class KxMixer {
  constructor(rate, Chip) {
    this.speaker = new KxSpeaker(rate);
    this.fm = new KxFmChip(Chip, rate);
    this.fmBuf = new Float32Array(128);
  }

  apply(kind, hz, ticks, reg, value) {
    if (kind === kTone) this.speaker.queueTone(hz, ticks);
    else if (kind === kBeep) this.speaker.beep();
    else if (kind === kFm) this.fm.write(reg, value);
  }

  // Events as KxAudio posts them: five numbers each, one after another.
  applyAll(events) {
    for (let i = 0; i + 4 < events.length; i += 5) {
      this.apply(events[i], events[i + 1], events[i + 2], events[i + 3], events[i + 4]);
    }
  }

  render(out) {
    const frames = out.length;
    if (this.fmBuf.length < frames) this.fmBuf = new Float32Array(frames);
    const fm = this.fmBuf;
    const sounding = this.fm.render(fm, frames);
    const speaker = this.speaker;
    if (speaker.quiet()) {
      speaker.gain = 0;
      if (!sounding) {
        out.fill(0, 0, frames);
        return;
      }
      for (let i = 0; i < frames; ++i) out[i] = clamp16(Math.trunc(fm[i])) / 32768;
      return;
    }
    for (let i = 0; i < frames; ++i) {
      const v = Math.fround(Math.trunc(fm[i]) + Math.fround(speaker.sample() * kFullScale));
      out[i] = clamp16(Math.trunc(v)) / 32768;
    }
  }

  idle() {
    return this.speaker.idle();
  }
}

function clamp16(v) {
  return v > 32767 ? 32767 : v < -32768 ? -32768 : v;
}
