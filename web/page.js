// The page around the show. It loads the program and the data, waits for a first
// click or key (browsers start sound only on one, and that one starts the page, not a
// key for the show), then runs the show into the canvas with Web Audio, and says when
// it has ended. The back end's half of the bargain is platform/backends/Browser.cpp,
// which calls the hooks in Module.xmas. window.xmasdemo is there for tests and the
// curious: trace() and exitCode, and a few figures.
'use strict';

(() => {
  const ScreenWidth = 320;
  const ScreenHeight = 200;
  // Shown at 4:3 as a VGA monitor did: 320 x 200 as 320 x 240.
  const ShownWidth = 320;
  const ShownHeight = 240;
  const DataFiles = ['INTRO.DAT', 'BRIMWEL.DAT'];
  const AudioFrames = 1024;   // about 21 ms a callback at 48 kHz
  const MaxQueuedKeys = 64;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const notice = document.getElementById('notice');
  const message = document.getElementById('message');
  const detail = document.getElementById('detail');
  const again = document.getElementById('again');

  // ?seed=N&keys=LIST: the same as the program's --seed and --keys.
  const query = new URLSearchParams(location.search);
  const args = ['--data', '/data', '--trace', '/trace.txt'];
  if (query.has('seed')) args.push('--seed', query.get('seed'));
  if (query.has('keys')) args.push('--keys', query.get('keys'));

  let program = null;   // the compiled WebAssembly module, instantiated afresh for each run
  const data = new Map();
  let run = null;       // this run's instance
  let upcoming = null;  // the next run's, made ahead
  let audio = null;
  let processor = null;
  let keys = [];        // key * 65536 + modifiers, as SDL names them
  let output = [];
  let finalTrace = '';
  let holdFrame = null;

  const xmasdemo = {
    // null while the show runs (and before), then its exit code.
    exitCode: null,
    // loading, ready, running, ended, failed
    state: 'loading',
    // Retraces ended in this run, and the real time (ms) the show's clock let go by
    // (a hidden tab, a stall) instead of catching up with it.
    frames: 0,
    dropped: 0,
    // Milliseconds from navigation: the page ready for its first click, the click,
    // the program instantiated and started, the first frame of the show drawn.
    readyAt: null,
    startedAt: null,
    runningAt: null,
    firstFrameAt: null,
    audio: { rate: 0, callbacks: 0, frames: 0, peak: 0 },
    audioState() {
      return audio === null ? 'none' : audio.state;
    },
    // What the show wrote (its failure lines) and the host's own complaints.
    output: [],
    // The trace so far, in the program's --trace format.
    trace() {
      if (run === null) return finalTrace;
      return readTrace(run);
    },
    // Stops the show's clock once retrace frame has begun and is drawn (then held is
    // that frame), until resume().
    held: null,
    holdAt(frame) {
      holdFrame = frame;
      if (run !== null) run._BrowserHoldAt(frame);
    },
    resume() {
      holdFrame = null;
      xmasdemo.held = null;
      if (run !== null) run._BrowserResume();
    },
  };
  window.xmasdemo = xmasdemo;

  function say(text, more = '', button = false) {
    message.textContent = text;
    detail.textContent = more;
    again.hidden = !button;
    notice.hidden = false;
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
    canvas.style.width = `${shownWidth / ratio}px`;
    canvas.style.height = `${shownHeight / ratio}px`;
  }

  function clearScreen() {
    context.fillStyle = '#000';
    context.fillRect(0, 0, ScreenWidth, ScreenHeight);
  }

  function draw(pointer) {
    const bytes = new Uint8ClampedArray(run.HEAPU8.buffer, pointer, ScreenWidth * ScreenHeight * 4);
    context.putImageData(new ImageData(bytes, ScreenWidth, ScreenHeight), 0, 0);
    if (xmasdemo.firstFrameAt === null) xmasdemo.firstFrameAt = performance.now();
  }

  function openAudio() {
    if (audio === null) return 0;
    try {
      processor = audio.createScriptProcessor(AudioFrames, 0, 2);
    } catch (error) {
      console.warn('xmasdemo: no audio:', error);
      return 0;
    }
    const instance = run;
    processor.onaudioprocess = (event) => {
      const out = event.outputBuffer;
      const frames = out.length;
      const pointer = instance._BrowserRenderAudio(frames);
      const left = new Float32Array(instance.HEAPF32.buffer, pointer, frames);
      const right = new Float32Array(instance.HEAPF32.buffer, pointer + frames * 4, frames);
      out.copyToChannel(left, 0);
      out.copyToChannel(right, 1);
      const stats = xmasdemo.audio;
      stats.callbacks += 1;
      stats.frames += frames;
      for (let i = 0; i < frames; i += 1) {
        const level = Math.max(Math.abs(left[i]), Math.abs(right[i]));
        if (level > stats.peak) stats.peak = level;
      }
    };
    processor.connect(audio.destination);
    xmasdemo.audio.rate = audio.sampleRate;
    return audio.sampleRate | 0;
  }

  function closeAudio() {
    if (processor === null) return;
    processor.onaudioprocess = null;
    processor.disconnect();
    processor = null;
  }

  // What Browser.cpp calls.
  const hooks = {
    nextFrame(pointer) {
      if (pointer) draw(pointer);
      return new Promise((resolve) => requestAnimationFrame(resolve));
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

  function ended(code) {
    if (run !== null) finalTrace = readTrace(run);
    closeAudio();
    run = null;
    keys = [];
    xmasdemo.exitCode = code;
    xmasdemo.state = 'ended';
    upcoming = instantiate();
    upcoming.catch(() => {});
    const lines = output.slice();
    lines.push(`exit code ${code}`);
    say('the show has ended', lines.join('\n'), true);
    again.focus();
  }

  function failed(what) {
    closeAudio();
    run = null;
    xmasdemo.state = 'failed';
    say('the show could not run', what);
  }

  function note(line) {
    const text = line.replace(/\r$/, '');
    output.push(text);
    xmasdemo.output.push(text);
  }

  async function load() {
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
      failed(String(error.message || error));
      return false;
    }
    // A data file that cannot be fetched is left out: the show then says which one
    // it could not open, as it would on a PC.
    await Promise.all(DataFiles.map(async (name) => {
      try {
        const response = await fetch(name);
        if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
        data.set(name, new Uint8Array(await response.arrayBuffer()));
      } catch (error) {
        console.warn(`xmasdemo: ${name}: ${error.message || error}`);
      }
    }));
    upcoming = instantiate();
    upcoming.catch(() => {});   // start() says what went wrong
    xmasdemo.readyAt = performance.now();
    // A click or key while it loaded has started the show already.
    if (xmasdemo.state === 'loading') {
      xmasdemo.state = 'ready';
      say('click or press a key');
    }
    return true;
  }
  const loaded = load();

  // A fresh instance of the program for each run, made ahead of its click: a program
  // that has ended cannot run again.
  async function instantiate() {
    const instance = await createXmasdemo({
      noInitialRun: true,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(program, imports).then(
          (made) => receive(made, program),
          (error) => failed(String(error.message || error)),
        );
        return {};
      },
      print: note,
      printErr(line) {
        // The host's own lines say what went wrong; the runtime's go to the console.
        if (line.startsWith('xmasdemo:')) note(line);
        else console.warn(line);
      },
      onExit: ended,
      onAbort(what) {
        failed(`the program stopped: ${what}`);
      },
      xmas: hooks,
    });
    instance.FS.mkdir('/data');
    for (const [name, bytes] of data) instance.FS.writeFile(`/data/${name}`, bytes);
    return instance;
  }

  async function start() {
    if (xmasdemo.state === 'running' || xmasdemo.state === 'starting' || xmasdemo.state === 'failed') return;
    xmasdemo.state = 'starting';
    xmasdemo.startedAt = performance.now();
    xmasdemo.firstFrameAt = null;
    // Made and resumed inside the click or key, or the browser keeps it silent.
    if (audio === null && typeof AudioContext === 'function') {
      try {
        audio = new AudioContext();
      } catch (error) {
        console.warn('xmasdemo: no audio:', error);
      }
    }
    if (audio !== null && audio.state !== 'running' && !document.hidden) audio.resume();
    if (!(await loaded)) return;
    notice.hidden = true;
    clearScreen();
    keys = [];
    output = [];
    finalTrace = '';
    xmasdemo.output = [];
    xmasdemo.exitCode = null;
    xmasdemo.frames = 0;
    xmasdemo.dropped = 0;
    xmasdemo.held = null;
    xmasdemo.audio = { rate: 0, callbacks: 0, frames: 0, peak: 0 };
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
    if (holdFrame !== null) instance._BrowserHoldAt(holdFrame);
    instance.callMain(args);
  }

  // The program's end unwinds the stack with an exception the runtime throws on
  // purpose; it has been handled (ended) by then.
  window.addEventListener('unhandledrejection', (event) => {
    if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
  });
  window.addEventListener('error', (event) => {
    if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
  });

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
    ArrowDown: 0x40000051, ArrowUp: 0x40000052,
  };
  const KeySpace = 32;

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

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  function queueKey(key, modifiers) {
    if (keys.length < MaxQueuedKeys) keys.push(key * 65536 + modifiers);
  }

  document.addEventListener('keydown', (event) => {
    if (xmasdemo.state === 'loading' || xmasdemo.state === 'ready') {
      if (event.key === 'Tab' || event.ctrlKey || event.metaKey) return;
      event.preventDefault();
      start();
      return;
    }
    if (xmasdemo.state !== 'running' || run === null) return;
    const key = sdlKey(event);
    if (key === null) return;
    const modifiers = sdlModifiers(event);
    const viewers = run._BrowserIsHostKey(key, modifiers);
    if (viewers === 1) {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
    }
    if (viewers !== 0) return;
    // The browser keeps its own shortcuts (reload, close); the show gets the key too.
    if (!event.ctrlKey && !event.metaKey) event.preventDefault();
    queueKey(key, modifiers);
  });

  // A phone has no keyboard: a tap or click is a key (space) for the show.
  canvas.parentElement.addEventListener('pointerdown', (event) => {
    if (xmasdemo.state !== 'running') return;
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    queueKey(KeySpace, 0);
  });
  notice.addEventListener('click', (event) => {
    if (event.target === again) return;
    if (xmasdemo.state === 'loading' || xmasdemo.state === 'ready') start();
  });
  again.addEventListener('click', () => start());

  // A hidden tab has no animation frames, so the show waits; its sound waits with it.
  document.addEventListener('visibilitychange', () => {
    if (audio === null) return;
    if (document.hidden) audio.suspend();
    else if (xmasdemo.state === 'running') audio.resume();
  });

  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();
  clearScreen();
})();
