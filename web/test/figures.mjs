// The web build's figures, printed: the site's transfer size (raw and gzip), the time
// from navigation to the first frame on localhost, the main thread's busy share while
// the village plays, and retraces a second over 30 s.
//   node web/test/figures.mjs      (after scripts/web-test, which installs puppeteer-core)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { launch, openPage, site, sleep, startServer } from './support.mjs';

let raw = 0;
let packed = 0;
const files = [];
for (const name of fs.readdirSync(site).sort()) {
  const bytes = fs.readFileSync(path.join(site, name));
  const gzip = zlib.gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  packed += gzip;
  files.push(`${name} ${bytes.length} (${gzip})`);
}
console.log(`site: ${raw} bytes, ${packed} gzipped: ${files.join(', ')}`);

const { server, address } = await startServer();
const browser = await launch();
try {
  // First frame: the page loaded afresh, clicked as soon as it asks for it.
  const starts = [];
  for (let i = 0; i < 5; i += 1) {
    const page = await openPage(browser, address, `?nocache=${i}`);
    await page.mouse.click(400, 300);
    await page.waitForFunction(() => xmasdemo.firstFrameAt !== null, { timeout: 30000 });
    starts.push(await page.evaluate(() => ({
      ready: xmasdemo.readyAt, click: xmasdemo.startedAt, running: xmasdemo.runningAt,
      frame: xmasdemo.firstFrameAt,
    })));
    await page.close();
  }
  const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const ready = median(starts.map((s) => s.ready));
  const afterClick = median(starts.map((s) => s.frame - s.click));
  const instantiating = median(starts.map((s) => s.running - s.click));
  console.log(`navigation to ready for the click: ${ready.toFixed(0)} ms; click to first frame: ` +
              `${afterClick.toFixed(0)} ms (${instantiating.toFixed(0)} ms of it to instantiate and start); ` +
              `together ${(ready + afterClick).toFixed(0)} ms (median of 5)`);

  // The village: busy share of the main thread over 10 s, then retraces over 30 s.
  const page = await openPage(browser, address, '?seed=7&keys=100');
  await page.mouse.click(400, 300);
  await page.waitForFunction(() => xmasdemo.trace().includes(' scene main\n'), { timeout: 60000 });
  await sleep(3000);
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const metric = async () => {
    const { metrics } = await session.send('Performance.getMetrics');
    const get = (name) => metrics.find((m) => m.name === name).value;
    return { task: get('TaskDuration'), time: get('Timestamp') };
  };
  const a = await metric();
  await sleep(10000);
  const b = await metric();
  console.log(`main thread busy in the village: ${((100 * (b.task - a.task)) / (b.time - a.time)).toFixed(1)}%`);
  const count = () => page.evaluate(() => [xmasdemo.frames, performance.now(), xmasdemo.dropped]);
  const [frames0, t0, dropped0] = await count();
  await sleep(30000);
  const [frames1, t1, dropped1] = await count();
  console.log(`retraces a second over ${((t1 - t0) / 1000).toFixed(1)} s: ` +
              `${((1000 * (frames1 - frames0)) / (t1 - t0)).toFixed(2)} (${frames1 - frames0} retraces; ` +
              `${(dropped1 - dropped0).toFixed(1)} ms of real time dropped)`);
  await page.close();
} finally {
  await browser.close();
  server.close();
}
