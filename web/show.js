// The show in a worker of its own, where the browser has one that can draw (an
// OffscreenCanvas): the program runs here, draws the canvas the page handed over, mixes
// its sound for the audio worklet, and tells the page what it needs to know a few times
// a second. The page's own thread then only answers the visitor: whatever keeps it busy
// is neither seen nor heard. page.js runs the same hooks itself where there is no such
// worker.
'use strict';

importScripts('shared.js', 'xmasdemo.js');

const ScreenWidth = 320;
const ScreenHeight = 200;
const TickMillis = 1000 / 70;        // the show is stepped at its own retrace rate
const MaxRenderFrames = 16384;       // the most mixed in one go (as Browser.cpp takes)
const StatusMillis = 100;

let program = null;
let data = [];
let args = [];
let context = null;
let image = null;
const colours = new Uint32Array(256);
let run = null;
let upcoming = null;
let keys = [];
let holdFrame = null;
let frames = 0;
let dropped = 0;
let traced = 0;          // bytes of the trace sent to the page
let firstFrame = false;
let output = [];

// The sound: the worklet's port, the context's rate, what is queued ahead of it.
let soundTo = null;
let rate = 0;
let queuedSeconds = 0.2;
let rendered = 0;
let report = null;
let paused = false;
let stats = null;

// A 6-bit DAC value spread over 8 bits, so that 63 gives 255, as the window does.
function expand(value) {
  const v = value & 0x3f;
  return (v << 2) | (v >> 4);
}

// The frame as the machine has it: 64,000 colour indices, then the colour table.
function draw(pointer) {
  const frame = run.HEAPU8;
  const pixels = ScreenWidth * ScreenHeight;
  for (let i = 0; i < 256; i += 1) {
    const at = pointer + pixels + i * 3;
    colours[i] = (0xff000000 | (expand(frame[at + 2]) << 16) | (expand(frame[at + 1]) << 8) | expand(frame[at])) >>> 0;
  }
  const out = new Uint32Array(image.data.buffer);
  for (let i = 0; i < pixels; i += 1) out[i] = colours[frame[pointer + i]];
  context.putImageData(image, 0, 0);
  if (!firstFrame) {
    firstFrame = true;
    self.postMessage({ firstFrame: true });
  }
}

function clear() {
  if (context === null) return;
  context.fillStyle = '#000';
  context.fillRect(0, 0, ScreenWidth, ScreenHeight);
}

// The frames the worklet has played by now: its last report and, since, the time gone.
function playedNow() {
  if (report === null) return 0;
  const since = report.queued > 0 ? Math.max(0, Math.round(((performance.now() - report.at) * rate) / 1000)) : 0;
  return report.played + Math.min(since, rendered - report.played);
}

// Mixes what the worklet will need, its queue filled up to queuedSeconds, and sends it.
function mix() {
  if (soundTo === null || run === null || paused) return;
  const need = Math.min(Math.round(rate * queuedSeconds) - (rendered - playedNow()), MaxRenderFrames);
  if (need < 512) return;   // in blocks of some 10 ms or more
  const pointer = run._BrowserRenderAudio(need);
  const block = new Float32Array(run.HEAPF32.buffer.slice(pointer, pointer + need * 8));
  soundTo.postMessage({ sound: block }, [block.buffer]);
  rendered += need;
  stats.callbacks += 1;
  stats.frames += need;
}

const hooks = {
  nextFrame(pointer) {
    if (pointer) draw(pointer);
    mix();
    return new Promise((resolve) => {
      const now = performance.now();
      const due = (Math.floor(now / TickMillis) + 1) * TickMillis;
      setTimeout(() => resolve(performance.now()), Math.max(1, due - now));
    });
  },
  draw,
  openAudio() {
    if (soundTo === null) return 0;
    rendered = 0;
    report = null;
    mix();
    return rate | 0;
  },
  closeAudio() {
    if (soundTo !== null) soundTo.postMessage({ flush: true });
    soundTo = null;
  },
  nextKey() {
    return keys.length > 0 ? keys.shift() : -1;
  },
  retrace(count) {
    frames = count;
  },
  held(count) {
    sendStatus();
    self.postMessage({ held: count });
  },
  dropped(millis) {
    dropped += millis;
  },
};

// What the page mirrors: the retraces, the sound's figures and the trace's new lines.
function traceSince(instance) {
  try {
    const size = instance.FS.stat('/trace.txt').size;
    if (size <= traced) return '';
    const bytes = new Uint8Array(size - traced);
    const stream = instance.FS.open('/trace.txt', 'r');
    instance.FS.read(stream, bytes, 0, bytes.length, traced);
    instance.FS.close(stream);
    traced = size;
    return new TextDecoder().decode(bytes);
  } catch (error) {
    return '';
  }
}

function sendStatus() {
  if (run === null) return;
  self.postMessage({
    status: {
      frames,
      dropped,
      audio: { ...stats },
      lag: rate > 0 ? frames / 70 - playedNow() / rate : null,
    },
    trace: traceSince(run),
  });
}
setInterval(sendStatus, StatusMillis);

function note(line) {
  const text = line.replace(/\r$/, '');
  output.push(text);
  self.postMessage({ line: text });
}

function instantiate() {
  return makeProgram({
    program,
    data,
    hooks,
    note,
    warn: (line) => self.postMessage({ console: line }),
    failed: (what) => self.postMessage({ failed: what }),
    onExit(code) {
      const trace = run !== null ? traceSince(run) : '';
      sendStatus();
      run = null;
      keys = [];
      self.postMessage({ exit: code, trace });
      upcoming = instantiate();
      upcoming.catch(() => {});
    },
    onAbort(what) {
      run = null;
      self.postMessage({ failed: `the program stopped: ${what}` });
    },
  });
}

async function start(message) {
  soundTo = message.soundTo || null;
  if (soundTo !== null) {
    soundTo.onmessage = (event) => {
      report = takeSoundReport(event.data, stats);
      if (report.queued < rate * queuedSeconds * 0.5) mix();
    };
  }
  rate = message.rate || 0;
  queuedSeconds = message.queuedSeconds;
  stats = { kind: soundTo !== null ? 'worklet' : 'none', rate, callbacks: 0, frames: 0, played: 0, starved: 0, peak: 0, level: 0, queued: 0 };
  keys = [];
  output = [];
  frames = 0;
  dropped = 0;
  traced = 0;
  firstFrame = false;
  paused = false;
  clear();
  let instance;
  try {
    instance = await (upcoming || instantiate());
  } catch (error) {
    self.postMessage({ failed: String(error.message || error) });
    return;
  }
  upcoming = null;
  run = instance;
  self.postMessage({ running: true });
  if (holdFrame !== null) instance._BrowserHoldAt(holdFrame);
  instance.callMain(args);
}

letTheProgramEnd(self);

self.onmessage = (event) => {
  const message = event.data;
  if (message.canvas) {
    context = message.canvas.getContext('2d', { alpha: false });
    image = new ImageData(ScreenWidth, ScreenHeight);
    clear();
  }
  if (message.program) {
    program = message.program;
    data = message.data;
    args = message.args;
    upcoming = instantiate();
    upcoming.catch((error) => self.postMessage({ failed: String(error.message || error) }));
  }
  if (message.start) start(message);
  if (message.key !== undefined && run !== null) keys.push(message.key);
  if (message.pause !== undefined) {
    paused = message.pause;
    if (run !== null) run._BrowserPause(paused ? 1 : 0);
  }
  if (message.hold !== undefined) {
    holdFrame = message.hold;
    if (run !== null) {
      if (holdFrame === null) run._BrowserResume();
      else run._BrowserHoldAt(holdFrame);
    }
  }
  if (message.read !== undefined) {
    // What the canvas holds, for a test or a screenshot of the show.
    const pixels = context.getImageData(0, 0, ScreenWidth, ScreenHeight).data;
    self.postMessage({ read: message.read, pixels: pixels.buffer }, [pixels.buffer]);
  }
};
