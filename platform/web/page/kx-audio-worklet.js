// The page's sound, on the audio thread: KxAudio (kxaudio.js) posts the
// programs' sound events here in batches of five numbers each, and the
// mixer renders them (kx-audio-mixer.js). The events held while the worklet
// loaded come with the node's options, so the first block has them.
import { KxMixer } from './kx-audio-mixer.js';
import { OPL3 } from './kx-opl.js';

class KxAudioProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.mixer = new KxMixer(sampleRate, OPL3);
    const held = options && options.processorOptions && options.processorOptions.events;
    if (held) this.mixer.applyAll(held);
    this.port.onmessage = (e) => this.mixer.applyAll(e.data);
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (out) this.mixer.render(out);
    return true;
  }
}

registerProcessor('kx-audio', KxAudioProcessor);
