// The page in a real browser: Debian's Chromium, headless, driven by
// playwright-core. Each image goes in through the file chooser as a user's
// would; what the page says, the files it hands out and its disk map are
// checked against the native wexelcut on the same image.
//   node --test tests/web_test.mjs   with WEB_SITE, WEB_NATIVE, WEB_OUT set:
//   the built site, the native build (wexelcut, tests/make_image), and the
//   folder for the map's screenshot.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { unzipSync } from 'fflate';

const site = process.env.WEB_SITE;
const native = process.env.WEB_NATIVE;
const out = process.env.WEB_OUT ?? os.tmpdir();
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wexelcut-web-'));

// The browser: from WEB_CHROMIUM, or chromium on PATH.
function chromiumPath() {
  if (process.env.WEB_CHROMIUM) return process.env.WEB_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('chromium not found on PATH (Debian: chromium); or set WEB_CHROMIUM');
}

// The images: the synthetic Wexel X1 disk, a damaged one, another disk, an
// empty file, and a file that is not a D88 image.
const images = {};
function makeImages() {
  images.whole = path.join(work, 'wexel-x1.d88');
  images.damaged = path.join(work, 'damaged.d88');
  execFileSync(path.join(native, 'tests', 'make_image'), [images.whole]);
  execFileSync(path.join(native, 'tests', 'make_image'), ['--damaged', images.damaged]);
  const other = fs.readFileSync(images.whole);
  other[0x2b0 + 16 + 1] ^= 0x20; // the signature's first letter
  images.other = path.join(work, 'other.d88');
  fs.writeFileSync(images.other, other);
  images.empty = path.join(work, 'empty.d88');
  fs.writeFileSync(images.empty, Buffer.alloc(0));
  images.text = path.join(work, 'notes.d88');
  fs.writeFileSync(images.text, 'These are notes, not a disk image.\n'.repeat(150));
}

// What the native program does with an image, in a directory of its own:
// its status, its lines (UTF-8, as the page shows them) and its files.
function cutNatively(image) {
  const dir = fs.mkdtempSync(path.join(work, 'native-'));
  let status = 0;
  let stdout = '';
  let stderr = '';
  try {
    stdout = execFileSync(path.join(native, 'wexelcut'), [image], {
      cwd: dir, env: { ...process.env, LC_ALL: 'C.UTF-8' }, stdio: ['ignore', 'pipe', 'pipe'],
    }).toString();
  } catch (e) {
    status = e.status;
    stdout = e.stdout.toString();
    stderr = e.stderr.toString();
  }
  const files = new Map(fs.readdirSync(dir).map((name) => [name, fs.readFileSync(path.join(dir, name))]));
  // Both streams into one file, in the order the program writes them.
  const both = path.join(work, `merged-${path.basename(dir)}`);
  const fd = fs.openSync(both, 'w');
  try {
    execFileSync(path.join(native, 'wexelcut'), [image], {
      cwd: fs.mkdtempSync(path.join(work, 'merged-')), env: { ...process.env, LC_ALL: 'C.UTF-8' },
      stdio: ['ignore', fd, fd],
    });
  } catch (e) {
    // its status is the one above
  } finally {
    fs.closeSync(fd);
  }
  const merged = fs.readFileSync(both, 'utf8');
  return { status, stdout, stderr, merged, files };
}

let browser;
let server;
let base;

before(async () => {
  makeImages();
  server = http.createServer((request, response) => {
    const file = path.join(site, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
    response.writeHead(200, { 'content-type': types[path.extname(file)] ?? 'text/plain' });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}/index.html`;
  browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// A fresh page at `url` with `image` chosen in its file chooser, once the
// page has said what it makes of it.
async function open(url, image) {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  await page.waitForSelector('body[data-state="ready"]');
  await page.setInputFiles('#file', image);
  await page.waitForSelector('body[data-state="done"]');
  assert.deepEqual(errors, []);
  return { page, context };
}

async function rows(page) {
  return page.$$eval('#files tbody tr', (trs) => trs.map((tr) => ({
    name: tr.cells[0].textContent, length: tr.cells[1].textContent, cut: tr.cells[2].textContent,
  })));
}

async function download(page, locator) {
  const [file] = await Promise.all([page.waitForEvent('download'), locator.click()]);
  return fs.readFileSync(await file.path());
}

// Every file's link, and the ZIP's, give the native program's bytes.
// Chromium lets a page start about ten downloads in a row, and then waits
// for a permission a headless browser never gives: the links are followed
// a few to a fresh page.
async function checkDownloads(url, image, expected) {
  const names = [...expected.files.keys()].sort();
  for (let first = 0; first <= names.length; first += 6) {
    const { page, context } = await open(url, image);
    const links = page.locator('#files a[download]');
    assert.deepEqual((await links.evaluateAll((as) => as.map((a) => a.download))).sort(), names);
    for (const name of names.slice(first, first + 6)) {
      const bytes = await download(page, page.locator(`#files a[download="${name}"]`));
      assert.ok(bytes.equals(expected.files.get(name)), `${name} holds other bytes`);
    }
    if (first + 6 >= names.length) {
      const zip = unzipSync(new Uint8Array(await download(page, page.locator('#all'))));
      assert.deepEqual(Object.keys(zip).sort(), names);
      for (const [name, bytes] of Object.entries(zip)) {
        assert.ok(Buffer.from(bytes).equals(expected.files.get(name)), `${name} in the ZIP holds other bytes`);
      }
    }
    await context.close();
  }
}

async function checkWholeImage(url) {
  const expected = cutNatively(images.whole);
  assert.equal(expected.status, 0);
  const { page, context } = await open(url, images.whole);
  const verdict = await page.textContent('#verdict');
  assert.ok(verdict.startsWith(expected.stdout.split('\n')[0]), verdict);
  assert.ok(verdict.startsWith('WEXEL(X1版)を認識しました.'), verdict);
  const table = await rows(page);
  assert.equal(table.length, 11);
  assert.deepEqual(table.map((r) => r.cut), Array(11).fill('whole'));
  // 80 tracks of 16 sectors, the files' on tracks 2 to 52, nothing missing.
  assert.equal(await page.locator('#map .cell').count(), 80 * 16);
  assert.equal(await page.locator('#map .cell.missing').count(), 0);
  assert.equal(await page.locator('#map .cell[data-file~="PAGE05"]').count(), 57);
  assert.equal(await page.locator('#map .cell[data-file="PAGE04 PAGE05"]').count(), 57);
  await context.close();
  await checkDownloads(url, images.whole, expected);
}

test('the synthetic Wexel image: recognised, eleven files whole, the same bytes as the native cut', async () => {
  await checkWholeImage(base);
});

test('the page opened from file:// works the same', async () => {
  await checkWholeImage(pathToFileURL(path.join(site, 'index.html')).href);
});

test('a damaged image: short and missing as the native program says, marked on the map', async () => {
  const expected = cutNatively(images.damaged);
  assert.equal(expected.status, 2);
  const { page, context } = await open(base, images.damaged);
  const table = await rows(page);
  // The native lines: "NAME: TOTAL ... READ ..." for each file cut short.
  const short = new Map([...expected.stderr.matchAll(/^(\S+): (\d+) \S+ (\d+) /gm)].map((m) => [m[1], m]));
  assert.deepEqual([...short.keys()].sort(), ['PAGE03', 'PAGE07']);
  for (const row of table) {
    const said = short.get(row.name);
    assert.equal(row.cut, said ? `short: ${said[3]} of ${said[2]} bytes read, the rest zero` : 'whole', row.name);
  }
  assert.equal(await page.textContent('#messages'), expected.merged.trimEnd());

  // PAGE07's missing sector 5 of track 30, and PAGE03's short sector 3 of track 14.
  assert.equal(await page.locator('#map .cell.missing').count(), 1);
  const missing = page.locator('#map .cell.missing[data-file="PAGE07"]');
  assert.equal(await missing.count(), 1);
  assert.equal(await missing.getAttribute('data-track'), '30');
  assert.equal(await missing.getAttribute('data-r'), '5');
  const shortCell = page.locator('#map .cell[data-track="14"][data-r="3"]');
  assert.equal(await shortCell.getAttribute('data-kind'), 'odd-length');
  assert.equal(await shortCell.getAttribute('data-file'), 'PAGE03');
  await shortCell.focus();
  assert.match(await page.textContent('#cell-info'), /C 7 H 0 R 3 N 1, 128 bytes; 128 bytes, shorter than the 256 of N 1; part of PAGE03/);
  await page.locator('#map-section').screenshot({ path: path.join(out, 'web-map-damaged.png') });
  await context.close();
  await checkDownloads(base, images.damaged, expected);
});

for (const [name, image, says] of [
  ['another disk', 'other', /not the Wexel disk, X1 edition/],
  ['an empty file', 'empty', /The file is empty: it is not a D88 image/],
  ['a file that is not a D88 image', 'text', /not a D88 image/],
]) {
  test(`${name}: the page says so, and nothing can be downloaded`, async () => {
    const { page, context } = await open(base, images[image]);
    assert.match(await page.textContent('#verdict'), says);
    assert.equal(await page.locator('a[download]:visible').count(), 0);
    assert.equal(await page.locator('#files').isVisible(), false);
    await context.close();
  });
}

test('the page and its module weigh at most 400 KB, and a cut is timed', async () => {
  const weight = fs.readdirSync(site).reduce((sum, name) => sum + fs.statSync(path.join(site, name)).size, 0);
  console.log(`page weight: ${weight} bytes (${fs.readdirSync(site).join(', ')})`);
  assert.ok(weight <= 400 * 1024, `${weight} bytes`);

  // Reported, not asserted: a timed test would fail on a loaded machine.
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(base);
  await page.waitForSelector('body[data-state="ready"]');
  const times = await page.evaluate((bytes) => {
    const image = new Uint8Array(bytes);
    const runs = [];
    for (let i = 0; i < 30; ++i) {
      const start = performance.now();
      window.wexelcutPage.cutImage(image);
      runs.push(performance.now() - start);
    }
    return runs.sort((a, b) => a - b);
  }, [...fs.readFileSync(images.whole)]);
  console.log(`cut of the standard image in the page: median ${times[15].toFixed(2)} ms, ` +
    `fastest ${times[0].toFixed(2)} ms, slowest ${times[29].toFixed(2)} ms over 30 runs`);
  await context.close();
});
