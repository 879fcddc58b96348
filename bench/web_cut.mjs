// The page's work on an image, timed in headless Chromium: the time from
// opening the page to its program being ready, then, over repeated runs,
// the time from handing the page an image to its map being drawn, and the
// longest pause of the page's thread meanwhile.
//   node bench/web_cut.mjs SITE IMAGE [RUNS]
// SITE is build-web/site; IMAGE any image (make_image writes the standard
// one).
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const [site, image, runs = '20'] = process.argv.slice(2);
if (!site || !image) {
  console.error('usage: node bench/web_cut.mjs SITE IMAGE [RUNS]');
  process.exit(1);
}
const executablePath = process.env.WEB_CHROMIUM ??
  (process.env.PATH ?? '').split(path.delimiter).map((d) => path.join(d, 'chromium')).find(fs.existsSync);
const browser = await puppeteer.launch({
  executablePath,
  headless: true,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
});
const page = await browser.newPage();
const opened = Date.now();
await page.goto(pathToFileURL(path.resolve(site, 'index.html')).href);
await page.waitForSelector('body[data-state="ready"]');
const ready = Date.now() - opened;
const data = fs.readFileSync(image).toString('base64');
const results = await page.evaluate(async (data, name, count) => {
  const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
  const times = [];
  let longest = 0;
  for (let i = 0; i < count; ++i) {
    let last = performance.now();
    const beat = setInterval(() => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
    }, 5);
    const start = performance.now();
    document.body.dataset.state = 'dropping';
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], name));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    while (document.body.dataset.state !== 'done') await new Promise((r) => setTimeout(r, 1));
    times.push(performance.now() - start);
    clearInterval(beat);
  }
  return { times: times.sort((a, b) => a - b), longest };
}, data, path.basename(image), Number(runs));
await browser.close();
const weight = fs.readdirSync(site).reduce((sum, f) => sum + fs.statSync(path.join(site, f)).size, 0);
const { times, longest } = results;
console.log(`page and module: ${weight} bytes`);
console.log(`page opened to program ready: ${ready} ms`);
console.log(`image handed over to map drawn, ${times.length} runs: median ${times[times.length >> 1].toFixed(1)} ms, ` +
  `fastest ${times[0].toFixed(1)} ms, slowest ${times[times.length - 1].toFixed(1)} ms`);
console.log(`longest pause of the page's thread: ${longest.toFixed(1)} ms`);
