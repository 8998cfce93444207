// Where the page's main thread spends its time while the village plays, from Chromium's
// own trace: the share of the time its thread is busy with a task, and the longest
// kinds of work inside those tasks. Given more than one built site, it measures them in
// turn, round after round, so that a busy machine weighs on each alike.
//   node web/test/busy.mjs [SITE_FOLDER...]     (default: build-web/site)
import { launch, sleep, site } from './support.mjs';
import serveModule from '../serve.js';

const sites = process.argv.length > 2 ? process.argv.slice(2) : [site];
const Rounds = 3;
const Seconds = 6;

async function measure(browser, folder) {
  const server = await serveModule.serve(folder, 0);
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/?seed=7&keys=100`);
    await page.waitForFunction(() => window.xmasdemo && xmasdemo.state === 'ready', { timeout: 30000 });
    await page.mouse.click(400, 300);
    await page.waitForFunction(() => xmasdemo.trace().includes(' scene main\n'), { timeout: 60000 });
    await sleep(2000);
    await page.tracing.start({ categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'toplevel', 'v8.execute'] });
    await sleep(Seconds * 1000);
    const events = JSON.parse(Buffer.from(await page.tracing.stop()).toString()).traceEvents;
    const names = new Map();
    for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name);
    let first = Infinity;
    let last = 0;
    const threads = new Map();
    for (const e of events) {
      if (e.ph !== 'X' || !e.dur) continue;
      first = Math.min(first, e.ts);
      last = Math.max(last, e.ts + e.dur);
      const key = `${e.pid}:${e.tid}`;
      if (names.get(key) !== 'CrRendererMain') continue;
      if (!threads.has(key)) threads.set(key, []);
      threads.get(key).push(e);
    }
    // The page's renderer: the main thread with the most work.
    let best = { busy: 0, kinds: new Map() };
    for (const list of threads.values()) {
      list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
      let end = 0;
      let busy = 0;
      const kinds = new Map();
      const stack = [];
      for (const e of list) {
        while (stack.length > 0 && stack[stack.length - 1] <= e.ts) stack.pop();
        if (e.ts >= end) {
          busy += e.dur;
          end = e.ts + e.dur;
        }
        // What runs two levels into a task: the kind of work (a timer, a frame, a message).
        if (stack.length === 2) kinds.set(e.name, (kinds.get(e.name) || 0) + e.dur);
        stack.push(e.ts + e.dur);
      }
      if (busy > best.busy) best = { busy, kinds };
    }
    const span = last - first;
    return {
      busy: (100 * best.busy) / span,
      kinds: [...best.kinds].sort((a, b) => b[1] - a[1]).slice(0, 4)
        .map(([name, time]) => `${name} ${((100 * time) / span).toFixed(2)}%`).join(', '),
    };
  } finally {
    await context.close();
    server.close();
  }
}

const browser = await launch();
try {
  const results = new Map(sites.map((folder) => [folder, []]));
  for (let round = 0; round < Rounds; round += 1) {
    for (const folder of sites) {
      const result = await measure(browser, folder);
      results.get(folder).push(result);
      console.log(`${folder}: main thread busy ${result.busy.toFixed(2)}% of ${Seconds} s (${result.kinds})`);
    }
  }
  for (const [folder, list] of results) {
    const shares = list.map((r) => r.busy).sort((a, b) => a - b);
    console.log(`${folder}: median ${shares[Math.floor(shares.length / 2)].toFixed(2)}%, ` +
                `${shares[0].toFixed(2)} to ${shares[shares.length - 1].toFixed(2)}% over ${Rounds} runs`);
  }
} finally {
  await browser.close();
}
