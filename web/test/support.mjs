// What the browser test and the figures share: the built site on a local server,
// Debian's chromium driven through puppeteer-core (which downloads no browser), and
// the native program to compare with.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

import serveModule from '../serve.js';

const here = path.dirname(fileURLToPath(import.meta.url));
export const top = path.resolve(here, '../..');
export const site = process.env.XMAS_SITE || path.join(top, 'build-web/site');
export const native = process.env.XMAS_NATIVE || path.join(top, 'build/xmasdemo');
export const nativeData = path.dirname(native);
const chromium = process.env.XMAS_CHROMIUM || '/usr/bin/chromium';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A scratch folder that goes when the process ends.
const scratchFolders = [];
process.on('exit', () => {
  for (const folder of scratchFolders) fs.rmSync(folder, { recursive: true, force: true });
});
export function scratch() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'xmasdemo-web-'));
  scratchFolders.push(folder);
  return folder;
}

// What the build puts in the site.
export const siteFiles = [
  'index.html', 'page.js', 'xmasdemo.js', 'xmasdemo.wasm', 'INTRO.DAT', 'BRIMWEL.DAT', 'audio.js',
  'show.js', 'shared.js', 'sw.js', 'manifest.webmanifest', 'poster.png', 'preview.png', 'icon-32.png',
  'icon-192.png', 'icon-512.png',
];

export async function startServer(root = site) {
  for (const name of siteFiles) {
    if (!fs.existsSync(path.join(root, name))) throw new Error(`${root} has no ${name}: run scripts/web first`);
  }
  const server = await serveModule.serve(root, 0);
  return { server, address: `http://127.0.0.1:${server.address().port}/` };
}

export async function launch() {
  const args = [
    '--disable-gpu',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
    '--disable-quic',
  ];
  // Chromium's sandbox cannot start as root; anyone else keeps it.
  if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args,
    userDataDir: scratch(),
    defaultViewport: { width: 800, height: 600 },
  });
}

// Loads the page, each in a browser context of its own (its own service worker and
// caches), and waits until it asks for its first click or key. page.problems: the
// page's errors; page.lines: what it wrote to the console.
export async function openPage(browser, address, query = '', prepare = null) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const close = page.close.bind(page);
  page.close = async () => {
    await close();
    await context.close();
  };
  const problems = [];
  const consoleLines = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => consoleLines.push(message.text()));
  if (prepare) await prepare(page);
  await page.goto(address + query);
  await page.waitForFunction(() => window.xmasdemo && window.xmasdemo.state !== 'loading', { timeout: 30000 });
  page.problems = problems;
  page.lines = consoleLines;
  return page;
}

export function state(page) {
  return page.evaluate(() => ({
    state: xmasdemo.state,
    frames: xmasdemo.frames,
    exitCode: xmasdemo.exitCode,
    held: xmasdemo.held,
    paused: xmasdemo.paused,
    audio: { ...xmasdemo.audio },
  }));
}

// Waits (polling the page) until test(state) holds; fails after timeout ms.
export async function until(page, test, what, timeout = 60000) {
  const end = Date.now() + timeout;
  let last = null;
  while (Date.now() < end) {
    last = await state(page);
    if (test(last)) return last;
    if (last.state === 'failed') break;
    await sleep(50);
  }
  throw new Error(`waited in vain for ${what}; last: ${JSON.stringify(last)}`);
}

export function traceOf(page) {
  return page.evaluate(() => xmasdemo.trace());
}

// Runs the native program; gives its exit code, standard output and error, and the
// trace when tracing was asked for.
export function runNative(args, { trace = false } = {}) {
  const folder = scratch();
  const traceFile = path.join(folder, 'trace.txt');
  const all = trace ? [...args, '--trace', traceFile] : args;
  const result = spawnSync(native, all, { encoding: 'utf8', timeout: 120000 });
  if (result.error) throw result.error;
  return {
    code: result.status,
    stdout: result.stdout,
    stderr: result.stderr,
    trace: trace ? fs.readFileSync(traceFile, 'utf8') : null,
  };
}

// The native snapshot of retrace frame as RGBA bytes (through its colour table).
export function nativeSnapshot(args, frame) {
  const folder = scratch();
  const png = path.join(folder, `frame${frame}.png`);
  const result = runNative([...args, '--snapshot', `${frame}:${png}`]);
  if (!fs.existsSync(png)) throw new Error(`no snapshot: ${result.stderr}`);
  return execFileSync('convert', [png, '-depth', '8', 'rgba:-'], { maxBuffer: 1 << 22 });
}

// The canvas's own pixels, 320 x 200 RGBA (read where it is drawn: in its worker).
export async function canvasPixels(page) {
  const bytes = await page.evaluate(async () => {
    const data = await xmasdemo.pixels();
    let text = '';
    for (let i = 0; i < data.length; i += 1) text += String.fromCharCode(data[i]);
    return btoa(text);
  });
  return Buffer.from(bytes, 'base64');
}

export async function canvasBox(page) {
  return page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return {
      x: box.x, y: box.y, width: box.width, height: box.height,
      pageWidth: document.documentElement.clientWidth,
      pageHeight: document.documentElement.clientHeight,
    };
  });
}
