// The page around the show. It loads the program and the data behind a first screen
// (the title card, a play button), waits for a first click, tap or key (browsers start
// sound only on one, and that one starts the page, not a key for the show), then runs
// the show into the canvas, its sound through an audio worklet, with controls over the
// page, and says in plain words when it has ended or could not run. The back end's
// half of the bargain is platform/backends/Browser.cpp, which calls the hooks in
// Module.xmas. window.xmasdemo is there for tests and the curious: trace(), exitCode,
// seed and a few figures.
'use strict';

(() => {
  const ScreenWidth = 320;
  const ScreenHeight = 200;
  // Shown at 4:3 as a VGA monitor did: 320 x 200 as 320 x 240.
  const ShownWidth = 320;
  const ShownHeight = 240;
  const DataFiles = ['INTRO.DAT', 'BRIMWEL.DAT'];
  // What the build made: each data file's size and SHA-256, and the project's address.
  const Site = { data: {}, project: '' };   // the build fills this line in
  // Sound queued ahead of the worklet: the page's thread may stall this long, less a
  // frame, without a gap; the sound comes this much after its picture.
  const QueuedSeconds = 0.22;
  const MaxRenderFrames = 16384;    // the most mixed in one go (as Browser.cpp takes)
  const TickMillis = 1000 / 70;     // the show is stepped at its own retrace rate
  const ScriptFrames = 2048;        // without a worklet: the older callback's block
  const ControlsShownFor = 3000;    // ms of stillness before the controls go
  const MaxQueuedKeys = 64;
  const KeySpace = 32;

  const canvas = document.getElementById('screen');
  const poster = document.getElementById('poster');
  const notice = document.getElementById('notice');
  const title = document.getElementById('title');
  const what = document.getElementById('what');
  const play = document.getElementById('play');
  const hint = document.getElementById('hint');
  const detail = document.getElementById('detail');
  const again = document.getElementById('again');
  const sharing = document.getElementById('sharing');
  const share = document.getElementById('share');
  const controls = document.getElementById('controls');
  const fullButton = document.getElementById('full');
  const pauseButton = document.getElementById('pause');
  const pauseShape = document.getElementById('pauseShape');
  const muteButton = document.getElementById('mute');
  const muteShape = document.getElementById('muteShape');
  const volume = document.getElementById('volume');
  const project = document.getElementById('project');
  const turn = document.getElementById('turn');
  const PauseShape = pauseShape.getAttribute('d');
  const PlayShape = 'M6 4l14 8-14 8z';
  const SoundShape = muteShape.getAttribute('d');
  const MutedShape = 'M3 9h4l5-5v16l-5-5H3zm11.6-.2 1.4-1.4 2.6 2.6 2.6-2.6 1.4 1.4-2.6 2.6 2.6 2.6-1.4 1.4-2.6-2.6-2.6 2.6-1.4-1.4 2.6-2.6z';

  // ?seed=N&keys=LIST: the same as the program's --seed and --keys. Without a seed the
  // page draws one, as the program would from the time of day, so that the end can
  // give a link to the same show.
  const query = new URLSearchParams(location.search);
  const seed = query.has('seed') ? query.get('seed') : String(randomSeed());
  const args = ['--data', '/data', '--trace', '/trace.txt', '--seed', seed];
  if (query.has('keys')) args.push('--keys', query.get('keys'));

  function randomSeed() {
    // A day's hundredths of a second, as the DOS clock gives them.
    const values = new Uint32Array(1);
    if (window.crypto && crypto.getRandomValues) crypto.getRandomValues(values);
    else values[0] = Math.floor(Math.random() * 0x100000000);
    return values[0] % 8640000;
  }

  let program = null;   // the compiled WebAssembly module, instantiated afresh for each run
  const data = new Map();
  const badData = new Map();   // file name: what is wrong with it
  let run = null;       // this run's instance
  let upcoming = null;  // the next run's, made ahead
  let audio = null;
  let worklet = null;   // the AudioWorkletNode, or the older ScriptProcessorNode
  let workletReady = null;
  let keys = [];        // key * 65536 + modifiers, as SDL names them
  let output = [];
  let finalTrace = '';
  let holdFrame = null;
  // Where the browser can, the show runs in a worker of its own (show.js) that draws
  // the canvas: remote is that worker, and this page keeps a mirror of what it says.
  let remote = null;
  let remoteTrace = '';
  let remoteLag = null;
  let context2d = null; // else the page runs the show and draws
  let reads = 0;
  const pendingReads = new Map();
  let paused = false;
  let muted = false;
  let level = 1;        // the volume control's, 0 to 1
  let controlsTimer = null;

  // The sound's bookkeeping: frames mixed and sent, and the worklet's last word.
  let rendered = 0;
  let report = null;

  const xmasdemo = {
    // null while the show runs (and before), then its exit code.
    exitCode: null,
    // loading, ready, starting, running, ended, failed
    state: 'loading',
    // The seed of this page's runs (the address's or one drawn).
    seed: Number(seed),
    paused: false,
    // Retraces ended in this run, and the real time (ms) the show's clock let go by
    // (a hidden tab, a long stall) instead of catching up with it.
    frames: 0,
    dropped: 0,
    // Milliseconds from navigation: the page ready for its first click, the click,
    // the program instantiated and started, the first frame of the show drawn.
    readyAt: null,
    startedAt: null,
    runningAt: null,
    firstFrameAt: null,
    // The sound: the context's rate, frames mixed, the worklet's frames played and of
    // silence where sound was due, its loudest output since the last report and
    // overall, the queue it reported; kind: worklet, script or none.
    audio: { kind: 'none', rate: 0, callbacks: 0, frames: 0, played: 0, starved: 0, peak: 0, level: 0, queued: 0 },
    audioState() {
      return audio === null ? 'none' : audio.state;
    },
    // What the show wrote (its failure lines) and the host's own complaints.
    output: [],
    // The trace so far, in the program's --trace format.
    trace() {
      if (remote !== null) return xmasdemo.state === 'running' ? remoteTrace : finalTrace;
      if (run === null) return finalTrace;
      return readTrace(run);
    },
    // The canvas's pixels, 320 x 200 RGBA (a promise).
    pixels,
    // Stops the show's clock once retrace frame has begun and is drawn (then held is
    // that frame), until resume().
    held: null,
    holdAt(frame) {
      holdFrame = frame;
      if (remote !== null) remote.postMessage({ hold: frame });
      else if (run !== null) run._BrowserHoldAt(frame);
    },
    resume() {
      holdFrame = null;
      xmasdemo.held = null;
      if (remote !== null) remote.postMessage({ hold: null });
      else if (run !== null) run._BrowserResume();
    },
    setPaused,
    setMuted,
    // The show's time less the sound's played (seconds): it stays the same while the
    // two keep in step (it starts at what was queued before the first sound).
    lag() {
      if (remote !== null) return remoteLag;
      if (audio === null || run === null) return null;
      return xmasdemo.frames / 70 - playedNow() / audio.sampleRate;
    },
  };
  window.xmasdemo = xmasdemo;

  // The notice over the page: a heading, a line or two, and which buttons show.
  function say({ heading, line = '', code = null, playButton = false, again: watchAgain = false, link = false }) {
    title.textContent = heading;
    what.hidden = !playButton;
    play.hidden = !playButton;
    hint.hidden = !playButton;
    detail.textContent = line;
    if (code !== null) {
      detail.append(' ');
      const command = document.createElement('code');
      command.textContent = code;
      detail.append(command);
    }
    detail.hidden = line === '' && code === null;
    again.hidden = !watchAgain;
    sharing.hidden = !link;
    notice.hidden = false;
    showControls(false);
  }

  function readTrace(instance) {
    try {
      return instance.FS.readFile('/trace.txt', { encoding: 'utf8' });
    } catch (error) {
      return '';
    }
  }

  // Sharp pixels: a whole multiple of 320 x 240 device pixels when the page has room
  // for one, else the largest 4:3 size that fits. Centred on black by the stage.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = document.documentElement.clientWidth * ratio;
    const height = document.documentElement.clientHeight * ratio;
    const scale = Math.floor(Math.min(width / ShownWidth, height / ShownHeight));
    let shownWidth;
    let shownHeight;
    if (scale >= 1) {
      shownWidth = ShownWidth * scale;
      shownHeight = ShownHeight * scale;
    } else {
      shownWidth = Math.min(width, (height * 4) / 3);
      shownHeight = (shownWidth * 3) / 4;
    }
    for (const element of [canvas, poster]) {
      element.style.width = `${shownWidth / ratio}px`;
      element.style.height = `${shownHeight / ratio}px`;
    }
    // A phone held upright shows the picture small: it suggests turning it.
    const upright = height > width && window.matchMedia('(pointer: coarse)').matches;
    turn.hidden = !upright || xmasdemo.state !== 'running';
  }

  // The show runs in a worker where the browser can hand the canvas over to one (the
  // page's own thread then has neither the show nor a repaint to do), else here.
  function setUpWorker() {
    if (typeof canvas.transferControlToOffscreen === 'function' && typeof Worker === 'function' &&
        location.protocol !== 'file:') {
      try {
        remote = new Worker('show.js');
        const offscreen = canvas.transferControlToOffscreen();
        remote.onmessage = (event) => fromWorker(event.data);
        remote.onerror = (event) => {
          event.preventDefault();
          failed(`the show's worker: ${event.message}`);
        };
        remote.postMessage({ canvas: offscreen }, [offscreen]);
        return;
      } catch (error) {
        if (remote !== null) remote.terminate();
        remote = null;
      }
    }
    context2d = canvas.getContext('2d', { alpha: false });
  }

  // What the show's worker says.
  function fromWorker(message) {
    if (message.status) {
      xmasdemo.frames = message.status.frames;
      xmasdemo.dropped = message.status.dropped;
      xmasdemo.audio = message.status.audio;
      remoteLag = message.status.lag;
    }
    if (message.trace && message.exit === undefined) remoteTrace += message.trace;
    if (message.held !== undefined) xmasdemo.held = message.held;
    if (message.firstFrame && xmasdemo.firstFrameAt === null) xmasdemo.firstFrameAt = performance.now();
    if (message.running) {
      xmasdemo.state = 'running';
      xmasdemo.runningAt = performance.now();
    }
    if (message.line !== undefined) note(message.line);
    if (message.console !== undefined) console.warn(message.console);
    if (message.exit !== undefined) {
      remoteTrace += message.trace;
      ended(message.exit);
    }
    if (message.failed !== undefined) failed(message.failed);
    if (message.read !== undefined) {
      const done = pendingReads.get(message.read);
      pendingReads.delete(message.read);
      if (done) done(new Uint8Array(message.pixels));
    }
  }

  function clearScreen() {
    if (context2d === null) return;   // the worker clears its canvas at each start
    context2d.fillStyle = '#000';
    context2d.fillRect(0, 0, ScreenWidth, ScreenHeight);
  }

  // A 6-bit DAC value spread over 8 bits, so that 63 gives 255 (as screen.js does).
  function expand(value) {
    const v = value & 0x3f;
    return (v << 2) | (v >> 4);
  }

  // The frame: the screen's 64,000 colour indices, then the 768 bytes of the colour table.
  function draw(pointer) {
    const pixels = ScreenWidth * ScreenHeight;
    {
      const frame = run.HEAPU8.subarray(pointer, pointer + pixels + 768);
      const colours = new Uint32Array(256);
      for (let i = 0; i < 256; i += 1) {
        const at = pixels + i * 3;
        colours[i] = (0xff000000 | (expand(frame[at + 2]) << 16) | (expand(frame[at + 1]) << 8) | expand(frame[at])) >>> 0;
      }
      const image = context2d.createImageData(ScreenWidth, ScreenHeight);
      const out = new Uint32Array(image.data.buffer);
      for (let i = 0; i < pixels; i += 1) out[i] = colours[frame[i]];
      context2d.putImageData(image, 0, 0);
    }
    if (xmasdemo.firstFrameAt === null) xmasdemo.firstFrameAt = performance.now();
  }

  function pixels() {
    if (remote === null) {
      const bytes = context2d.getImageData(0, 0, ScreenWidth, ScreenHeight).data;
      return Promise.resolve(new Uint8Array(bytes.buffer));
    }
    reads += 1;
    const id = reads;
    return new Promise((resolve) => {
      pendingReads.set(id, resolve);
      remote.postMessage({ read: id });
    });
  }

  // The sound. The worklet plays what is sent to it; this keeps QueuedSeconds of it
  // queued, mixing more at each tick and whenever the worklet reports it runs low.
  function gain() {
    return muted ? 0 : level * level;
  }

  function openAudio() {
    if (audio === null) return 0;
    const stats = xmasdemo.audio;
    const rate = audio.sampleRate;
    rendered = 0;
    report = null;
    if (workletReady === true) {
      try {
        worklet = new AudioWorkletNode(audio, 'xmasdemo-output', {
          numberOfInputs: 0,
          numberOfOutputs: 1,
          outputChannelCount: [2],
          processorOptions: { refillFrames: Math.round(rate * QueuedSeconds * 0.75) },
        });
        worklet.port.onmessage = (event) => {
          report = takeSoundReport(event.data, stats);
          // Ticks fill the queue; a report fills it only when it runs low without
          // them (a slow or stalled page).
          if (report.queued < rate * QueuedSeconds * 0.5) sendSound(mixAudio());
        };
        worklet.port.postMessage({ gain: gain() });
        worklet.connect(audio.destination);
        stats.kind = 'worklet';
      } catch (error) {
        console.warn('xmasdemo: no audio worklet:', error);
        worklet = null;
      }
    }
    if (worklet === null) {
      // A browser without worklets (or a page not served securely) pulls the sound
      // from a callback on this thread, as browsers did before.
      try {
        worklet = audio.createScriptProcessor(ScriptFrames, 0, 2);
      } catch (error) {
        console.warn('xmasdemo: no audio:', error);
        return 0;
      }
      const instance = run;
      worklet.onaudioprocess = (event) => {
        const out = event.outputBuffer;
        const frames = out.length;
        const pointer = instance._BrowserRenderAudio(frames);
        const left = new Float32Array(instance.HEAPF32.buffer, pointer, frames);
        const right = new Float32Array(instance.HEAPF32.buffer, pointer + frames * 4, frames);
        const g = gain();
        const l = out.getChannelData(0);
        const r = out.getChannelData(1);
        for (let i = 0; i < frames; i += 1) {
          l[i] = left[i] * g;
          r[i] = right[i] * g;
          const loud = Math.max(Math.abs(l[i]), Math.abs(r[i]));
          if (loud > stats.peak) stats.peak = loud;
        }
        stats.callbacks += 1;
        stats.frames += frames;
        stats.played += frames;
      };
      worklet.connect(audio.destination);
      stats.kind = 'script';
    }
    stats.rate = rate;
    if (stats.kind === 'worklet') sendSound(mixAudio());
    return rate | 0;
  }

  // The frames the worklet has played by now: its last report and, since, the
  // context's clock, at most what it had queued.
  function playedNow() {
    if (report === null) return 0;
    const since = report.queued > 0 ? Math.max(0, Math.round(audio.currentTime * audio.sampleRate) - report.frame) : 0;
    return report.played + Math.min(since, rendered - report.played);
  }

  // Mixes what the worklet will need, its queue filled up to QueuedSeconds, as one
  // block (left channel, then right), or null when it has enough.
  function mixAudio() {
    if (worklet === null || xmasdemo.audio.kind !== 'worklet' || run === null || paused) return null;
    const rate = audio.sampleRate;
    const need = Math.min(Math.round(rate * QueuedSeconds) - (rendered - playedNow()), MaxRenderFrames);
    // In blocks of some 10 ms or more: fewer, larger messages.
    if (need < 512) return null;
    const pointer = run._BrowserRenderAudio(need);
    const block = new Float32Array(run.HEAPF32.buffer.slice(pointer, pointer + need * 8));
    rendered += need;
    const stats = xmasdemo.audio;
    stats.callbacks += 1;
    stats.frames += need;
    return block;
  }

  function sendSound(block) {
    if (block !== null) worklet.port.postMessage({ sound: block }, [block.buffer]);
  }

  // The worklet for the show's worker, which sends it the sound itself through a
  // channel of their own; the worker's, or null without sound.
  function workletForWorker() {
    if (audio === null || workletReady !== true) return null;
    try {
      worklet = new AudioWorkletNode(audio, 'xmasdemo-output', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [2],
        processorOptions: { refillFrames: Math.round(audio.sampleRate * QueuedSeconds * 0.75) },
      });
    } catch (error) {
      console.warn('xmasdemo: no audio worklet:', error);
      worklet = null;
      return null;
    }
    worklet.port.postMessage({ gain: gain() });
    worklet.connect(audio.destination);
    const channel = new MessageChannel();
    worklet.port.postMessage({ from: channel.port1 }, [channel.port1]);
    return channel.port2;
  }

  function closeAudio() {
    if (worklet === null) return;
    if (remote !== null) {
      worklet.disconnect();
      worklet = null;
      return;
    }
    if (xmasdemo.audio.kind === 'worklet') {
      worklet.port.onmessage = null;
      worklet.port.postMessage({ flush: true });
    } else {
      worklet.onaudioprocess = null;
    }
    worklet.disconnect();
    worklet = null;
  }

  function setMuted(on) {
    muted = Boolean(on);
    muteButton.setAttribute('aria-label', muted ? 'sound on' : 'mute');
    muteButton.setAttribute('aria-pressed', String(muted));
    muteShape.setAttribute('d', muted || level === 0 ? MutedShape : SoundShape);
    if (worklet !== null && worklet.port) worklet.port.postMessage({ gain: gain() });
  }

  function setLevel(value) {
    level = Math.min(1, Math.max(0, value));
    setMuted(level === 0 ? true : (muted && level > 0 ? false : muted));
  }

  function pauseShow(on) {
    if (remote !== null) remote.postMessage({ pause: on });
    else if (run !== null) run._BrowserPause(on ? 1 : 0);
  }

  // The viewer's pause: the show's clock and its sound stop together, as the window's.
  function setPaused(on) {
    if (xmasdemo.state !== 'running' || (run === null && remote === null)) return;
    paused = Boolean(on);
    xmasdemo.paused = paused;
    pauseShow(paused);
    if (audio !== null) {
      if (paused) audio.suspend();
      else if (!document.hidden) audio.resume();
    }
    pauseButton.setAttribute('aria-label', paused ? 'go on' : 'pause');
    pauseButton.setAttribute('aria-pressed', String(paused));
    pauseShape.setAttribute('d', paused ? PlayShape : PauseShape);
    showControls(true);
  }

  // What Browser.cpp calls.
  const hooks = {
    // The show's loop waits here between retraces: a timer on the 70 Hz grid wakes it,
    // as in the worker (show.js), after the frame is drawn and the sound mixed.
    nextFrame(pointer) {
      if (pointer) draw(pointer);
      sendSound(mixAudio());
      return new Promise((resolve) => {
        const now = performance.now();
        const due = (Math.floor(now / TickMillis) + 1) * TickMillis;
        setTimeout(() => resolve(performance.now()), Math.max(1, due - now));
      });
    },
    draw,
    openAudio,
    closeAudio,
    nextKey() {
      return keys.length > 0 ? keys.shift() : -1;
    },
    retrace(count) {
      xmasdemo.frames = count;
    },
    held(count) {
      xmasdemo.held = count;
    },
    dropped(millis) {
      xmasdemo.dropped += millis;
    },
  };

  // Commas stay as they are in the address: a list of keys reads as one.
  function sameShowAddress() {
    let search = `?seed=${encodeURIComponent(seed)}`;
    if (query.has('keys')) search += `&keys=${encodeURIComponent(query.get('keys')).replace(/%2C/gi, ',')}`;
    return `${location.origin}${location.pathname}${search}`;
  }

  function ended(code) {
    if (run !== null) finalTrace = readTrace(run);
    if (remote !== null) finalTrace = remoteTrace;
    closeAudio();
    run = null;
    keys = [];
    paused = false;
    xmasdemo.paused = false;
    xmasdemo.exitCode = code;
    xmasdemo.state = 'ended';
    console.info(`xmasdemo: exit code ${code}`);
    if (remote === null) {
      upcoming = instantiate();
      upcoming.catch(() => {});
    }
    controls.hidden = true;
    turn.hidden = true;
    if (code === 0) {
      share.href = sameShowAddress();
      share.textContent = share.href;
      poster.hidden = false;
      say({ heading: 'The show has ended', again: true, link: true });
      again.focus();
      return;
    }
    const broken = [...badData];
    if (broken.length > 0) {
      const [name, why] = broken[0];
      say({ heading: 'The site is incomplete', line: `${name} ${why}: the site's files need copying again.` });
    } else if (code === 2) {
      // The program's first line says what; its usage text stays in the console.
      const what = (output[0] || '').split('; usage:')[0];
      say({ heading: 'The show could not start', line: `The address asks for what the show does not know: ${what}.` });
    } else {
      say({ heading: 'The show stopped', line: output.join(' ') || `(exit code ${code})`, again: true });
    }
  }

  function failed(what) {
    closeAudio();
    run = null;
    xmasdemo.state = 'failed';
    console.warn(`xmasdemo: ${what}`);
    controls.hidden = true;
    say({ heading: 'The show could not load', line: what });
  }

  function note(line) {
    const text = line.replace(/\r$/, '');
    output.push(text);
    xmasdemo.output.push(text);
    console.warn(`xmasdemo: ${text}`);
  }

  async function digest(bytes) {
    if (!(window.crypto && crypto.subtle)) return null;   // only where the page is served securely
    const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return [...hash].map((b) => b.toString(16).padStart(2, '0')).join('');
  }

  async function load() {
    if (location.protocol === 'file:') {
      xmasdemo.state = 'failed';
      say({ heading: 'Serve this folder over HTTP',
            line: 'Opened as a file, a browser loads none of the show\'s files. In this folder run',
            code: 'python3 -m http.server' });
      detail.append(' and open ');
      const link = document.createElement('code');
      link.textContent = 'http://localhost:8000/';
      detail.append(link, '.');
      return false;
    }
    try {
      const response = await fetch('xmasdemo.wasm');
      if (!response.ok) throw new Error(`xmasdemo.wasm: ${response.status} ${response.statusText}`);
      // A host that serves .wasm under another type still works, a little slower.
      const streaming = (response.headers.get('Content-Type') || '').startsWith('application/wasm');
      program = streaming
        ? await WebAssembly.compileStreaming(response)
        : await WebAssembly.compile(await response.arrayBuffer());
      if (typeof createXmasdemo !== 'function') throw new Error('xmasdemo.js did not load');
    } catch (error) {
      failed(navigator.onLine === false
        ? 'The browser is offline, and this page has not been played here before.'
        : `${error.message || error}. Reloading the page may help.`);
      return false;
    }
    // A data file that cannot be fetched or is not what the build made is noted (the
    // page then says the site is incomplete); the show still runs, and says in the
    // console which datafile it could not read, as it would on a PC.
    await Promise.all(DataFiles.map(async (name) => {
      try {
        const response = await fetch(name);
        if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
        const bytes = new Uint8Array(await response.arrayBuffer());
        data.set(name, bytes);
        const expected = Site.data[name];
        if (expected && (bytes.length !== expected.size ||
                         ((await digest(bytes)) || expected.sha256) !== expected.sha256)) {
          badData.set(name, 'is damaged');
        }
      } catch (error) {
        badData.set(name, 'is missing');
        console.warn(`xmasdemo: ${name}: ${error.message || error}`);
      }
    }));
    if (remote !== null) {
      remote.postMessage({ program, data: [...data], args });
    } else {
      upcoming = instantiate();
      upcoming.catch(() => {});   // start() says what went wrong
    }
    xmasdemo.readyAt = performance.now();
    play.disabled = false;
    hint.textContent = 'click, tap or press a key to start; sound on';
    // A click or key while it loaded has started the show already.
    if (xmasdemo.state === 'loading') {
      xmasdemo.state = 'ready';
      if (document.activeElement === document.body || document.activeElement === null) play.focus();
    }
    return true;
  }

  // A fresh instance of the program for each run, made ahead of its click: a program
  // that has ended cannot run again.
  function instantiate() {
    return makeProgram({
      program,
      data,
      hooks,
      note,
      warn: (line) => console.warn(line),
      failed,
      onExit: ended,
      onAbort(what) {
        failed(`the program stopped: ${what}`);
      },
    });
  }

  async function start() {
    if (xmasdemo.state === 'running' || xmasdemo.state === 'starting' || xmasdemo.state === 'failed') return;
    xmasdemo.state = 'starting';
    xmasdemo.startedAt = performance.now();
    xmasdemo.firstFrameAt = null;
    // Made and resumed inside the click or key, or the browser keeps it silent.
    if (audio === null && typeof AudioContext === 'function') {
      try {
        audio = new AudioContext({ latencyHint: 'playback' });
        workletReady = audio.audioWorklet
          ? audio.audioWorklet.addModule('audio.js').then(() => { workletReady = true; }, (error) => {
            console.warn('xmasdemo: no audio worklet:', error);
            workletReady = false;
          })
          : false;
      } catch (error) {
        console.warn('xmasdemo: no audio:', error);
      }
    }
    if (audio !== null && audio.state !== 'running' && !document.hidden) audio.resume();
    if (!(await loaded)) return;
    if (workletReady instanceof Promise) await workletReady;
    notice.hidden = true;
    poster.hidden = true;
    clearScreen();
    keys = [];
    output = [];
    finalTrace = '';
    paused = false;
    xmasdemo.paused = false;
    pauseShape.setAttribute('d', PauseShape);
    pauseButton.setAttribute('aria-label', 'pause');
    xmasdemo.output = [];
    xmasdemo.exitCode = null;
    xmasdemo.frames = 0;
    xmasdemo.dropped = 0;
    xmasdemo.held = null;
    xmasdemo.audio = { kind: 'none', rate: 0, callbacks: 0, frames: 0, played: 0, starved: 0, peak: 0, level: 0, queued: 0 };
    remoteTrace = '';
    remoteLag = null;
    if (remote !== null) {
      const soundTo = workletForWorker();
      remote.postMessage({
        start: true, soundTo, rate: soundTo === null ? 0 : audio.sampleRate, queuedSeconds: QueuedSeconds,
      }, soundTo === null ? [] : [soundTo]);
      xmasdemo.state = 'running';
      controls.hidden = false;
      fit();
      showControls(true);
      return;
    }
    let instance;
    try {
      instance = await (upcoming || instantiate());
    } catch (error) {
      failed(String(error.message || error));
      return;
    }
    upcoming = null;
    run = instance;
    xmasdemo.state = 'running';
    xmasdemo.runningAt = performance.now();
    controls.hidden = false;
    fit();
    showControls(true);
    if (holdFrame !== null) instance._BrowserHoldAt(holdFrame);
    instance.callMain(args);
  }

  letTheProgramEnd(window);

  // The page's keys as SDL names them, so that the PC key table (PcKeys.cpp)
  // turns them into PC keystrokes here too. Letters follow the keyboard's layout, the
  // other keys their place on it.
  const Named = {
    Minus: 45, Equal: 61, BracketLeft: 91, BracketRight: 93, Semicolon: 59, Quote: 39,
    Backquote: 96, Backslash: 92, IntlBackslash: 92, Comma: 44, Period: 46, Slash: 47,
    Space: 32, Enter: 13, Escape: 27, Backspace: 8, Tab: 9, Delete: 127,
    NumpadEnter: 0x40000058, NumpadDivide: 0x40000054, NumpadMultiply: 0x40000055,
    NumpadSubtract: 0x40000056, NumpadAdd: 0x40000057, NumpadDecimal: 0x40000063,
    Numpad0: 0x40000062, Numpad1: 0x40000059, Numpad2: 0x4000005a, Numpad3: 0x4000005b,
    Numpad4: 0x4000005c, Numpad5: 0x4000005d, Numpad6: 0x4000005e, Numpad7: 0x4000005f,
    Numpad8: 0x40000060, Numpad9: 0x40000061,
    Insert: 0x40000049, Home: 0x4000004a, PageUp: 0x4000004b, End: 0x4000004d,
    PageDown: 0x4000004e, ArrowRight: 0x4000004f, ArrowLeft: 0x40000050,
    ArrowDown: 0x40000051, ArrowUp: 0x40000052, Pause: 0x40000048,
  };

  function sdlKey(event) {
    if (event.key && event.key.length === 1 && /[a-z]/i.test(event.key) && /^Key[A-Z]$/.test(event.code)) {
      return event.key.toLowerCase().charCodeAt(0);
    }
    const code = event.code || '';
    if (/^Key[A-Z]$/.test(code)) return code.toLowerCase().charCodeAt(3);
    if (/^Digit[0-9]$/.test(code)) return code.charCodeAt(5);
    const f = /^F([1-9]|1[0-2])$/.exec(code);
    if (f) return 0x4000003a + Number(f[1]) - 1;
    return Object.prototype.hasOwnProperty.call(Named, code) ? Named[code] : null;
  }

  function sdlModifiers(event) {
    let modifiers = 0;
    if (event.shiftKey) modifiers |= 0x0001;
    if (event.ctrlKey) modifiers |= 0x0040;
    if (event.altKey) modifiers |= 0x0100;
    if (event.getModifierState && event.getModifierState('NumLock')) modifiers |= 0x1000;
    if (event.getModifierState && event.getModifierState('CapsLock')) modifiers |= 0x2000;
    return modifiers;
  }

  function fullScreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }

  function canFullScreen() {
    const root = document.documentElement;
    return Boolean(document.fullscreenEnabled || document.webkitFullscreenEnabled) &&
           Boolean(root.requestFullscreen || root.webkitRequestFullscreen);
  }

  function toggleFullScreen() {
    if (fullScreenElement()) {
      const leave = document.exitFullscreen || document.webkitExitFullscreen;
      Promise.resolve(leave.call(document)).catch(() => {});
      return;
    }
    const root = document.documentElement;
    const enter = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!enter) return;
    Promise.resolve(enter.call(root, { navigationUI: 'hide' })).then(() => {
      // A phone that can, turns the picture sideways for its full width.
      if (screen.orientation && screen.orientation.lock && window.matchMedia('(pointer: coarse)').matches) {
        screen.orientation.lock('landscape').catch(() => {});
      }
    }, () => {});
  }

  function queueKey(key, modifiers) {
    if (remote !== null) remote.postMessage({ key: key * 65536 + modifiers });
    else if (keys.length < MaxQueuedKeys) keys.push(key * 65536 + modifiers);
  }

  // The viewer's keys, as the window has them: 1 switches full screen (Alt+Enter,
  // F11), 2 is the browser's own (F12, its developer tools), 3 pauses (Pause); else 0.
  const F11 = 0x40000044;
  const F12 = 0x40000045;
  const PauseKey = 0x40000048;
  const KeypadEnter = 0x40000058;
  function viewersKey(key, modifiers) {
    const alt = (modifiers & 0x0100) !== 0;
    if (key === F11 || (alt && (key === 13 || key === KeypadEnter))) return 1;
    if (key === F12) return 2;
    return key === PauseKey ? 3 : 0;
  }

  // The controls come with movement and go after ControlsShownFor of stillness, but
  // stay while paused, while one has the keyboard's focus or the pointer is on them.
  let pointerOnControls = false;
  function showControls(on) {
    clearTimeout(controlsTimer);
    const running = xmasdemo.state === 'running';
    const shown = on && running;
    controls.classList.toggle('idle', !shown);
    turn.classList.toggle('idle', !shown);
    if (shown) {
      controlsTimer = setTimeout(() => {
        if (paused || pointerOnControls || controls.contains(document.activeElement)) showControls(true);
        else showControls(false);
      }, ControlsShownFor);
    } else if (controls.contains(document.activeElement)) {
      document.activeElement.blur();
    }
  }

  function controlsShown() {
    return !controls.hidden && !controls.classList.contains('idle');
  }

  document.addEventListener('keydown', (event) => {
    if (xmasdemo.state === 'loading' || xmasdemo.state === 'ready') {
      if (event.key === 'Tab' || event.ctrlKey || event.metaKey) return;
      event.preventDefault();
      start();
      return;
    }
    if (xmasdemo.state !== 'running' || (run === null && remote === null)) return;
    const key = sdlKey(event);
    if (key === null) return;
    const modifiers = sdlModifiers(event);
    const viewers = viewersKey(key, modifiers);
    if (viewers === 1 || viewers === 3) {
      event.preventDefault();
      if (event.repeat) return;
      if (viewers === 1) toggleFullScreen();
      else setPaused(!paused);
      return;
    }
    if (viewers !== 0) return;
    // Keys for a control that has the focus (Tab took it there) are the control's.
    if (controls.contains(event.target) && event.target !== document.body) {
      showControls(true);
      return;
    }
    if (event.key === 'Tab') {
      showControls(true);
      return;
    }
    // The browser keeps its own shortcuts (reload, close); the show gets the key too.
    if (!event.ctrlKey && !event.metaKey) event.preventDefault();
    queueKey(key, modifiers);
  });

  // A phone has no keyboard: a tap or click is a key (space) for the show. A touch
  // while the controls are away only brings them.
  canvas.parentElement.addEventListener('pointerdown', (event) => {
    if (xmasdemo.state !== 'running') return;
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    if (event.pointerType !== 'mouse' && !controlsShown()) {
      showControls(true);
      return;
    }
    showControls(true);
    if (!paused) queueKey(KeySpace, 0);
  });
  let lastMove = null;
  document.addEventListener('pointermove', (event) => {
    // Some browsers send a move without one: only a real one shows them.
    const at = `${event.screenX},${event.screenY}`;
    if (at !== lastMove) showControls(true);
    lastMove = at;
  });
  controls.addEventListener('pointerenter', () => { pointerOnControls = true; });
  controls.addEventListener('pointerleave', () => { pointerOnControls = false; });
  controls.addEventListener('focusin', () => showControls(true));

  // A click leaves no focus on a button, so that Space goes to the show after it.
  function control(button, action) {
    button.addEventListener('click', (event) => {
      action();
      if (event.detail > 0) button.blur();
      showControls(true);
    });
  }
  control(fullButton, toggleFullScreen);
  control(pauseButton, () => setPaused(!paused));
  control(muteButton, () => setMuted(!muted));
  volume.addEventListener('input', () => setLevel(Number(volume.value) / 100));
  if (Site.project) {
    project.href = Site.project;
    project.hidden = false;
  }
  fullButton.hidden = !canFullScreen();

  notice.addEventListener('click', (event) => {
    if (event.target === again || event.target === share) return;
    if (xmasdemo.state === 'loading' || xmasdemo.state === 'ready') start();
  });
  again.addEventListener('click', () => start());

  // A hidden tab pauses the show and its sound, as the viewer's pause does (and the
  // browser slows a hidden page's timers anyway); back, it goes on where it was.
  document.addEventListener('visibilitychange', () => {
    if (xmasdemo.state !== 'running' || (run === null && remote === null) || paused) return;
    pauseShow(document.hidden);
    if (audio === null) return;
    if (document.hidden) audio.suspend();
    else audio.resume();
  });

  function fullScreenChanged() {
    const full = fullScreenElement() !== null;
    fullButton.setAttribute('aria-label', full ? 'leave full screen' : 'full screen');
    fit();
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fullScreenChanged);
  document.addEventListener('webkitfullscreenchange', fullScreenChanged);

  setUpWorker();
  fit();
  clearScreen();
  const loaded = load();

  // Offline and installed: the service worker keeps this build's files (not for a
  // page opened from a file, which has none).
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((error) => {
        console.warn('xmasdemo: no offline copy:', error.message || error);
      });
    });
  }
})();
