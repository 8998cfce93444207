// Screenshots of the page as a visitor sees it, on a desktop (1366 x 768) and on a phone
// (390 x 844 at device scale 3): the first screen, the controls over the show, the end.
//   node web/test/screens.mjs FOLDER      (after scripts/web-test, which installs puppeteer-core)
import fs from 'node:fs';
import path from 'node:path';

import { launch, openPage, sleep, startServer, until } from './support.mjs';

const folder = process.argv[2];
if (!folder) {
  console.error('usage: node web/test/screens.mjs FOLDER');
  process.exit(2);
}
fs.mkdirSync(folder, { recursive: true });
const sizes = [
  ['desktop', { width: 1366, height: 768, deviceScaleFactor: 1 }],
  ['phone', { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
];

const { server, address } = await startServer();
const browser = await launch();
try {
  for (const [name, viewport] of sizes) {
    const page = await openPage(browser, address, '?seed=7&keys=150,1100', (p) => p.setViewport(viewport));
    await sleep(300);
    await page.screenshot({ path: path.join(folder, `${name}-first.png`) });
    await page.keyboard.press('Enter');
    await until(page, (s) => s.frames > 900, 'the village');
    if (viewport.hasTouch) await page.touchscreen.tap(viewport.width / 2, viewport.height - 200);
    else await page.mouse.move(viewport.width / 2, viewport.height / 2);
    await sleep(400);
    await page.screenshot({ path: path.join(folder, `${name}-controls.png`) });
    await until(page, (s) => s.exitCode !== null, 'the end', 60000);
    await sleep(300);
    await page.screenshot({ path: path.join(folder, `${name}-end.png`) });
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
console.log(`screenshots in ${folder}`);
