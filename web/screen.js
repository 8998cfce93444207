// The canvas's drawing, in a worker of its own: the page hands over the canvas once and
// then each new frame's pixels, and the browser shows what is drawn here without a
// repaint of the page on its main thread.
'use strict';

let context = null;

self.onmessage = (event) => {
  const message = event.data;
  if (message.canvas) {
    context = message.canvas.getContext('2d', { alpha: false });
    context.fillStyle = '#000';
    context.fillRect(0, 0, message.canvas.width, message.canvas.height);
    return;
  }
  if (context === null) return;
  if (message.pixels) {
    const { width, height } = context.canvas;
    context.putImageData(new ImageData(new Uint8ClampedArray(message.pixels), width, height), 0, 0);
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
