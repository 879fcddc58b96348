// The longest pauses of the page's thread for each action a user takes, in
// headless Chromium and Firefox ESR: a 50 MB file taken and refused, the
// standard image's first open and the next, a file of 150 disks of 40
// tracks (each with a problem; 64 listed) opened, a disk changed, a
// problem on another disk, the language switched with 64 disks open, the
// first switch to Japanese, and a disk of 300 files opened, re-worded and a
// file marked. Each action is watched from its start to the page's rest:
// the long tasks (over 50 ms; Chromium's alone tells them), the longest
// gap between timers run one after another (a task that holds the thread
// holds them up), and between frames.
//   node bench/web_pauses.mjs SITE NATIVE [RUNS]
// SITE is build-web/site, NATIVE a native build with tests/make_image
// (build-web-native); WEB_BROWSERS names the browsers (chromium,firefox).
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { browsers, readyToDrop, dropReady, chooseLanguage, openImage } from '../tests/web/driving.mjs';
import { images, makeImages } from '../tests/web/images.mjs';

const [site, native, runs = '3'] = process.argv.slice(2);
if (!site || !native) {
  console.error('usage: node bench/web_pauses.mjs SITE NATIVE [RUNS]');
  process.exit(1);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wexelcut-pauses-'));
makeImages(work, native);
// The site, and the images under /images/, as the tests serve them.
const server = http.createServer((request, response) => {
  const asked = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  const root = path.resolve(asked.startsWith('/images/') ? work : site);
  const file = path.join(root, asked.replace(/^\/images\//, '/'));
  if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    response.writeHead(404).end();
    return;
  }
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  response.writeHead(200, { 'content-type': types[path.extname(file)] ?? 'text/plain' });
  response.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/index.html`;

async function startWatch(page) {
  await page.evaluate(() => new Promise((resolve) => {
    const watch = { tasks: [], gap: 0, frameGap: 0, on: true };
    window.pageWatch = watch;
    if (PerformanceObserver.supportedEntryTypes?.includes('longtask')) {
      watch.observer = new PerformanceObserver((list) => watch.tasks.push(...list.getEntries().map((e) => e.duration)));
      watch.observer.observe({ type: 'longtask' });
    }
    let lastTick = performance.now();
    const tick = () => {
      const now = performance.now();
      watch.gap = Math.max(watch.gap, now - lastTick);
      lastTick = now;
      if (watch.on) setTimeout(tick, 0);
    };
    let lastFrame = performance.now();
    const frame = (now) => {
      watch.frameGap = Math.max(watch.frameGap, now - lastFrame);
      lastFrame = now;
      if (watch.on) requestAnimationFrame(frame);
    };
    setTimeout(tick, 0);
    requestAnimationFrame((now) => {
      lastFrame = now;
      requestAnimationFrame(frame);
      resolve();
    });
  }));
}

async function stopWatch(page) {
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => {
    const watch = window.pageWatch;
    watch.on = false;
    watch.observer?.disconnect();
    resolve({ gap: watch.gap, frameGap: watch.frameGap, tasks: watch.observer ? watch.tasks : null });
  }))));
}

// Each action's figures over the runs: the worst pause, between frames,
// and the long tasks.
const figures = new Map();
function record(browser, what, { gap, frameGap, tasks }) {
  const key = `${browser}: ${what}`;
  const seen = figures.get(key) ?? { gaps: [], frames: [], tasks: [] };
  seen.gaps.push(gap);
  seen.frames.push(frameGap);
  if (tasks) seen.tasks.push(...tasks.filter((d) => d > 50));
  seen.observable = !!tasks;
  figures.set(key, seen);
}

const settled = (page, test, arg) => page.waitForFunction(test, { timeout: 120000 }, arg);
const done = () => document.body.dataset.state === 'done' && (document.body.dataset.worded ?? 'yes') === 'yes';

async function watched(page, browser, what, action) {
  await startWatch(page);
  await action();
  record(browser, what, await stopWatch(page));
}

async function openPage(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 }).catch(() => {});
  await page.goto(base);
  await page.waitForSelector('body[data-state="ready"]', { timeout: 60000 });
  return page;
}

async function measure(browser, name) {
  let page = await openPage(browser);
  await page.evaluate(() => {
    const bytes = new Uint8Array(50 * 1024 * 1024);
    for (let at = 0; at < bytes.length; at += 65536) crypto.getRandomValues(bytes.subarray(at, at + 65536));
    bytes.fill(0xff, 0x1c, 0x20);
    window.filesToDrop = [new File([bytes], 'large.d88')];
  });
  await watched(page, name, 'a 50 MB file taken and refused', async () => {
    await dropReady(page);
    await settled(page, done);
  });
  for (const round of ['first', 'next']) {
    await readyToDrop(page, [images.whole]);
    await watched(page, name, `the standard image's ${round} open`, async () => {
      await dropReady(page);
      await settled(page, done);
    });
  }
  await page.close();

  page = await openPage(browser);
  await readyToDrop(page, [images.many150]);
  await watched(page, name, 'opening a file of 150 disks', async () => {
    await dropReady(page);
    await settled(page, done);
  });
  await watched(page, name, 'changing disk', async () => {
    await page.click('#disk-list li:nth-child(2) button');
    await settled(page, () => window.wexelcutPage.current().diskIndex === 1 && document.body.dataset.state === 'done');
  });
  await watched(page, name, 'a problem on another disk', async () => {
    await page.evaluate(() => {
      const headings = [...document.querySelectorAll('#problems-list h3')];
      headings[9].nextElementSibling.nextElementSibling.querySelector('button.problem').click();
    });
    await settled(page, () => window.wexelcutPage.current().diskIndex === 9 && document.body.dataset.state === 'done'
      && window.wexelcutPage.current().cursor !== null);
  });
  for (const language of ['ja', 'en']) {
    await watched(page, name, `the language switched to ${language} with 64 disks open`, () => chooseLanguage(page, language));
  }
  await page.close();

  page = await openPage(browser);
  await openImage(page, images.whole);
  await watched(page, name, 'the first switch to Japanese', () => chooseLanguage(page, 'ja'));
  await chooseLanguage(page, 'en');
  await page.close();

  page = await openPage(browser);
  await readyToDrop(page, [images.fat12many]);
  await watched(page, name, 'opening a disk of 300 files', async () => {
    await dropReady(page);
    await settled(page, done);
  });
  await watched(page, name, 'the language switched to ja with 300 files listed', () => chooseLanguage(page, 'ja'));
  await watched(page, name, 'a file of the 300 marked', async () => {
    await page.click('#fs-files button.mark');
    await settled(page, () => document.querySelector('#fs-files button.mark').getAttribute('aria-pressed') === 'true');
  });
  await chooseLanguage(page, 'en');
  await page.close();
}

const wanted = (process.env.WEB_BROWSERS ?? 'chromium,firefox').split(',').filter(Boolean);
for (const name of wanted) {
  const browser = await puppeteer.launch({ headless: true, ...browsers[name]() });
  try {
    for (let i = 0; i < Number(runs); ++i) await measure(browser, name);
  } finally {
    await browser.close();
  }
}
server.close();
fs.rmSync(work, { recursive: true, force: true });

const ms = (values) => `${Math.round(Math.min(...values))}-${Math.round(Math.max(...values))} ms`;
console.log(`longest pause of the page's thread (between timers; between frames), ${runs} runs, and long tasks over 50 ms:`);
for (const [key, { gaps, frames, tasks, observable }] of figures) {
  const long = observable ? (tasks.length ? tasks.map(Math.round).join(', ') : 'none') : 'not observable';
  console.log(`  ${key}: ${ms(gaps)}; frames ${ms(frames)}; long tasks ${long}`);
}
