// The web build in a real browser (Debian's chromium, headless), against the native
// program: the same trace, the same pixels, keys and taps that end the title card and
// the show, sound that is not silence, a hidden tab that pauses, failures on the page.
//   scripts/web-test     (builds the site, installs what it needs, runs this)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  canvasBox, canvasPixels, launch, nativeSnapshot, openPage, runNative, scratch, site, sleep,
  startServer, state, traceOf, until,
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

  test('the sound is rendered at the audio context\'s rate and is not silence', () => {
    assert.ok(result.audio.rate >= 8000, `rate ${result.audio.rate}`);
    // Some 15 seconds of show, at least half of it rendered.
    assert.ok(result.audio.frames > result.audio.rate * 7, `${result.audio.frames} frames rendered`);
    assert.ok(result.audio.peak > 0.05, `peak ${result.audio.peak}`);
  });

  test('the end is shown with the exit code and a way to watch again', async () => {
    const text = await page.evaluate(() => document.getElementById('notice').innerText);
    assert.match(text, /the show has ended/);
    assert.match(text, /exit code 0/);
    assert.equal(await page.evaluate(() => document.getElementById('again').hidden), false);
    assert.deepEqual(page.problems, []);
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

test('a stall of the page is dropped, not caught up', async () => {
  const page = await openPage(browser, address, '?seed=3&keys=100');
  try {
    await page.mouse.click(400, 300);
    await until(page, (s) => s.frames > 300, 'the show under way');
    // The main thread busy for a second: no animation frame, no audio callback. The
    // frames counted from just before it to half a second after are those of about
    // half a second, not of a second and a half.
    const [before, stalledFor] = await page.evaluate(() => {
      const frames = xmasdemo.frames;
      const start = performance.now();
      while (performance.now() - start < 1000);
      return [frames, performance.now() - start];
    });
    const start = Date.now();
    await sleep(500);
    const later = await state(page);
    const after = (Date.now() - start) / 1000;
    const ran = later.frames - before;
    assert.ok(stalledFor >= 1000);
    const dropped = await page.evaluate(() => xmasdemo.dropped);
    assert.ok(dropped >= 900, `${dropped} ms dropped`);
    assert.ok(ran >= 15 && ran <= 70 * after + 10, `${ran} frames in the ${after} s after the stall`);
  } finally {
    await page.close();
  }
});

test('a hidden tab pauses the show and its sound; back, it goes on without a burst', async () => {
  const page = await openPage(browser, address, '?seed=3&keys=100');
  try {
    await page.mouse.click(400, 300);
    await until(page, (s) => s.frames > 600, 'the village');
    const other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'hidden');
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
    // are dropped.
    const after = (Date.now() - start) / 1000;
    const ran = later.frames - stillHidden.frames;
    assert.ok(ran >= 15 && ran <= 70 * after + 10, `${ran} frames in the ${after} s after`);
    const dropped = await page.evaluate(() => xmasdemo.dropped);
    assert.ok(dropped >= 1900, `${dropped} ms dropped`);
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

describe('70 retraces a second at any display rate', () => {
  // The page's animation frames replaced by ones at the given rate.
  for (const rate of [30, 60, 120, 144]) {
    test(`${rate} Hz`, async () => {
      const page = await openPage(browser, address, '?seed=5&keys=100', async (p) => {
        await p.evaluateOnNewDocument((hz) => {
          const start = performance.now();
          let next = 1;
          window.requestAnimationFrame = (callback) => {
            const due = start + (next * 1000) / hz;
            next += 1;
            return setTimeout(() => callback(performance.now()), Math.max(0, due - performance.now()));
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

describe('failures are shown on the page as the program says them', () => {
  // What the page gets of one data file instead of the real one (missing: a 404), and
  // the native program's run with the same data folder.
  const cases = [
    { name: 'a data file that cannot be fetched', query: '', file: 'INTRO.DAT', bytes: null, args: [], code: 1 },
    { name: 'a data file cut short', query: '?keys=50', file: 'BRIMWEL.DAT', bytes: 4000, args: ['--keys', '50'], code: 1 },
    { name: 'bad keys in the address', query: '?keys=soon', file: null, args: ['--keys', 'soon'], code: 2 },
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
          .map((line) => (folder === null ? line : line.split(folder).join('/data')));
        assert.ok(said.length > 0);
        const text = await page.evaluate(() => document.getElementById('notice').innerText);
        for (const line of said) assert.ok(text.includes(line), `the page shows "${line}":\n${text}`);
        assert.match(text, new RegExp(`exit code ${item.code}`));
      } finally {
        await page.close();
      }
    });
  }
});
