import puppeteer from 'puppeteer-core';
import serveModule from '../serve.js';
const { serve } = serveModule;
const server = await serve(process.argv[2], 0);
const port = server.address().port;
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic', '--autoplay-policy=no-user-gesture-required'],
  userDataDir: '/tmp/h2t/profile' + Date.now() });
const page = await browser.newPage();
page.on('console', m => console.log('console:', m.text()));
page.on('pageerror', e => console.log('pageerror:', e.message));
await page.setViewport({ width: 800, height: 600 });
await page.goto(`http://127.0.0.1:${port}/${process.argv[3] || ''}`);
await page.waitForFunction(() => window.xmasdemo && window.xmasdemo.state !== 'loading', { timeout: 20000 });
console.log(await page.evaluate(() => [xmasdemo.state, xmasdemo.readyAt]));
await page.mouse.click(400, 300);
for (let i = 0; i < 10; i++) {
  await new Promise(r => setTimeout(r, 1000));
  console.log(await page.evaluate(() => JSON.stringify([xmasdemo.state, xmasdemo.frames, xmasdemo.exitCode, xmasdemo.firstFrameAt, xmasdemo.audio, xmasdemo.output, document.visibilityState])));
}
await page.screenshot({ path: '/tmp/h2t/shot.png' });
const t = (await page.evaluate(() => xmasdemo.trace())).split('\n').slice(0, 20).join("\n"); console.log(t);
await browser.close();
server.close();
