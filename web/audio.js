// The sound's last step, on the browser's audio thread: it plays the blocks of sound the
// page mixed (in the WebAssembly module, on its own thread) and sent here, at the volume
// asked, and says how far it got, so that the page keeps enough queued to play on
// through a stall of its own thread. Running dry it plays silence, and then waits until
// a whole queue has come again before it goes on, so that one gap does not become many.
'use strict';

class XmasdemoOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const settings = (options && options.processorOptions) || {};
    this.refill = settings.refillFrames || 0;   // queued frames to wait for after a gap
    this.blocks = [];     // Float32Arrays: a block's left channel, then its right
    this.offset = 0;      // frames of blocks[0] already played
    this.queued = 0;      // frames in blocks, less offset
    this.played = 0;      // frames played from the queue
    this.starved = 0;     // frames of silence played while sound was due
    this.waiting = true;  // for the first queue, or a queue again after a gap
    this.gain = 1;
    this.reportTo = null;
    this.peak = 0;        // the largest output level since the last report
    this.sinceReport = 0;
    const take = (event) => {
      const message = event.data;
      if (message.sound) {
        this.blocks.push(message.sound);
        this.queued += message.sound.length / 2;
      }
      // The page may send its sound by another way (through its drawing worker).
      if (message.from) {
        message.from.onmessage = take;
        this.reportTo = message.from;   // and it hears how far the sound got
      }
      if (typeof message.gain === 'number') this.gain = message.gain;
      if (message.flush) {
        this.blocks = [];
        this.offset = 0;
        this.queued = 0;
        this.waiting = true;
      }
    };
    this.port.onmessage = take;
  }

  process(inputs, outputs) {
    const output = outputs[0];
    const left = output[0];
    const right = output[1] || output[0];
    const frames = left.length;
    if (this.waiting && this.queued >= Math.max(this.refill, frames)) this.waiting = false;
    let written = 0;
    while (!this.waiting && written < frames && this.blocks.length > 0) {
      const block = this.blocks[0];
      const length = block.length / 2;
      const take = Math.min(frames - written, length - this.offset);
      for (let i = 0; i < take; i += 1) {
        const l = block[this.offset + i] * this.gain;
        const r = block[length + this.offset + i] * this.gain;
        left[written + i] = l;
        right[written + i] = r;
        const level = Math.max(Math.abs(l), Math.abs(r));
        if (level > this.peak) this.peak = level;
      }
      written += take;
      this.offset += take;
      this.queued -= take;
      this.played += take;
      if (this.offset === length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    if (written < frames) {
      left.fill(0, written);
      if (right !== left) right.fill(0, written);
      // Silence before the first block is no gap; after it, it is.
      if (this.played > 0) {
        this.starved += frames - written;
        this.waiting = true;
      }
    }
    this.sinceReport += frames;
    if (this.sinceReport >= 4096) {
      (this.reportTo || this.port).postMessage({
        played: this.played, starved: this.starved, queued: this.queued, peak: this.peak,
        frame: currentFrame + frames,
      });
      this.sinceReport = 0;
      this.peak = 0;
    }
    return true;
  }
}

registerProcessor('xmasdemo-output', XmasdemoOutput);
