// The canvas's drawing, in a worker of its own: the page hands over the canvas once and
// then each new frame as the machine has it (320 x 200 colour indices, then the 6-bit
// colour table), and the browser shows what is drawn here without a repaint of the
// page on its main thread. page.js draws the same way where there is no such worker.
// The page's sound passes through here on its way to the audio worklet, in the same
// message as the frame.
'use strict';

let context = null;
let image = null;
let soundTo = null;
let spent = [];   // the audio worklet's port: the page's sound goes on to it
const colours = new Uint32Array(256);

// A 6-bit DAC value spread over 8 bits, so that 63 gives 255, as the window does.
function expand(value) {
  const v = value & 0x3f;
  return (v << 2) | (v >> 4);
}

function paint(frame) {
  const pixels = 320 * 200;
  for (let i = 0; i < 256; i += 1) {
    const at = pixels + i * 3;
    colours[i] = (0xff000000 | (expand(frame[at + 2]) << 16) | (expand(frame[at + 1]) << 8) | expand(frame[at])) >>> 0;
  }
  const out = new Uint32Array(image.data.buffer);
  for (let i = 0; i < pixels; i += 1) out[i] = colours[frame[i]];
  context.putImageData(image, 0, 0);
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.canvas) {
    context = message.canvas.getContext('2d', { alpha: false });
    image = new ImageData(message.canvas.width, message.canvas.height);
    context.fillStyle = '#000';
    context.fillRect(0, 0, message.canvas.width, message.canvas.height);
    return;
  }
  if (message.soundTo) soundTo = message.soundTo;
  if (message.sound && soundTo !== null) soundTo.postMessage({ sound: message.sound }, [message.sound.buffer]);
  if (context === null) return;
  if (message.frame) {
    paint(new Uint8Array(message.frame));
    // The buffers go back to the page to be filled again, a few at a time.
    spent.push(message.frame);
    if (spent.length >= 8) {
      self.postMessage({ spent }, spent);
      spent = [];
    }
  }
  if (message.clear) {
    context.fillStyle = '#000';
    context.fillRect(0, 0, context.canvas.width, context.canvas.height);
  }
  if (message.read !== undefined) {
    // What the canvas holds, for a test or a screenshot of the show.
    const { width, height } = context.canvas;
    const data = context.getImageData(0, 0, width, height).data;
    self.postMessage({ read: message.read, pixels: data.buffer }, [data.buffer]);
  }
};
