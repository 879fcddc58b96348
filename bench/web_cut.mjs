// The page's cut of the standard image, timed in headless Chromium: the
// median, fastest and slowest of repeated cuts after the module has loaded,
// and the time from opening the page to its module being ready.
//   node bench/web_cut.mjs SITE IMAGE [RUNS]
// SITE is build-web/site; IMAGE the standard image (make_image writes it).
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const [site, image, runs = '200'] = process.argv.slice(2);
if (!site || !image) {
  console.error('usage: node bench/web_cut.mjs SITE IMAGE [RUNS]');
  process.exit(1);
}
const executable = process.env.WEB_CHROMIUM ??
  (process.env.PATH ?? '').split(path.delimiter).map((d) => path.join(d, 'chromium')).find(fs.existsSync);
const browser = await chromium.launch({
  executablePath: executable,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
});
const page = await browser.newPage();
const opened = Date.now();
await page.goto(pathToFileURL(path.resolve(site, 'index.html')).href);
await page.waitForSelector('body[data-state="ready"]');
const ready = Date.now() - opened;
const times = await page.evaluate(([bytes, count]) => {
  const data = new Uint8Array(bytes);
  const out = [];
  for (let i = 0; i < count; ++i) {
    const start = performance.now();
    window.wexelcutPage.cutImage(data);
    out.push(performance.now() - start);
  }
  return out.sort((a, b) => a - b);
}, [[...fs.readFileSync(image)], Number(runs)]);
await browser.close();
const weight = fs.readdirSync(site).reduce((sum, f) => sum + fs.statSync(path.join(site, f)).size, 0);
console.log(`page and module: ${weight} bytes`);
console.log(`page opened to module ready: ${ready} ms`);
console.log(`cut of the standard image, ${times.length} runs: median ${times[times.length >> 1].toFixed(2)} ms, ` +
  `fastest ${times[0].toFixed(2)} ms, slowest ${times[times.length - 1].toFixed(2)} ms`);
