// The web build in a real browser (Debian's chromium, headless), against the native
// program: the same trace, the same pixels, keys and taps that end the title card and
// the show, sound from the worklet that plays on through a stall, a hidden tab that
// pauses, the first screen, the controls, the end screen and its link, failures told
// in plain words, a second visit with the network gone, the site's size.
//   scripts/web-test     (builds the site, installs what it needs, runs this)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import { after, before, describe, test } from 'node:test';

import {
  canvasBox, canvasPixels, launch, nativeSnapshot, openPage, runNative, scratch, site, siteFiles,
  sleep, startServer, state, top, traceOf, until,
} from './support.mjs';

let browser;
let server;
let address;

before(async () => {
  ({ server, address } = await startServer());
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

function lines(text) {
  return text.split('\n').filter((line) => line !== '');
}

// Frames of the trace's events of one kind ("key", "scene main", ...).
function framesOf(trace, event) {
  return lines(trace)
    .filter((line) => line.slice(line.indexOf(' ') + 1) === event)
    .map((line) => Number(line.slice(0, line.indexOf(' '))));
}

describe('a run with ?seed=7&keys=200,900', () => {
  const seed = 7;
  const keys = '200,900';
  const heldFrame = 700;   // the village, fading in
  let page;
  let heldPixels;
  let heldBox;
  let heldShot;
  let result;

  before(async () => {
    page = await openPage(browser, address, `?seed=${seed}&keys=${keys}`);
    await page.evaluate((frame) => xmasdemo.holdAt(frame), heldFrame);
    await page.mouse.click(400, 300);
    await until(page, (s) => s.held === heldFrame, `the hold at frame ${heldFrame}`);
    heldPixels = await canvasPixels(page);
    heldBox = await canvasBox(page);
    heldShot = await page.screenshot({ type: 'png', clip: heldBox, encoding: 'binary' });
    await sleep(300);
    const stillHeld = await state(page);
    assert.equal(stillHeld.frames, heldFrame, 'the clock stands while the frame is held');
    await page.evaluate(() => xmasdemo.resume());
    result = await until(page, (s) => s.exitCode !== null, 'the end of the show', 90000);
  });

  after(async () => {
    if (page) await page.close();
  });

  test('the trace equals the native headless trace, line for line', async () => {
    const web = await traceOf(page);
    const headless = runNative(['--headless', '--seed', String(seed), '--keys', keys], { trace: true });
    assert.equal(headless.code, 0);
    assert.ok(web.endsWith('\n'), 'each line ends in a newline');
    assert.deepEqual(lines(web), lines(headless.trace));
    assert.equal(result.exitCode, 0);
  });

  test('the canvas holds the native snapshot of the held frame, pixel for pixel', () => {
    const expected = nativeSnapshot(['--headless', '--seed', String(seed), '--keys', keys], heldFrame);
    assert.equal(heldPixels.length, 320 * 200 * 4);
    assert.equal(expected.length, heldPixels.length);
    let differing = 0;
    for (let i = 0; i < expected.length; i += 1) if (expected[i] !== heldPixels[i]) differing += 1;
    assert.equal(differing, 0, `${differing} bytes of the canvas differ from the snapshot`);
    // Not a black frame that would match anything black.
    const colours = new Set();
    for (let i = 0; i < heldPixels.length; i += 4) colours.add(heldPixels.readUInt32LE(i));
    assert.ok(colours.size > 16, `the village has ${colours.size} colours`);
  });

  test('the page shows the village at 4:3, centred, each pixel sharp', () => {
    assert.equal(heldBox.width, 640);
    assert.equal(heldBox.height, 480);
    assert.equal(heldBox.x, (heldBox.pageWidth - 640) / 2);
    assert.equal(heldBox.y, (heldBox.pageHeight - 480) / 2);
    // The screenshot against the frame scaled by nearest pixel: 2 across, 2.4 down.
    const shot = execFileSync('convert', ['png:-', '-depth', '8', 'rgba:-'], { input: heldShot, maxBuffer: 1 << 24 });
    assert.equal(shot.length, 640 * 480 * 4);
    let matching = 0;
    for (let y = 0; y < 480; y += 1) {
      for (let x = 0; x < 640; x += 1) {
        const source = (Math.floor(((y + 0.5) * 200) / 480) * 320 + Math.floor(x / 2)) * 4;
        const shown = (y * 640 + x) * 4;
        if (shot.readUInt32LE(shown) === heldPixels.readUInt32LE(source)) matching += 1;
      }
    }
    // A browser may put the seam between rows drawn 2 and 3 times over a row either
    // way; a smoothed picture matches in a quarter of its pixels or so.
    assert.ok(matching / (640 * 480) > 0.99, `${((100 * matching) / (640 * 480)).toFixed(1)}% of the screenshot matches`);
  });

  test('the sound is played by the worklet at the audio context\'s rate and is not silence', () => {
    assert.equal(result.audio.kind, 'worklet');
    assert.ok(result.audio.rate >= 8000, `rate ${result.audio.rate}`);
    assert.ok(result.audio.played > result.audio.rate * 7, `${result.audio.played} frames played`);
    // Some 15 seconds of show, at least half of it rendered.
    assert.ok(result.audio.frames > result.audio.rate * 7, `${result.audio.frames} frames rendered`);
    assert.ok(result.audio.peak > 0.05, `peak ${result.audio.peak}`);
  });

  test('the end says so in plain words, with a way to watch again and the seed\'s link', async () => {
    const text = await page.evaluate(() => document.getElementById('notice').innerText);
    assert.match(text, /The show has ended/);
    assert.doesNotMatch(text, /exit code/);
    assert.ok(page.lines.includes('xmasdemo: exit code 0'), 'the exit code is in the console');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
    const link = await page.evaluate(() => document.getElementById('share').href);
    assert.equal(new URL(link).search, `?seed=${seed}&keys=${keys}`);
    assert.deepEqual(page.problems, []);
  });

  test('the end\'s link plays the same show again, trace for trace', async () => {
    const link = await page.evaluate(() => document.getElementById('share').href);
    const first = await traceOf(page);
    const again = await openPage(browser, link, '');
    try {
      await again.keyboard.press('Space');
      await until(again, (s) => s.exitCode !== null, 'the end of the second show', 90000);
      assert.deepEqual(lines(await traceOf(again)), lines(first));
    } finally {
      await again.close();
    }
  });
});

// Keys that the window's key table turns into PC keystrokes, typed during the logo:
// the main scene's set-up reads them all (and throws them away), an extended key in
// two reads, its 0 and then its scan code.
const ShowKeys = [
  ['ArrowUp', 2], ['ArrowLeft', 2], ['F1', 2], ['F10', 2], ['Home', 2], ['PageDown', 2],
  ['Delete', 2], ['KeyQ', 1], ['Digit7', 1], ['Minus', 1], ['Escape', 1], ['NumpadEnter', 1],
];
const ShowKeyReads = ShowKeys.reduce((sum, [, reads]) => sum + reads, 0);
// The viewer's keys, and keys that type nothing on a PC; whether the page is in full
// screen after each.
const ViewerKeys = [
  [['Alt', 'Enter'], true], [['F11'], false], [['F11'], true], [['Alt', 'NumpadEnter'], false],
  [['F12'], false], [['Shift'], false], [['Control'], false],
];

test('keys typed and taps end the title card and the show; it plays again', async () => {
  const page = await openPage(browser, address);
  try {
    // The first key only starts the page.
    await page.keyboard.press('Enter');
    await until(page, (s) => s.frames > 100, 'the title card');
    for (const [chord, full] of ViewerKeys) {
      for (const key of chord) await page.keyboard.down(key);
      for (const key of chord.slice().reverse()) await page.keyboard.up(key);
      await page.waitForFunction((want) => (document.fullscreenElement !== null) === want, { timeout: 5000 }, full);
    }
    let s = await state(page);
    await until(page, (now) => now.frames > s.frames + 20, 'frames after the viewer\'s keys');
    assert.deepEqual(framesOf(await traceOf(page), 'key'), [], 'no key reached the show');
    // A tap is a key: it ends the title card.
    await page.mouse.click(400, 300);
    await page.waitForFunction(() => xmasdemo.trace().includes(' scene logo\n'), { timeout: 60000 });
    assert.equal(framesOf(await traceOf(page), 'key').length, 1);
    for (const [key] of ShowKeys) await page.keyboard.press(key);
    await page.waitForFunction(() => xmasdemo.trace().includes(' scene main\n'), { timeout: 60000 });
    s = await state(page);
    await until(page, (now) => now.frames > s.frames + 140, 'the village');
    const main = framesOf(await traceOf(page), 'scene main')[0];
    const keyFrames = framesOf(await traceOf(page), 'key');
    assert.equal(keyFrames.length, 1 + ShowKeyReads, `keys read: ${keyFrames}`);
    assert.ok(keyFrames.slice(1).every((frame) => frame === main), `keys read at the main scene's set-up: ${keyFrames}`);
    await page.keyboard.press('Space');
    const end = await until(page, (now) => now.exitCode !== null, 'the end of the show');
    assert.equal(end.exitCode, 0);
    assert.equal(framesOf(await traceOf(page), 'key').length, 2 + ShowKeyReads);
    // Watch it again: a new run from the beginning.
    await page.click('#again');
    await until(page, (now) => now.state === 'running' && now.frames > 10, 'the second run');
    const second = await traceOf(page);
    assert.ok(lines(second)[0].startsWith('0 '), 'the second run starts at frame 0');
    assert.deepEqual(framesOf(second, 'key'), []);
    assert.deepEqual(page.problems, []);
  } finally {
    await page.close();
  }
});

describe('stalls of the page', () => {
  test('150 ms: the worklet plays on without running dry; sound and picture stay in step', async () => {
    const page = await openPage(browser, address, '?seed=3&keys=100');
    try {
      await page.mouse.click(400, 300);
      await until(page, (s) => s.frames > 300 && s.audio.played > 0, 'the show under way');
      await sleep(500);
      const before = await page.evaluate(() => [xmasdemo.lag(), xmasdemo.audio.starved]);
      const stalledFor = await page.evaluate(() => {
        const start = performance.now();
        while (performance.now() - start < 150);
        return performance.now() - start;
      });
      assert.ok(stalledFor >= 150);
      await sleep(1500);
      const after = await page.evaluate(() => [xmasdemo.lag(), xmasdemo.audio.starved, xmasdemo.dropped]);
      assert.equal(after[1], before[1], `${after[1] - before[1]} frames of silence where sound was due`);
      assert.equal(after[1], 0);
      // The stall is caught up, by the picture as by the sound.
      assert.ok(after[2] < 20, `${after[2]} ms dropped`);
      assert.ok(Math.abs(after[0] - before[0]) < 0.03, `the sound ${before[0].toFixed(3)} s behind, then ${after[0].toFixed(3)} s`);
    } finally {
      await page.close();
    }
  });

  test('a second: the show and its sound go on, in its own worker', async () => {
    const page = await openPage(browser, address, '?seed=3&keys=100');
    try {
      await page.mouse.click(400, 300);
      await until(page, (s) => s.frames > 300 && s.audio.played > 0, 'the show under way');
      await sleep(300);
      const [before, lag] = await page.evaluate(() => [xmasdemo.frames, xmasdemo.lag()]);
      const start = Date.now();
      await page.evaluate(() => {
        const begun = performance.now();
        while (performance.now() - begun < 1000);
      });
      await sleep(500);
      const after = await page.evaluate(() => [xmasdemo.frames, xmasdemo.lag(), xmasdemo.audio.starved, xmasdemo.dropped]);
      const seconds = (Date.now() - start) / 1000;
      const ran = after[0] - before;
      assert.ok(ran >= 70 * seconds - 20 && ran <= 70 * seconds + 10, `${ran} retraces in ${seconds} s`);
      assert.equal(after[2], 0, 'no gap in the sound');
      assert.equal(after[3], 0, 'nothing dropped');
      assert.ok(Math.abs(after[1] - lag) < 0.03, `the sound ${lag.toFixed(3)} s behind, then ${after[1].toFixed(3)} s`);
    } finally {
      await page.close();
    }
  });
});

test('a hidden tab pauses the show and its sound; back, it goes on without a burst', async () => {
  const page = await openPage(browser, address, '?seed=3&keys=100');
  try {
    await page.mouse.click(400, 300);
    await until(page, (s) => s.frames > 600, 'the village');
    const other = await page.browserContext().newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'hidden');
    await sleep(300);   // the show's worker hears of it
    const hidden = await state(page);
    await sleep(2000);
    const stillHidden = await state(page);
    assert.ok(stillHidden.frames - hidden.frames <= 2, `${stillHidden.frames - hidden.frames} frames while hidden`);
    assert.equal(await page.evaluate(() => xmasdemo.audioState()), 'suspended');
    const start = Date.now();
    await page.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'visible');
    await sleep(500);
    const later = await state(page);
    // Some half second shown again is 35 retraces or so; the 2 seconds hidden (140)
    // are not made up.
    const after = (Date.now() - start) / 1000;
    const ran = later.frames - stillHidden.frames;
    assert.ok(ran >= 15 && ran <= 70 * after + 10, `${ran} frames in the ${after} s after`);
    // The hidden time is none of the show's: a pause, not a stall.
    const dropped = await page.evaluate(() => xmasdemo.dropped);
    assert.ok(dropped < 50, `${dropped} ms dropped`);
    assert.equal(await page.evaluate(() => xmasdemo.audioState()), 'running');
    await other.close();
  } finally {
    await page.close();
  }
});

test('the picture keeps 4:3, a whole multiple of 320 x 240 where it fits, centred', async () => {
  const page = await openPage(browser, address);
  try {
    // page size and pixel ratio, then the picture's size in page (CSS) pixels
    const cases = [
      [800, 600, 1, 640, 480],
      [1000, 700, 1, 640, 480],
      [1400, 1100, 1, 1280, 960],
      [640, 480, 1, 640, 480],
      [300, 200, 1, 800 / 3, 200],
      [800, 600, 2, 800, 600],
      [700, 500, 1.5, 640, 480],
    ];
    for (const [width, height, ratio, shownWidth, shownHeight] of cases) {
      await page.setViewport({ width, height, deviceScaleFactor: ratio });
      await page.waitForFunction((w) => document.documentElement.clientWidth === w, {}, width);
      await sleep(50);
      const box = await canvasBox(page);
      const what = `${width}x${height} at ${ratio}: ${JSON.stringify(box)}`;
      assert.ok(Math.abs(box.width - shownWidth) < 0.05 && Math.abs(box.height - shownHeight) < 0.05, what);
      assert.ok(Math.abs(box.x - (width - box.width) / 2) < 0.05, what);
      assert.ok(Math.abs(box.y - (height - box.height) / 2) < 0.05, what);
    }
  } finally {
    await page.close();
  }
});

describe('70 retraces a second with coarse timers', () => {
  // The page's timers made to fire only on a grid of the given rate (a busy or
  // power-saving browser), late by up to a whole period.
  for (const rate of [30, 60, 120, 144]) {
    test(`${rate} Hz`, async () => {
      const page = await openPage(browser, address, '?seed=5&keys=100', async (p) => {
        await p.evaluateOnNewDocument((hz) => {
          const period = 1000 / hz;
          const original = window.setTimeout;
          window.setTimeout = (callback, ms = 0, ...rest) => {
            const now = performance.now();
            const due = Math.ceil((now + ms) / period + 1e-9) * period;
            return original(callback, due - now, ...rest);
          };
        }, rate);
      });
      try {
        await page.mouse.click(400, 300);
        await until(page, (s) => s.frames > 70, 'the first second');
        const [frames0, time0] = await page.evaluate(() => [xmasdemo.frames, performance.now()]);
        await sleep(2000);
        const [frames1, time1] = await page.evaluate(() => [xmasdemo.frames, performance.now()]);
        const perSecond = ((frames1 - frames0) * 1000) / (time1 - time0);
        assert.ok(Math.abs(perSecond - 70) < 3, `${perSecond.toFixed(2)} retraces a second`);
      } finally {
        await page.close();
      }
    });
  }
});

describe('failures are told in plain words; the program\'s own lines go to the console', () => {
  // What the page gets of one data file instead of the real one (missing: a 404), the
  // native program's run with the same data folder, and what the page says.
  const cases = [
    { name: 'a data file that cannot be fetched', query: '', file: 'INTRO.DAT', bytes: null, args: [], code: 1,
      heading: 'The site is incomplete', says: 'INTRO.DAT is missing', lineShown: false },
    { name: 'a data file cut short', query: '?keys=50', file: 'BRIMWEL.DAT', bytes: 4000, args: ['--keys', '50'], code: 1,
      heading: 'The site is incomplete', says: 'BRIMWEL.DAT is damaged', lineShown: false },
    { name: 'bad keys in the address', query: '?keys=soon', file: null, args: ['--keys', 'soon'], code: 2,
      heading: 'The show could not start', says: 'The address asks for', lineShown: true },
  ];
  for (const item of cases) {
    test(item.name, async () => {
      let folder = null;
      let prepare = null;
      if (item.file !== null) {
        folder = scratch();
        for (const name of ['INTRO.DAT', 'BRIMWEL.DAT']) {
          const bytes = fs.readFileSync(path.join(site, name));
          if (name !== item.file) fs.writeFileSync(path.join(folder, name), bytes);
          else if (item.bytes !== null) fs.writeFileSync(path.join(folder, name), bytes.subarray(0, item.bytes));
        }
        prepare = async (page) => {
          await page.setRequestInterception(true);
          page.on('request', (request) => {
            if (!request.url().endsWith(`/${item.file}`)) return request.continue();
            if (item.bytes === null) return request.respond({ status: 404, body: 'not found' });
            return request.respond({
              status: 200,
              contentType: 'application/octet-stream',
              body: fs.readFileSync(path.join(folder, item.file)),
            });
          });
        };
      }
      const page = await openPage(browser, address, item.query, prepare);
      try {
        await page.mouse.click(400, 300);
        const end = await until(page, (s) => s.exitCode !== null, 'the end');
        assert.equal(end.exitCode, item.code);
        const data = folder === null ? [] : ['--data', folder];
        const expected = runNative(['--headless', ...data, ...item.args]);
        assert.equal(expected.code, item.code);
        // The page's data folder is /data.
        const said = lines((expected.stdout + expected.stderr).replace(/\r/g, ''))
          .map((line) => (folder === null ? line : line.split(folder).join('/data')))
          .map((line) => line.replace(/^xmasdemo: /, ''));
        assert.ok(said.length > 0);
        const heading = await page.evaluate(() => document.getElementById('title').innerText);
        const text = await page.evaluate(() => document.getElementById('notice').innerText);
        assert.equal(heading, item.heading);
        assert.ok(text.includes(item.says), text);
        assert.doesNotMatch(text, /exit code|looked in|--data|usage/);
        said.forEach((line, index) => {
          assert.ok(page.lines.includes(`xmasdemo: ${line}`), `the console has "${line}": ${page.lines}`);
          // Only what went wrong (not the usage text after it) is for a visitor.
          const shown = item.lineShown && index === 0;
          const what = line.split('; usage:')[0];
          assert.equal(text.includes(what), shown, `"${what}" on the page: ${shown}`);
          if (what !== line) assert.equal(text.includes(line), false);
        });
        assert.ok(page.lines.includes(`xmasdemo: exit code ${item.code}`));
      } finally {
        await page.close();
      }
    });
  }

  test('opened as a file, it says to serve the folder over HTTP', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    try {
      await page.goto(pathToFileURL(path.join(site, 'index.html')).href);
      await page.waitForFunction(() => window.xmasdemo && xmasdemo.state === 'failed', { timeout: 10000 });
      const text = await page.evaluate(() => document.getElementById('notice').innerText);
      assert.match(text, /Serve this folder over HTTP/);
      assert.match(text, /python3 -m http\.server/);
      assert.doesNotMatch(text, /Failed to fetch/);
      // The README gives the same command.
      assert.ok(fs.readFileSync(path.join(top, 'README.md'), 'utf8').includes('python3 -m http.server'));
    } finally {
      await context.close();
    }
  });
});

describe('the first screen', () => {
  test('the title card dimmed behind a play button, the name, what it is and how to start', async () => {
    const page = await openPage(browser, address);
    try {
      const screen = await page.evaluate(() => {
        const poster = document.getElementById('poster');
        const box = poster.getBoundingClientRect();
        const play = document.getElementById('play');
        return {
          title: document.getElementById('title').innerText,
          what: document.getElementById('what').innerText,
          hint: document.getElementById('hint').innerText,
          poster: [poster.complete, poster.naturalWidth, poster.naturalHeight, Number(getComputedStyle(poster).opacity)],
          box: [box.width, box.height],
          canvas: document.getElementById('screen').getBoundingClientRect().width,
          focused: document.activeElement.id,
          outline: getComputedStyle(play).outlineStyle,
          label: play.getAttribute('aria-label'),
          disabled: play.disabled,
          controls: document.getElementById('controls').hidden,
        };
      });
      assert.equal(screen.title, 'xmasdemo');
      assert.equal(screen.what, 'a Christmas demo in the DOS style: 320 × 200, 256 colours, module music');
      assert.equal(screen.hint, 'click, tap or press a key to start; sound on');
      assert.deepEqual(screen.poster.slice(0, 3), [true, 320, 200]);
      assert.ok(screen.poster[3] > 0 && screen.poster[3] < 1, 'the title card is dimmed');
      assert.deepEqual(screen.box, [640, 480], 'the title card is where the show will be');
      assert.equal(screen.canvas, 640);
      assert.equal(screen.focused, 'play', 'the play button has the keyboard\'s focus');
      assert.notEqual(screen.outline, 'none', 'and shows it');
      assert.equal(screen.label, 'play the show');
      assert.equal(screen.disabled, false);
      assert.equal(screen.controls, true, 'no controls before the show');
      // The title card is the show's own: the native program's frame 250.
      const poster = execFileSync('convert', [path.join(site, 'poster.png'), '-depth', '8', 'rgba:-'], { maxBuffer: 1 << 22 });
      const expected = nativeSnapshot(['--headless', '--no-sound-card', '--seed', '7', '--keys', '300'], 250);
      assert.ok(poster.equals(expected), 'the poster is the title card');
    } finally {
      await page.close();
    }
  });

  // Each way to start: the show runs from frame 0 and the start is no key for it.
  const starts = [
    ['Enter', (page) => page.keyboard.press('Enter')],
    ['Space', (page) => page.keyboard.press('Space')],
    ['a click on the play button', (page) => page.click('#play')],
    ['a click beside it', (page) => page.mouse.click(100, 100)],
    ['a tap', async (page) => {
      const box = await page.evaluate(() => {
        const b = document.getElementById('play').getBoundingClientRect();
        return [b.x + b.width / 2, b.y + b.height / 2];
      });
      await page.touchscreen.tap(box[0], box[1]);
    }],
  ];
  for (const [name, startIt] of starts) {
    test(`starts with ${name}`, async () => {
      const page = await openPage(browser, address, '?seed=4', async (p) => {
        await p.setViewport({ width: 800, height: 600, hasTouch: name === 'a tap' });
      });
      try {
        await startIt(page);
        await until(page, (s) => s.state === 'running' && s.frames > 30, 'the show');
        const trace = await traceOf(page);
        assert.ok(lines(trace)[0].startsWith('0 '));
        assert.deepEqual(framesOf(trace, 'key'), [], 'the start is no key for the show');
        assert.equal(await page.evaluate(() => document.getElementById('notice').hidden), true);
        assert.equal(await page.evaluate(() => document.getElementById('poster').hidden), true);
        assert.deepEqual(page.problems, []);
      } finally {
        await page.close();
      }
    });
  }
});

describe('the controls', () => {
  let page;
  before(async () => {
    page = await openPage(browser, address, '?seed=2&keys=100');
    await page.mouse.click(400, 300);
    await until(page, (s) => s.frames > 200 && s.audio.played > 0, 'the show under way');
  });
  after(async () => {
    if (page) await page.close();
  });

  const idle = () => page.evaluate(() => document.getElementById('controls').classList.contains('idle'));

  test('come with movement and go after a few seconds of stillness', async () => {
    await page.mouse.move(300, 300);
    await page.mouse.move(320, 310);
    assert.equal(await idle(), false);
    await sleep(3600);
    assert.equal(await idle(), true);
    // They are the page's, never the canvas's: its pixels are the show's alone.
    await page.mouse.move(330, 320);
    assert.equal(await page.evaluate(() => document.getElementById('screen').contains(document.getElementById('controls'))), false);
  });

  test('full screen: entered and left', async () => {
    await page.mouse.move(300, 300);
    await page.click('#full');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    await page.mouse.move(310, 300);
    await page.click('#full');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
  });

  test('mute silences the worklet\'s output; the volume sets its level', async () => {
    const reports = async (count) => {
      // The worklet reports its loudest output every 4096 frames or so.
      const levels = [];
      let last = await page.evaluate(() => xmasdemo.audio.played);
      while (levels.length < count) {
        await sleep(30);
        const [played, level] = await page.evaluate(() => [xmasdemo.audio.played, xmasdemo.audio.level]);
        if (played !== last) levels.push(level);
        last = played;
      }
      return levels;
    };
    assert.ok(Math.max(...(await reports(4))) > 0.01, 'sound before');
    await page.mouse.move(300, 300);
    await page.click('#mute');
    await sleep(100);
    assert.deepEqual((await reports(4)).slice(1), [0, 0, 0], 'silence while muted');
    await page.mouse.move(300, 310);
    await page.click('#mute');
    const loud = Math.max(...(await reports(6)));
    assert.ok(loud > 0.01, 'sound again');
    // A quarter of the way up: a sixteenth of the amplitude.
    await page.evaluate(() => {
      const volume = document.getElementById('volume');
      volume.value = '25';
      volume.dispatchEvent(new Event('input'));
    });
    await sleep(100);
    const quiet = Math.max(...(await reports(6)));
    assert.ok(quiet > 0 && quiet < loud / 4, `${quiet} against ${loud}`);
    await page.evaluate(() => {
      const volume = document.getElementById('volume');
      volume.value = '100';
      volume.dispatchEvent(new Event('input'));
    });
  });

  test('pause stops the trace\'s frames and the sound; going on takes up where it stood', async () => {
    const keysRead = framesOf(await traceOf(page), 'key');
    for (const how of ['button', 'Pause key']) {
      const pause = async () => {
        if (how === 'button') {
          await page.mouse.move(300, 300);
          await page.click('#pause');
        } else {
          await page.keyboard.press('Pause');
        }
      };
      await pause();
      await until(page, (s) => s.paused, 'the pause');
      await sleep(300);   // the show's worker hears of it
      const at = (await state(page)).frames;
      const trace = await traceOf(page);
      await page.keyboard.press('KeyQ');   // typed during a pause: not kept
      await sleep(600);
      assert.equal((await state(page)).frames, at, `${how}: no retrace while paused`);
      assert.equal(await traceOf(page), trace, `${how}: nothing traced while paused`);
      assert.equal(await page.evaluate(() => xmasdemo.audioState()), 'suspended');
      await pause();
      await until(page, (s) => !s.paused, 'going on');
      const start = Date.now();
      await sleep(500);
      const ran = (await state(page)).frames - at;
      const seconds = (Date.now() - start) / 1000;
      assert.ok(ran >= 15 && ran <= 70 * seconds + 10, `${how}: ${ran} retraces in ${seconds} s after the pause: nothing raced`);
      assert.equal(await page.evaluate(() => xmasdemo.audioState()), 'running');
      assert.deepEqual(framesOf(await traceOf(page), 'key'), keysRead, `${how}: no key from the pause`);
    }
  });
});

test('a second visit plays with the network gone; a new build is picked up', async () => {
  // A copy of the site on a server of its own, which then goes away.
  const folder = scratch();
  for (const name of siteFiles) fs.copyFileSync(path.join(site, name), path.join(folder, name));
  let own = await startServer(folder);
  const ownAddress = `http://127.0.0.1:${own.server.address().port}/`;
  const page = await openPage(browser, ownAddress, '?seed=6&keys=100');
  try {
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
    });
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
    const kept = await page.evaluate(async () => {
      const names = await caches.keys();
      const cache = await caches.open(names[0]);
      return [names, (await cache.keys()).map((r) => new URL(r.url).pathname)];
    });
    assert.equal(kept[0].length, 1);
    for (const name of ['index.html', 'page.js', 'xmasdemo.js', 'xmasdemo.wasm', 'INTRO.DAT', 'BRIMWEL.DAT', 'audio.js', 'show.js', 'shared.js']) {
      assert.ok(kept[1].includes(`/${name}`), `${name} is kept: ${kept[1]}`);
    }
    own.server.closeAllConnections();
    await new Promise((resolve) => own.server.close(resolve));
    own = null;
    await page.reload();
    await page.waitForFunction(() => window.xmasdemo && xmasdemo.state === 'ready', { timeout: 30000 });
    await page.keyboard.press('Enter');
    await until(page, (s) => s.frames > 140 && s.audio.peak > 0.01, 'the show, offline');
    assert.ok(framesOf(await traceOf(page), 'key').length <= 1);

    // A new build: another page and service worker in the same folder.
    fs.writeFileSync(path.join(folder, 'index.html'),
      fs.readFileSync(path.join(site, 'index.html'), 'utf8').replace('<title>', '<title>new build: '));
    fs.writeFileSync(path.join(folder, 'sw.js'),
      fs.readFileSync(path.join(site, 'sw.js'), 'utf8').replace(/const Version = '[^']*'/, "const Version = 'another'"));
    const port = new URL(ownAddress).port;
    const serveModule = (await import('../serve.js')).default;
    const again = await new Promise((resolve, reject) => {
      serveModule.serve(folder, Number(port)).then(resolve, reject);
    });
    own = { server: again };
    await page.reload();
    await page.waitForFunction(async () => (await caches.keys()).includes('xmasdemo-another'), { timeout: 15000 });
    await page.waitForFunction(async () => (await caches.keys()).length === 1, { timeout: 15000 });
    await page.reload();
    assert.match(await page.title(), /^new build: /);
  } finally {
    await page.close();
    if (own) own.server.close();
  }
});

test('the site stays under 1 MB compressed', () => {
  let packed = 0;
  for (const name of fs.readdirSync(site)) packed += zlib.gzipSync(fs.readFileSync(path.join(site, name)), { level: 9 }).length;
  assert.ok(packed < 1000000, `${packed} bytes gzipped`);
  // And every file of it is one the build means to be there.
  assert.deepEqual(fs.readdirSync(site).sort(), siteFiles.slice().sort());
});

test('without a worker that can draw, the page runs the show itself: the same trace, pixels and sound; a short stall caught up, a long one dropped', async () => {
  const page = await openPage(browser, address, '?seed=5&keys=100,900', async (p) => {
    await p.evaluateOnNewDocument(() => {
      delete HTMLCanvasElement.prototype.transferControlToOffscreen;
    });
  });
  try {
    await page.evaluate(() => xmasdemo.holdAt(300));
    await page.keyboard.press('Enter');
    await until(page, (s) => s.held === 300, 'the hold at frame 300');
    const held = await canvasPixels(page);
    const expected = nativeSnapshot(['--headless', '--seed', '5', '--keys', '100,900'], 300);
    assert.ok(held.equals(expected), 'the canvas holds the native snapshot');
    await page.evaluate(() => xmasdemo.resume());
    // Here the page's own thread mixes the sound: a stall of 150 ms is played through
    // from the worklet's queue and caught up, in step.
    await until(page, (s) => s.frames > 450 && s.audio.played > 0, 'the show under way');
    await sleep(300);
    const lag = await page.evaluate(() => xmasdemo.lag());
    await page.evaluate(() => {
      const begun = performance.now();
      while (performance.now() - begun < 150);
    });
    await sleep(1000);
    const [after, starved] = await page.evaluate(() => [xmasdemo.lag(), xmasdemo.audio.starved]);
    assert.equal(starved, 0, 'no gap in the sound');
    assert.ok(Math.abs(after - lag) < 0.03, `the sound ${lag.toFixed(3)} s behind, then ${after.toFixed(3)} s`);
    // A second is dropped, not caught up: past the longest step (0.2 s), the show's
    // clock lets the rest go.
    const before = await page.evaluate(() => {
      const frames = xmasdemo.frames;
      const begun = performance.now();
      while (performance.now() - begun < 1000);
      return frames;
    });
    const start = Date.now();
    await sleep(500);
    const ran = (await state(page)).frames - before;
    const seconds = (Date.now() - start) / 1000;
    const dropped = await page.evaluate(() => xmasdemo.dropped);
    assert.ok(dropped >= 700, `${dropped} ms dropped`);
    assert.ok(ran >= 15 && ran <= 70 * (seconds + 0.2) + 10, `${ran} retraces in the ${seconds} s after the stall`);
    const end = await until(page, (s) => s.exitCode !== null, 'the end', 90000);
    assert.equal(end.exitCode, 0);
    const headless = runNative(['--headless', '--seed', '5', '--keys', '100,900'], { trace: true });
    assert.deepEqual(lines(await traceOf(page)), lines(headless.trace));
    assert.equal(end.audio.kind, 'worklet');
    assert.ok(end.audio.peak > 0.05, `peak ${end.audio.peak}`);
    // The long stall ran the worklet dry (about 0.8 s of it): a gap, then sound again.
    assert.ok(end.audio.starved > 0 && end.audio.starved < end.audio.rate * 1.2, `${end.audio.starved} frames of silence`);
    assert.deepEqual(page.problems, []);
  } finally {
    await page.close();
  }
});
