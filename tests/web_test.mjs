// The page in two real browsers, Debian's Chromium and Firefox ESR, driven
// by puppeteer-core (which runs on Debian 12's Node.js 18): the cut's files
// against the native program's bytes, the map by keyboard and pointer, the
// details beside the map, a record's bytes by its place in its track, the
// disk summary with its counts of findings, several disks and a file of
// more than 64, colours and contrast, no long task while a large file is
// taken, drops anywhere, and axe-core over each state of the page.
//   WEB_SITE=build-web/site WEB_NATIVE=build-web-native node --test tests/web_test.mjs
// WEB_BROWSERS names the browsers to use (chromium,firefox); WEB_OUT is
// where the screenshots go.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { unzipSync } from 'fflate';

const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const site = process.env.WEB_SITE;
const native = process.env.WEB_NATIVE;
const out = process.env.WEB_OUT ?? os.tmpdir();
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wexelcut-web-'));
const wanted = (process.env.WEB_BROWSERS ?? 'chromium,firefox').split(',').filter(Boolean);

// A browser's program: named by the environment, or found on PATH.
function onPath(...names) {
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

const browsers = {
  chromium: () => ({
    executablePath: process.env.WEB_CHROMIUM ?? onPath('chromium', 'chromium-browser'),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  }),
  firefox: () => ({
    browser: 'firefox',
    executablePath: process.env.WEB_FIREFOX ?? onPath('firefox-esr', 'firefox'),
  }),
};

// ---- Images --------------------------------------------------------------------

const images = {};

function le32(bytes, at, value) {
  bytes[at] = value & 0xff;
  bytes[at + 1] = (value >>> 8) & 0xff;
  bytes[at + 2] = (value >>> 16) & 0xff;
  bytes[at + 3] = (value >>> 24) & 0xff;
}

// A disk written byte by byte: tracks of `sectors` records of 128 << n
// bytes each, C = track >> 1, H = track & 1; a count of 0 for an
// unformatted track.
function disk({ name = '', media = 0, tracks = 0, sectors = 16, n = 1, unformatted = false }) {
  const length = unformatted ? 0 : 128 << n;
  const perTrack = unformatted ? 16 : sectors * (16 + length);
  const bytes = new Uint8Array(0x2b0 + tracks * perTrack);
  new TextEncoder().encodeInto(name, bytes);
  bytes[0x1b] = media;
  le32(bytes, 0x1c, bytes.length);
  for (let track = 0; track < tracks; ++track) {
    const start = 0x2b0 + track * perTrack;
    le32(bytes, 0x20 + 4 * track, start);
    for (let s = 0; s < (unformatted ? 1 : sectors); ++s) {
      const at = start + s * (16 + length);
      bytes.set([track >> 1, track & 1, s + 1, n, unformatted ? 0 : sectors, 0], at);
      bytes[at + 14] = length & 0xff;
      bytes[at + 15] = length >> 8;
      for (let i = 0; i < length; ++i) bytes[at + 16 + i] = (track * 31 + s * 7 + i) & 0xff;
    }
  }
  return bytes;
}

function makeImages() {
  const write = (name, bytes) => {
    images[name] = path.join(work, `${name}.d88`);
    fs.writeFileSync(images[name], bytes);
  };
  images.whole = path.join(work, 'whole.d88');
  images.damaged = path.join(work, 'damaged.d88');
  execFileSync(path.join(native, 'tests', 'make_image'), [images.whole]);
  execFileSync(path.join(native, 'tests', 'make_image'), ['--damaged', images.damaged]);
  const other = fs.readFileSync(images.whole);
  other[0x2b0 + 16 + 1] ^= 0x20; // the signature's first letter
  write('other', other);
  write('empty', new Uint8Array(0));
  write('text', Buffer.from('These are notes, not a disk image.\n'.repeat(150)));
  write('hd', disk({ name: 'HD DISK', media: 0x20, tracks: 4, sectors: 8, n: 3 }));
  write('unformatted', disk({ name: 'BLANK', tracks: 4, unformatted: true }));
  write('two', Buffer.concat([disk({ name: 'FIRST', tracks: 2 }), disk({ name: '', media: 0x10, tracks: 3 })]));
  // CRC errors on three tracks, a deleted-data mark, and a repeated ID:
  // sector 12 of track 3 has the ID of its sector 4 (R 4), and bytes of
  // its own.
  const flawed = disk({ name: 'FLAWED', tracks: 4 });
  flawed[recordAt(0, 2) + 7] = 0x10;
  flawed[recordAt(1, 1) + 8] = 0xb0;
  flawed[recordAt(2, 4) + 8] = 0xb0;
  flawed[recordAt(3, 8) + 8] = 0xa0;
  flawed[recordAt(3, 11) + 2] = 4;
  write('flawed', flawed);
  // The Wexel image with CRC errors on three tracks, a deleted-data mark,
  // a repeated ID (R 4 again as sector 12 of track 3, so that the file
  // needing R 12 there finds it missing), and the table entry of track 80
  // at the disk's end: a track of findings and no squares.
  const problems = fs.readFileSync(images.whole);
  problems[recordAt(0, 2) + 7] = 0x10;
  problems[recordAt(1, 1) + 8] = 0xb0;
  problems[recordAt(2, 4) + 8] = 0xb0;
  problems[recordAt(3, 8) + 8] = 0xa0;
  problems[recordAt(3, 11) + 2] = 4;
  le32(problems, 0x20 + 4 * 80, problems.length);
  write('problems', problems);
  // Text in the boot sector: ASCII, half-width katakana (ｱｲｳ), and 漢字 in
  // Shift-JIS.
  const kana = disk({ name: 'KANA', tracks: 2 });
  kana.set([0x41, 0x42, 0x43, 0xb1, 0xb2, 0xb3, 0x8a, 0xbf, 0x8e, 0x9a], recordAt(0, 0) + 16);
  write('kana', kana);
  // 200 disks of 960 bytes: 64 are listed, and 136 * 960 bytes follow them.
  write('many', Buffer.concat(Array.from({ length: 200 }, () => disk({ name: 'MANY', tracks: 1, sectors: 1 }))));
  // A disk, then a header whose size of 0 leads back to itself: the scan
  // takes it 63 times.
  write('looping', Buffer.concat([disk({ name: 'FIRST', tracks: 1, sectors: 1 }), new Uint8Array(0x2b0)]));
}

// Where record `s` (0-based) of `track` lies in a disk() of 16 sectors of
// 256 bytes to the track.
function recordAt(track, s) {
  return 0x2b0 + track * 16 * 272 + s * 272;
}

function cutNatively(image) {
  const dir = fs.mkdtempSync(path.join(work, 'native-'));
  const both = path.join(work, `merged-${path.basename(dir)}`);
  const fd = fs.openSync(both, 'w');
  let status = 0;
  try {
    execFileSync(path.join(native, 'wexelcut'), [image], {
      cwd: dir, env: { ...process.env, LC_ALL: 'C.UTF-8' }, stdio: ['ignore', fd, fd],
    });
  } catch (e) {
    status = e.status;
  } finally {
    fs.closeSync(fd);
  }
  const files = new Map(fs.readdirSync(dir).map((name) => [name, fs.readFileSync(path.join(dir, name))]));
  const merged = fs.readFileSync(both, 'utf8');
  const short = new Map([...merged.matchAll(/^(\S+): (\d+) \S+ (\d+) /gm)].map((m) => [m[1], Number(m[3])]));
  return { status, merged, files, short };
}

// ---- The page ------------------------------------------------------------------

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
});

after(() => {
  server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// The page's size. setViewport sends browsingContext.setViewport and
// emulation.setScreenOrientationOverride together; Firefox ESR 140 knows
// only the first, which is all a size needs: its refusal of the second is
// let pass, and the size is checked instead. (Firefox's window sized at
// launch is no way round it: headless, it is never narrower than 500 px.)
async function sized(page, viewport) {
  try {
    await page.setViewport(viewport);
  } catch (error) {
    if (!/setScreenOrientationOverride|unknown command/i.test(error.message)) throw error;
    console.log(`# the browser refused part of setViewport (${error.message}); the size is checked`);
  }
}

async function openPage(browser, url = base, viewport = { width: 1280, height: 800 }) {
  const page = await browser.newPage();
  await sized(page, viewport);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  await page.waitForSelector('body[data-state="ready"]', { timeout: 60000 });
  assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight]), [viewport.width, viewport.height], 'the page\'s size');
  return { page, errors };
}

// A file handed to the page as a drop of that file on `target` (the
// window, or an element's id), as a user's drop from a file manager.
async function drop(page, images_, target = null) {
  const files = images_.map((image) => ({ name: path.basename(image), data: fs.readFileSync(image).toString('base64') }));
  await page.evaluate(async (files, target) => {
    document.body.dataset.state = 'dropping';
    const transfer = new DataTransfer();
    for (const { name, data } of files) {
      transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
    }
    const on = target ? document.getElementById(target) : document.body;
    on.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files, target);
}

async function openImage(page, image) {
  await drop(page, [image]);
  await page.waitForSelector('body[data-state="done"]', { timeout: 60000 });
}

async function rows(page) {
  return page.$$eval('#files tbody tr', (trs) => trs.map((tr) => ({
    name: tr.cells[0].textContent, cut: tr.cells[2].textContent,
    href: tr.cells[4].querySelector('a')?.href ?? null,
  })));
}

// The bytes a link of the page hands out.
async function fetched(page, href) {
  return Buffer.from(await page.evaluate(async (href) => [...new Uint8Array(await (await fetch(href)).arrayBuffer())], href));
}

async function axe(page, state) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(async () => {
    const { violations } = await window.axe.run(document, { resultTypes: ['violations'] });
    return violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  assert.deepEqual(result, [], `axe-core, ${state}`);
}

// What the map draws, as the page lays it out.
async function mapCells(page) {
  return page.evaluate(() => window.wexelcutPage.map().rows.flatMap((row) => row.cells.map((cell) => ({
    track: row.track, kind: cell.kind, r: cell.record?.r ?? cell.missing?.r,
    files: cell.files.map((f) => f.file), index: cell.index ?? null,
  }))));
}

// The bytes the hex view shows.
async function hexShown(page) {
  const hex = await page.$eval('#hex', (e) => e.textContent);
  return Buffer.from(hex.split('\n').flatMap((line) => line.slice(6).split('  ')[0].trim().split(' ').map((b) => parseInt(b, 16))));
}

// The disk summary's rows: each term with its values.
async function summaryRows(page) {
  return page.$$eval('#summary > *', (items) => {
    const rows = {};
    let term = null;
    for (const item of items) {
      if (item.tagName === 'DT') rows[term = item.textContent] = [];
      else rows[term].push(item.textContent);
    }
    return rows;
  });
}

// Tabs through every focus stop of the page from its start, and gives
// those that something covers where they stand once focused: the centre
// of the part of each in view (of its first line box, inside the boxes
// that clip it and the window) must hit the stop itself, what it holds,
// or its label.
async function hiddenStops(page) {
  await page.evaluate(() => {
    document.activeElement?.blur();
    window.scrollTo(0, 0);
  });
  const stops = [];
  const hidden = [];
  for (let i = 0; i < 200; ++i) {
    await page.keyboard.press('Tab');
    const seen = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
      const e = document.activeElement;
      if (!e || e === document.body || e.dataset.stopSeen) return resolve(null);
      e.dataset.stopSeen = 'yes';
      // Past the last stop, Firefox's Tab would go on to its own window and
      // not come back: the walk ends there.
      const all = [...document.querySelectorAll('a[href], button, input, select, textarea, [tabindex]')]
        .filter((s) => s.tabIndex >= 0 && !s.disabled && s.getClientRects().length > 0);
      const last = all.at(-1) === e;
      const name = `${e.tagName.toLowerCase()}${e.id ? `#${e.id}` : ''} ${(e.textContent || e.getAttribute('aria-label') || '').trim().slice(0, 30)}`;
      const box = e.getClientRects()[0] ?? e.getBoundingClientRect();
      let [left, top, right, bottom] = [box.left, box.top, box.right, box.bottom];
      const clip = (b) => {
        left = Math.max(left, b.left); top = Math.max(top, b.top);
        right = Math.min(right, b.right); bottom = Math.min(bottom, b.bottom);
      };
      for (let up = e.parentElement; up; up = up.parentElement) {
        if (getComputedStyle(up).overflow !== 'visible') clip(up.getBoundingClientRect());
      }
      clip({ left: 0, top: 0, right: innerWidth, bottom: innerHeight });
      if (right - left < 1 || bottom - top < 1) return resolve({ name, e: 'out of view', last });
      const hit = document.elementsFromPoint((left + right) / 2, (top + bottom) / 2)[0];
      const label = e.closest('label');
      const ok = hit && (hit === e || e.contains(hit) || (label && label.contains(hit)));
      resolve({ name, over: ok ? null : `${hit?.tagName.toLowerCase()}#${hit?.id ?? ''}`, last });
    })));
    if (!seen) break;
    stops.push(seen.name);
    if (seen.over || seen.e) hidden.push(`${seen.name}: ${seen.over ?? seen.e}`);
    if (seen.last) break;
  }
  await page.$$eval('[data-stop-seen]', (all) => all.forEach((e) => delete e.dataset.stopSeen));
  assert.ok(await page.evaluate(() => document.hasFocus()), 'the page has the keys again');
  return { stops, hidden };
}

function contrast(a, b) {
  const luminance = (hex) => {
    const [r, g, bl] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255)
      .map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

for (const name of wanted) {
  test(`the page in ${name}`, async (t) => {
    const options = browsers[name]();
    assert.ok(options.executablePath, `${name} not found on PATH; set WEB_${name.toUpperCase()}`);
    const browser = await puppeteer.launch({ headless: true, ...options });
    t.after(() => browser.close());

    await t.test('the Wexel image: eleven whole files, each equal to the native cut', async () => {
      const expected = cutNatively(images.whole);
      assert.equal(expected.status, 0);
      const { page, errors } = await openPage(browser);
      await axe(page, 'ready');
      await openImage(page, images.whole);
      const verdict = await page.$eval('#verdict', (e) => e.textContent);
      assert.ok(verdict.startsWith('WEXEL(X1版)を認識しました.'), verdict);
      assert.equal(await page.$eval('#verdict [lang="ja"]', (e) => e.textContent), 'WEXEL(X1版)を認識しました.');
      assert.doesNotMatch(verdict, /status/);
      const table = await rows(page);
      assert.deepEqual(table.map((r) => r.cut), Array(11).fill('whole'));
      for (const row of table) {
        assert.ok((await fetched(page, row.href)).equals(expected.files.get(row.name)), `${row.name} holds other bytes`);
      }
      // The worker writes the ZIP when it is first asked for.
      assert.equal(await page.$eval('#all', (a) => a.download), '');
      await page.click('#all');
      await page.waitForFunction(() => document.getElementById('all').download === 'wexel-x1-files.zip');
      const zip = unzipSync(new Uint8Array(await fetched(page, await page.$eval('#all', (a) => a.href))));
      assert.deepEqual(Object.keys(zip).sort(), [...expected.files.keys()].sort());
      for (const [file, bytes] of Object.entries(zip)) assert.ok(Buffer.from(bytes).equals(expected.files.get(file)), file);
      const cells = await mapCells(page);
      assert.equal(cells.length, 80 * 16);
      assert.equal(cells.filter((c) => c.files.includes('PAGE05')).length, 57);
      assert.equal(cells.filter((c) => c.files.join(' ') === 'PAGE04 PAGE05').length, 57);
      // The boot sector's bytes, shown first, are the image's.
      const image = fs.readFileSync(images.whole);
      const shown = await hexShown(page);
      assert.ok(shown.equals(image.subarray(0x2b0 + 16, 0x2b0 + 16 + 256)), 'the boot sector as shown');
      assert.ok((await fetched(page, await page.$eval('#sector-download', (a) => a.href))).equals(shown));
      await axe(page, 'the Wexel image');
      await page.screenshot({ path: path.join(out, `web-${name}-desktop.png`), fullPage: false });
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('a damaged image: short and missing sectors in place, as the native program says', async () => {
      const expected = cutNatively(images.damaged);
      assert.equal(expected.status, 2);
      const { page, errors } = await openPage(browser);
      await openImage(page, images.damaged);
      assert.deepEqual([...expected.short.keys()].sort(), ['PAGE03', 'PAGE07']);
      for (const row of await rows(page)) {
        const got = expected.short.get(row.name);
        const [gotText, length] = [got ?? 0, expected.files.get(row.name).length].map((n) => n.toLocaleString('en'));
        assert.equal(row.cut, got === undefined ? 'whole' : `short: ${gotText} of ${length} bytes read, the rest zero`, row.name);
        assert.ok((await fetched(page, row.href)).equals(expected.files.get(row.name)), row.name);
      }
      assert.equal(await page.$eval('#messages', (e) => e.textContent), expected.merged.trimEnd());
      const cells = await mapCells(page);
      const missing = cells.filter((c) => c.kind === 'missing');
      assert.deepEqual(missing.map((c) => [c.track, c.r, c.files.join()]), [[30, 5, 'PAGE07']]);
      // Drawn between R4 and R6 of its track.
      const track30 = cells.filter((c) => c.track === 30).map((c) => c.r);
      assert.deepEqual(track30.slice(3, 6), [4, 5, 6]);
      const short = cells.find((c) => c.track === 14 && c.r === 3);
      assert.equal(short.kind, 'odd-length');
      assert.deepEqual(short.files, ['PAGE03']);
      // Marking a file marks its sectors alone.
      await page.click('#files tbody tr[data-file="PAGE03"] button');
      assert.equal(await page.evaluate(() => window.wexelcutPage.current().marked), 'PAGE03');
      assert.equal(await page.$eval('#files tbody tr[data-file="PAGE03"] button', (b) => b.getAttribute('aria-pressed')), 'true');
      await axe(page, 'the damaged image');
      await page.screenshot({ path: path.join(out, `web-${name}-damaged.png`), fullPage: true });
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('the map: one tab stop, arrows that move, details in view, Enter for the bytes', async () => {
      const { page } = await openPage(browser);
      await openImage(page, images.whole);
      const stops = await page.$$eval('#map-scroll *, #map-scroll', (all) => all.filter((e) => e.tabIndex >= 0).map((e) => e.id));
      assert.deepEqual(stops, ['map']);
      await page.focus('#map');
      const cursor = () => page.evaluate(() => {
        const { cursor } = window.wexelcutPage.current();
        const row = window.wexelcutPage.map().rows[cursor.row];
        return { track: row.track, index: row.cells[cursor.cell].index };
      });
      assert.deepEqual(await cursor(), { track: 0, index: 0 });
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      assert.deepEqual(await cursor(), { track: 0, index: 2 });
      await page.keyboard.press('ArrowDown');
      assert.deepEqual(await cursor(), { track: 1, index: 2 });
      await page.keyboard.press('End');
      assert.deepEqual(await cursor(), { track: 1, index: 15 });
      await page.keyboard.press('PageDown');
      assert.equal((await cursor()).track, 9);
      await page.keyboard.down('Control');
      await page.keyboard.press('End');
      await page.keyboard.up('Control');
      assert.deepEqual(await cursor(), { track: 79, index: 15 });
      const details = await page.$eval('#details', (e) => {
        const box = e.getBoundingClientRect();
        return { top: box.top, bottom: box.bottom, height: innerHeight, text: e.textContent };
      });
      assert.ok(details.top >= 0 && details.bottom <= details.height, JSON.stringify(details));
      assert.match(details.text, /C 39 H 1 R 16 N 1/);
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.wexelcutPage.current().sector?.track === 79);
      assert.match(await page.$eval('#sector-title', (e) => e.textContent), /track 79/);
      await page.close();
    });

    await t.test('on a phone the details are a sheet in view', async () => {
      const { page } = await openPage(browser, base, { width: 390, height: 844 });
      await openImage(page, images.damaged);
      const width = await page.evaluate(() => document.documentElement.scrollWidth);
      assert.ok(width <= 390, `the page is ${width} px wide`);
      await page.focus('#map');
      await page.keyboard.down('Control');
      await page.keyboard.press('End');
      await page.keyboard.up('Control');
      const box = await page.$eval('#details', (e) => { const b = e.getBoundingClientRect(); return [b.top, b.bottom]; });
      assert.ok(box[0] >= 0 && box[1] <= 844, String(box));
      // The square under the cursor is in view above the sheet.
      const square = await page.evaluate(() => {
        const { cursor } = window.wexelcutPage.current();
        const cell = window.wexelcutPage.map().rows[cursor.row].cells[cursor.cell];
        return document.getElementById('map').getBoundingClientRect().top + cell.y + cell.h;
      });
      assert.ok(square <= box[0] && square > 0, `the square's bottom at ${square}, the sheet's top at ${box[0]}`);
      await axe(page, 'a phone');
      await page.screenshot({ path: path.join(out, `web-${name}-phone.png`) });
      await page.close();
    });

    for (const [width, height] of [[390, 844], [320, 256]]) {
      await t.test(`at ${width}×${height} no focus stop is covered, and rebuilt controls keep the focus`, async () => {
        const { page, errors } = await openPage(browser, base, { width, height });
        await openImage(page, images.whole);
        const { stops, hidden } = await hiddenStops(page);
        assert.ok(stops.length >= 30, `only ${stops.length} stops: ${stops.join(', ')}`);
        assert.deepEqual(hidden, []);
        // Marking a file by the keys leaves the focus on its button.
        await page.$eval('#files tbody tr', (tr) => { tr.dataset.drawn = 'before'; });
        await page.focus('#files tbody tr[data-file="PAGE01"] button');
        await page.keyboard.press('Enter');
        assert.equal(await page.evaluate(() => window.wexelcutPage.current().marked), 'PAGE01');
        assert.equal(await page.$eval('#files tbody tr', (tr) => tr.dataset.drawn), 'before', 'the table is not rebuilt');
        assert.equal(await page.$$eval('#files button[aria-pressed="true"]', (bs) => bs.length), 1);
        assert.deepEqual(await page.evaluate(() => [document.activeElement.textContent, document.activeElement.getAttribute('aria-pressed')]),
          ['Mark PAGE01', 'true']);
        // So does a change of language, which rewrites the table.
        await page.select('#language', 'ja');
        await page.focus('#files tbody tr[data-file="PAGE02"] button');
        await page.select('#language', 'en');
        assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Mark PAGE02');
        // Another disk: its button keeps the focus, and the status ends.
        await openImage(page, images.two);
        await page.focus('#disk-list li:nth-child(2) button');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => window.wexelcutPage.current().diskIndex === 1 && document.body.dataset.state === 'done');
        await page.waitForFunction(() => document.body.dataset.busy === 'no');
        assert.deepEqual(await page.evaluate(() => [document.activeElement.textContent, document.activeElement.getAttribute('aria-pressed')]),
          ['Disk 2: (no name)', 'true']);
        assert.equal(await page.$eval('#status-text', (e) => e.textContent), 'two.d88: done.');
        assert.equal(await page.$eval('#progress', (e) => e.hidden), true);
        assert.deepEqual((await hiddenStops(page)).hidden, []);
        assert.deepEqual(errors, []);
        await page.close();
      });
    }

    await t.test('the last input, pointer or keys, decides what the details show; only keys are spoken', async () => {
      const { page, errors } = await openPage(browser);
      await openImage(page, images.whole);
      assert.equal(await page.$eval('#details', (e) => e.hidden), true, 'the details before the map is used');
      await page.evaluate(() => {
        window.spoken = 0;
        new MutationObserver((changes) => { window.spoken += changes.length; })
          .observe(document.getElementById('map-said'), { childList: true, characterData: true, subtree: true });
      });
      const centres = await page.evaluate(() => {
        document.getElementById('map-scroll').scrollIntoView();
        const box = document.getElementById('map').getBoundingClientRect();
        return window.wexelcutPage.map().rows.slice(0, 3).flatMap((row) => row.cells)
          .map((c) => [box.left + c.x + c.w / 2, box.top + c.y + c.h / 2]);
      });
      for (const [x, y] of centres.slice(0, 40)) await page.mouse.move(x, y);
      assert.equal(await page.evaluate(() => window.spoken), 0, 'a sweep of the mouse is not spoken');
      assert.match(await page.$eval('#details-text', (e) => e.textContent), /Track 2, sector 8 of 16/);
      await page.focus('#map');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      // The pointer still rests on track 2; the keys moved last.
      assert.match(await page.$eval('#details-text', (e) => e.textContent), /Track 0, sector 3 of 16/);
      assert.equal(await page.$eval('#map-said', (e) => e.textContent), 'track 0 sector 3: ok');
      assert.ok(await page.evaluate(() => window.spoken) >= 2);
      await page.mouse.move(...centres[20]);
      assert.match(await page.$eval('#details-text', (e) => e.textContent), /Track 1, sector 5 of 16/);
      // Folded, the details keep their title and lose their body.
      await page.click('#fold-details');
      assert.deepEqual(await page.evaluate(() => [document.getElementById('details-body').hidden,
        document.getElementById('fold-details').getAttribute('aria-expanded')]), [true, 'false']);
      await page.click('#fold-details');
      assert.equal(await page.$eval('#details-body', (e) => e.hidden), false);
      await axe(page, 'the details in use');
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test("the bytes' view: the record's place and header, its neighbours, katakana and Shift-JIS", async () => {
      const { page, errors } = await openPage(browser);
      await openImage(page, images.kana);
      const row = async (n) => (await page.$eval('#hex', (e) => e.textContent)).split('\n')[n];
      assert.equal(await row(0), '0000  41 42 43 b1 b2 b3 8a bf 8e 9a 0a 0b 0c 0d 0e 0f  ABCｱｲｳ.ｿ........');
      assert.equal(await page.$eval('#sector-place', (e) => e.textContent), 'its header at byte 688 of the file (0x2b0), its data at 704 (0x2c0)');
      assert.equal(await page.$eval('#sector-header', (e) => e.textContent), '00 00 01 01 10 00 00 00 00 00 00 00 00 00 00 01');
      assert.equal(await page.$eval('#previous-record', (b) => b.disabled), true);
      await page.select('#text-as', 'sjis');
      assert.equal(await row(0), '0000  41 42 43 b1 b2 b3 8a bf 8e 9a 0a 0b 0c 0d 0e 0f  ABCｱｲｳ漢字......');
      await page.select('#text-as', 'ascii');
      // The next record: its bytes, place and header, and the map's cursor on it.
      await page.focus('#next-record');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.wexelcutPage.current().sector?.index === 1);
      assert.equal(await page.$eval('#sector-title', (e) => e.textContent), 'Bytes of track 0, sector C 0 H 0 R 2 N 1');
      assert.equal(await page.$eval('#sector-place', (e) => e.textContent), 'its header at byte 960 of the file (0x3c0), its data at 976 (0x3d0)');
      assert.equal(await page.$eval('#sector-header', (e) => e.textContent), '00 00 02 01 10 00 00 00 00 00 00 00 00 00 00 01');
      assert.equal(await row(0), '0000  07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16  ................');
      assert.deepEqual(await page.evaluate(() => {
        const { cursor } = window.wexelcutPage.current();
        return window.wexelcutPage.map().rows[cursor.row].cells[cursor.cell].index;
      }), 1);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'next-record');
      assert.equal(await page.$eval('#previous-record', (b) => b.disabled), false);
      await page.click('#previous-record');
      await page.waitForFunction(() => window.wexelcutPage.current().sector?.index === 0);
      // On a phone, rows of fewer bytes: the box never scrolls sideways.
      await sized(page, { width: 390, height: 844 });
      await page.waitForFunction(() => document.getElementById('hex').textContent.split('\n')[0].length < 50);
      assert.match(await row(0), /^0000  41 42 43 b1( b2 b3 8a bf)?  ABCｱ(ｲｳ.ｿ)?$/);
      const image = fs.readFileSync(images.kana);
      assert.ok((await hexShown(page)).equals(image.subarray(recordAt(0, 0) + 16, recordAt(0, 0) + 16 + 256)), 'the bytes in shorter rows');
      const box = await page.$eval('#hex', (e) => [e.scrollWidth, e.clientWidth]);
      assert.ok(box[0] <= box[1], `the bytes' box holds ${box[0]} px in ${box[1]}`);
      await axe(page, "the bytes' view");
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('table headings break between words only, in English and in Japanese', async () => {
      const { page } = await openPage(browser, base, { width: 320, height: 600 });
      await openImage(page, images.damaged);
      for (const language of ['en', 'ja']) {
        await page.select('#language', language);
        const broken = await page.$$eval('#files th', (ths) => ths.flatMap((th) => {
          const text = th.firstChild;
          const words = [...text.textContent.matchAll(/\S+/g)];
          return words.filter((w) => {
            const range = document.createRange();
            range.setStart(text, w.index);
            range.setEnd(text, w.index + w[0].length);
            return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size > 1;
          }).map((w) => w[0]);
        }));
        assert.deepEqual(broken, [], `${language}: headings broken inside a word`);
      }
      await page.select('#language', 'en');
      await page.close();
    });

    await t.test('a 2HD disk, an unformatted one, and a file of two disks are summed up', async () => {
      const { page } = await openPage(browser);
      await openImage(page, images.hd);
      let summary = await page.$eval('#summary', (e) => e.textContent);
      assert.match(summary, /0x20 \(2HD\)/);
      assert.match(summary, /not write-protected/);
      assert.match(summary, /a table of 164 track entries/);
      const widths = new Set((await page.evaluate(() => window.wexelcutPage.map().rows.flatMap((r) => r.cells.map((c) => c.w)))));
      assert.deepEqual([...widths], [20]);
      await openImage(page, images.unformatted);
      summary = await page.$eval('#summary', (e) => e.textContent);
      assert.match(summary, /unformatted/);
      await openImage(page, images.two);
      assert.match(await page.$eval('#disk-count', (e) => e.textContent), /2 disks/);
      const buttons = await page.$$eval('#disk-list button', (bs) => bs.map((b) => b.textContent));
      assert.deepEqual(buttons, ['Disk 1: FIRST', 'Disk 2: (no name)']);
      await page.click('#disk-list li:nth-child(2) button');
      await page.waitForFunction(() => window.wexelcutPage.current().diskIndex === 1 && document.body.dataset.state === 'done');
      assert.match(await page.$eval('#summary', (e) => e.textContent), /0x10 \(2DD\)/);
      await axe(page, 'two disks');
      await page.close();
    });

    await t.test('a repeated ID: Enter shows each record its own bytes, and the title says which', async () => {
      const { page, errors } = await openPage(browser);
      await openImage(page, images.flawed);
      const image = fs.readFileSync(images.flawed);
      const data = (track, s) => image.subarray(recordAt(track, s) + 16, recordAt(track, s) + 16 + 256);
      assert.ok(!data(3, 11).equals(data(3, 3)));
      const open = async (index) => {
        await page.keyboard.press('Enter');
        await page.waitForFunction((index) => window.wexelcutPage.current().sector?.index === index, {}, index);
      };
      await page.focus('#map');
      for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowDown');
      for (let i = 0; i < 11; ++i) await page.keyboard.press('ArrowRight');
      await open(11);
      assert.equal(await page.$eval('#sector-title', (e) => e.textContent), 'Bytes of record 12 of track 3, the 2nd with ID C 1 H 1 R 4 N 1');
      assert.ok((await hexShown(page)).equals(data(3, 11)), 'the second record with R 4 as shown');
      const download = await page.$eval('#sector-download', (a) => ({ href: a.href, name: a.download }));
      assert.equal(download.name, 'flawed-disk1-track3-record12-R4.bin');
      assert.ok((await fetched(page, download.href)).equals(data(3, 11)));
      // Enter took the focus to the bytes; the cursor stays where it was.
      await page.focus('#map');
      for (let i = 0; i < 8; ++i) await page.keyboard.press('ArrowLeft');
      await open(3);
      assert.equal(await page.$eval('#sector-title', (e) => e.textContent), 'Bytes of record 4 of track 3, the 1st with ID C 1 H 1 R 4 N 1');
      assert.ok((await hexShown(page)).equals(data(3, 3)), 'the first record with R 4 as shown');
      assert.equal(await page.$eval('#sector-download', (a) => a.download), 'flawed-disk1-track3-record4-R4.bin');
      await page.select('#language', 'ja');
      assert.equal(await page.$eval('#sector-title', (e) => e.textContent), 'トラック 3 のレコード 4 (ID C 1 H 1 R 4 N 1 の 1 番目) のバイト');
      await page.select('#language', 'en');
      // An ID that no other record of the track has keeps the usual title.
      await page.focus('#map');
      await page.keyboard.press('ArrowRight');
      await open(4);
      assert.equal(await page.$eval('#sector-title', (e) => e.textContent), 'Bytes of track 3, sector C 1 H 1 R 5 N 1');
      assert.equal(await page.$eval('#sector-download', (a) => a.download), 'flawed-disk1-track3-R5.bin');
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test("the file's disks and the bytes not listed, and each disk's findings, are summed up", async () => {
      const { page, errors } = await openPage(browser);
      await openImage(page, images.flawed);
      assert.equal(await page.$eval('#disk-count', (e) => e.textContent), 'This file holds one disk.');
      assert.deepEqual((await summaryRows(page)).Findings,
        ['a deleted-data mark: 1', 'a read status: a CRC error or another: 3', 'a repeated ID: 1']);
      await openImage(page, images.many);
      assert.equal(await page.$eval('#disk-count', (e) => e.textContent),
        '64 disks listed; the file holds 130,560 more bytes after them. Choose one to see it:');
      assert.equal((await page.$$('#disk-list button')).length, 64);
      assert.equal((await summaryRows(page))['Its end'][0], 'where the next disk begins');
      await page.click('#disk-list li:nth-child(64) button');
      await page.waitForFunction(() => window.wexelcutPage.current().diskIndex === 63 && document.body.dataset.state === 'done');
      const last = await summaryRows(page);
      assert.deepEqual(last['Its end'], ['followed by 130,560 bytes of the file, not listed']);
      assert.deepEqual(last.Findings, ['none']);
      await axe(page, '200 disks');
      await page.select('#language', 'ja');
      assert.equal(await page.$eval('#disk-count', (e) => e.textContent),
        '64 枚のディスクを示します。ファイルにはその後にさらに 130,560 バイトありますが、それは示しません。見るディスクを選んでください:');
      assert.deepEqual((await summaryRows(page))['終わり'], ['この後にファイルの 130,560 バイトが続きますが、示しません']);
      await openImage(page, images.flawed);
      assert.deepEqual((await summaryRows(page))['所見'],
        ['削除データマーク: 1', '読み取り状態(CRCエラーなど): 3', '重複したID: 1']);
      await page.select('#language', 'en');
      await openImage(page, images.looping);
      assert.equal(await page.$eval('#disk-count', (e) => e.textContent),
        'This file holds 64 disks, but disks 2–63 are the header of disk 1 again, as its size of 0 leads back to it.');
      assert.equal((await page.$$('#disk-list button')).length, 2);
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('the problems: every damaged or odd record, a missing sector and a track of findings, each a way there', async () => {
      const { page, errors } = await openPage(browser);
      await openImage(page, images.problems);
      assert.deepEqual((await summaryRows(page)).Records, ['1280, of which 3 with an error and 1 with a deleted mark']);
      const listed = await page.$eval('#problems-list', (list) => [...list.children].map((e) => (e.tagName === 'UL'
        ? [...e.children].map((track) => [track.firstChild.textContent, ...[...track.querySelectorAll('button')].map((b) => b.textContent)])
        : e.textContent)));
      assert.deepEqual(listed, [
        'Disk 1: WEXEL',
        '1280 records, 3 with an error, 1 with a deleted mark; 7 problems.',
        [['Track 0', 'sector 3 (C 0 H 0 R 3 N 1): deleted-data mark'],
          ['Track 1', 'sector 2 (C 0 H 1 R 2 N 1): status 0xb0: data CRC error'],
          ['Track 2', 'sector 5 (C 1 H 0 R 5 N 1): status 0xb0: data CRC error'],
          ['Track 3', 'sector 9 (C 1 H 1 R 9 N 1): status 0xa0: ID CRC error',
            'C 1 H 1 R 12 N 1: not on the disk; PAGE01 needs it as sector 28 of its 115',
            'sector 12 (C 1 H 1 R 4 N 1): same ID as sector 4; only the first can be read'],
          ['Track 80', "the track: no sector: the file ends inside its first header; its offset is the disk's size: it lies at the disk's end"]],
      ]);
      assert.match(await page.$eval('#problems-count', (e) => e.textContent), /^7 problems on the disk/);
      // The track of findings and no squares: its problem puts the cursor
      // on its "!", the table on its track, and the focus on the map.
      await page.click('#problems-list > ul > li:nth-child(5) button');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'map');
      const at = await page.evaluate(() => {
        const { cursor } = window.wexelcutPage.current();
        return { track: window.wexelcutPage.map().rows[cursor.row].track, cell: cursor.cell };
      });
      assert.deepEqual(at, { track: 80, cell: -1 });
      assert.equal(await page.$eval('#records-caption', (e) => e.textContent), 'Disk 1 (WEXEL), track 80: 0 records');
      assert.deepEqual(await page.$$eval('#track-facts li', (lis) => lis.map((li) => li.textContent)), ['Track 80',
        'the track: no sector: the file ends inside its first header', "the track: its offset is the disk's size: it lies at the disk's end"]);
      assert.match(await page.$eval('#details-text', (e) => e.textContent), /^Track 80.*no sector/);
      // What the canvas draws beside its squares, as text.
      assert.deepEqual(await page.$$eval('#map-notes li', (lis) => lis.map((li) => li.textContent)), [
        "Track 80 (!): no sector: the file ends inside its first header; its offset is the disk's size: it lies at the disk's end",
        'Tracks 81–163: absent']);
      assert.match(await page.$eval('#legend', (e) => e.textContent), /! before a track: the track has findings of its own/);
      await axe(page, 'the problems');
      await page.click('#problems-list > ul > li:nth-child(4) li:nth-child(2) button');
      assert.equal(await page.$eval('#records tr[aria-current="true"] th', (e) => e.textContent), '—');
      assert.match(await page.$eval('#details-text', (e) => e.textContent), /C 1 H 1 R 12 N 1 is not on the disk/);
      await page.select('#language', 'ja');
      const ja = await page.$eval('#problems-list', (e) => e.textContent);
      assert.match(ja, /ディスクにありません。PAGE01 の 115 セクタ中 28 番目です/);
      // The findings in Japanese, from the program's table of findings.
      for (const words of ['削除データマーク', 'ステータス0xb0: データのCRCエラー', 'ステータス0xa0: IDのCRCエラー',
        'セクタ4と同じIDです。読めるのは最初のものだけです', 'セクタなし: 最初のヘッダの途中でファイルが終わっています',
        'オフセットがディスクのサイズと同じで、ディスクの終わりにあります']) {
        assert.ok(ja.includes(words), `${words} in ${ja}`);
      }
      // And no English word wherever the page says a finding or a count.
      await page.click('#problems-list > ul > li:nth-child(5) button');
      for (const id of ['problems-list', 'summary', 'records', 'track-facts', 'map-notes', 'details-text']) {
        const text = await page.$eval(`#${id}`, (e) => e.textContent);
        assert.doesNotMatch(text.replace(/WEXEL|PAGE\d\d|ENDING|0x[0-9a-f]+/g, ''), /[a-z]{3,}/, `${id}: ${text}`);
      }
      await page.select('#language', 'en');
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('N and P step through the problems, and the keys say a short line', async () => {
      const { page, errors } = await openPage(browser);
      await openImage(page, images.problems);
      await page.focus('#map');
      const where = () => page.evaluate(() => {
        const { cursor } = window.wexelcutPage.current();
        const row = window.wexelcutPage.map().rows[cursor.row];
        return `${row.track}:${row.cells[cursor.cell]?.index ?? (cursor.cell < 0 ? '!' : 'missing')}`;
      });
      const said = () => page.$eval('#map-said', (e) => e.textContent);
      const steps = [];
      for (let i = 0; i < 8; ++i) {
        await page.keyboard.press('n');
        steps.push([await where(), await said()]);
      }
      assert.deepEqual(steps, [
        ['0:2', 'track 0 sector 3: deleted mark'],
        ['1:1', 'track 1 sector 2: CRC or read error'],
        ['2:4', 'track 2 sector 5: CRC or read error'],
        ['3:8', 'track 3 sector 9: CRC or read error'],
        ['3:missing', 'track 3 R 12: missing'],
        ['3:11', 'track 3 sector 12: repeated ID'],
        ['80:!', 'track 80: 2 findings'],
        ['0:2', 'track 0 sector 3: deleted mark'],
      ]);
      await page.keyboard.press('p');
      assert.deepEqual([await where(), await said()], ['80:!', 'track 80: 2 findings']);
      await page.keyboard.press('p');
      assert.equal(await where(), '3:11');
      // The arrows reach the track of no squares too, and the line is short.
      await page.keyboard.down('Control');
      await page.keyboard.press('End');
      await page.keyboard.up('Control');
      assert.equal(await where(), '80:!');
      await page.keyboard.press('ArrowUp');
      assert.equal(await where(), '79:0');
      assert.equal(await said(), 'track 79 sector 1: ok');
      await page.keyboard.press('ArrowDown');
      assert.equal(await where(), '80:!');
      // The pointer changes the details, never the line said.
      const box = await page.$eval('#map', (e) => { const b = e.getBoundingClientRect(); return { x: b.left, y: b.top }; });
      const cell = await page.evaluate(() => { const c = window.wexelcutPage.map().rows[79].cells[3]; return { x: c.x + 2, y: c.y + 2 }; });
      await page.mouse.move(box.x + cell.x, box.y + cell.y);
      assert.match(await page.$eval('#details-text', (e) => e.textContent), /C 39 H 1 R 4 N 1/);
      assert.equal(await said(), 'track 80: 2 findings');
      assert.match(await page.$eval('#map-help', (e) => e.textContent), /N and P go to the next and the previous problem/);
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test("the track's records as a table: each record's facts, the cursor's marked", async () => {
      const { page, errors } = await openPage(browser);
      await openImage(page, images.flawed);
      await page.focus('#map');
      for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowDown');
      for (let i = 0; i < 8; ++i) await page.keyboard.press('ArrowRight');
      assert.equal(await page.$eval('#records-caption', (e) => e.textContent), 'Disk 1 (FLAWED), track 3: 16 records');
      const table = await page.$$eval('#records tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => `${c.tagName === 'TH' ? '#' : ''}${c.textContent}`)));
      assert.equal(table.length, 17);
      assert.deepEqual(table[0], ['#Record', '#C', '#H', '#R', '#N', '#Size', '#Density', '#Mark', '#Status', '#Findings', '#File']);
      assert.deepEqual(table[1], ['#1', '1', '1', '1', '1', '256 bytes', 'double', 'data', 'none', 'none', '—']);
      assert.deepEqual(table[9], ['#9', '1', '1', '9', '1', '256 bytes', 'double', 'data', '0xa0', 'status 0xa0: ID CRC error', '—']);
      assert.deepEqual(table[12], ['#12', '1', '1', '4', '1', '256 bytes', 'double', 'data', 'none', 'same ID as sector 4; only the first can be read', '—']);
      assert.equal(await page.$eval('#records tr[aria-current="true"] th', (e) => e.textContent), '9');
      assert.equal(await page.$eval('#map-said', (e) => e.textContent), 'track 3 sector 9: CRC or read error');
      await page.keyboard.press('PageUp');
      assert.equal(await page.$eval('#records-caption', (e) => e.textContent), 'Disk 1 (FLAWED), track 0: 16 records');
      assert.deepEqual(await page.$$eval('#records tbody tr:nth-child(3) td', (tds) => tds.map((td) => td.textContent).slice(6, 10)),
        ['deleted data', 'none', 'deleted-data mark', '—']);
      assert.deepEqual((await summaryRows(page)).Records, ['64, of which 3 with an error and 1 with a deleted mark']);
      await axe(page, "the track's records");
      await page.select('#language', 'ja');
      assert.equal(await page.$eval('#records-caption', (e) => e.textContent), 'ディスク 1 (FLAWED)、トラック 0: 16 レコード');
      await page.select('#language', 'en');
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('go to a track, or to a sector ID', async () => {
      const { page, errors } = await openPage(browser);
      await openImage(page, images.flawed);
      const where = () => page.evaluate(() => {
        const { cursor } = window.wexelcutPage.current();
        const row = window.wexelcutPage.map().rows[cursor.row];
        return [row.track, row.cells[cursor.cell].index];
      });
      const go = async (fields) => {
        for (const id of ['goto-track', 'goto-c', 'goto-h', 'goto-r']) {
          await page.$eval(`#${id}`, (e, v) => { e.value = v; }, fields[id] ?? '');
        }
        await page.click('#goto button[type="submit"]');
      };
      await go({ 'goto-track': '2' });
      assert.deepEqual(await where(), [2, 0]);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'map');
      assert.equal(await page.$eval('#records-caption', (e) => e.textContent), 'Disk 1 (FLAWED), track 2: 16 records');
      await go({ 'goto-c': '1', 'goto-h': '1', 'goto-r': '4' });
      assert.deepEqual(await where(), [3, 3]);
      await go({ 'goto-c': '0', 'goto-h': '1', 'goto-r': '0x10' });
      assert.deepEqual(await where(), [1, 15]);
      // With a track too, the ID is sought on that track alone.
      await go({ 'goto-track': '2', 'goto-c': '1', 'goto-h': '1', 'goto-r': '4' });
      assert.equal(await page.$eval('#goto-said', (e) => e.textContent), 'Track 2 holds no record with C 1 H 1 R 4.');
      assert.deepEqual(await where(), [1, 15]);
      await go({ 'goto-track': '3', 'goto-c': '1', 'goto-h': '1', 'goto-r': '5' });
      assert.deepEqual(await where(), [3, 4]);
      assert.equal(await page.$eval('#goto-said', (e) => e.textContent), '');
      await go({ 'goto-c': '1', 'goto-h': '1', 'goto-r': '40' });
      assert.equal(await page.$eval('#goto-said', (e) => e.textContent), 'No record of this disk has C 1 H 1 R 40.');
      assert.deepEqual(await where(), [3, 4]);
      await go({ 'goto-track': '9' });
      assert.equal(await page.$eval('#goto-said', (e) => e.textContent), 'Track 9 has no square and no finding on the map.');
      await go({ 'goto-c': '1', 'goto-r': '4' });
      assert.equal(await page.$eval('#goto-said', (e) => e.textContent), 'Give a track number, or all of C, H and R, as whole numbers.');
      await axe(page, 'go to');
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('a disk of several saved as its own D88 file, its bytes as the file holds them', async () => {
      const { page, errors } = await openPage(browser);
      await openImage(page, images.two);
      const file = fs.readFileSync(images.two);
      const first = file.readUInt32LE(0x1c);
      let saved = await page.$eval('#save-disk-link', (a) => ({ href: a.href, name: a.download, text: a.textContent }));
      assert.deepEqual([saved.name, saved.text], ['two-disk1.d88', 'Save disk 1 as its own D88 file, as this file stores it']);
      assert.ok((await fetched(page, saved.href)).equals(file.subarray(0, first)));
      await page.click('#disk-list li:nth-child(2) button');
      await page.waitForFunction(() => window.wexelcutPage.current().diskIndex === 1 && document.body.dataset.state === 'done');
      saved = await page.$eval('#save-disk-link', (a) => ({ href: a.href, name: a.download }));
      assert.equal(saved.name, 'two-disk2.d88');
      const bytes = await fetched(page, saved.href);
      assert.equal(bytes.length, file.length - first);
      assert.ok(bytes.equals(file.subarray(first)));
      await axe(page, 'a disk saved');
      // A file of one disk offers no such link.
      await openImage(page, images.flawed);
      assert.equal(await page.$eval('#save-disk', (e) => e.hidden), true);
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('larger squares: every square at least 24 CSS pixels each way, for a finger', async () => {
      const { page, errors } = await openPage(browser, base, { width: 390, height: 844 });
      await openImage(page, images.flawed);
      const sizes = () => page.evaluate(() => {
        const cells = window.wexelcutPage.map().rows.flatMap((r) => r.cells);
        const canvas = document.getElementById('map').getBoundingClientRect();
        return { w: Math.min(...cells.map((c) => c.w)), h: Math.min(...cells.map((c) => c.h)), right: Math.max(...cells.map((c) => c.x + c.w)), canvas: canvas.width };
      });
      assert.ok((await sizes()).h < 24);
      await page.click('#zoom');
      assert.equal(await page.$eval('#zoom', (b) => b.getAttribute('aria-pressed')), 'true');
      const zoomed = await sizes();
      assert.ok(zoomed.w >= 24 && zoomed.h >= 24, JSON.stringify(zoomed));
      assert.ok(zoomed.right <= zoomed.canvas, JSON.stringify(zoomed));
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= 390);
      // A tap on a square takes it.
      const tap = await page.evaluate(() => {
        document.getElementById('map').scrollIntoView();
        const c = window.wexelcutPage.map().rows[1].cells[1];
        const b = document.getElementById('map').getBoundingClientRect();
        return { x: b.left + c.x + c.w / 2, y: b.top + c.y + c.h / 2 };
      });
      await page.mouse.click(tap.x, tap.y);
      assert.equal(await page.$eval('#records tr[aria-current="true"] th', (e) => e.textContent), '2');
      await axe(page, 'larger squares');
      await page.click('#zoom');
      assert.ok((await sizes()).h < 24);
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('a link skips to the map, and past it onto the problems even with no bytes shown', async () => {
      const { page, errors } = await openPage(browser);
      assert.equal(await page.$eval('#skip-to-map', (a) => a.hidden), true);
      await openImage(page, images.whole);
      const top = await page.$eval('#map-section', (e) => e.getBoundingClientRect().top + scrollY);
      assert.ok(top > 800, `the map starts ${top} px down`);
      await page.evaluate(() => document.activeElement.blur());
      await page.keyboard.press('Tab');
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'skip-to-map');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.activeElement.id === 'map-section');
      const shown = await page.$eval('#map-title', (e) => e.getBoundingClientRect().top);
      assert.ok(shown > -1 && shown < 100, `the map's title at ${shown}`);
      // An unformatted disk shows no bytes; the link past the map lands
      // on the problems.
      await openImage(page, images.unformatted);
      assert.equal(await page.$eval('#sector-section', (e) => e.hidden), true);
      await page.focus('#map-section .skip');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.activeElement.id === 'problems');
      assert.match(await page.$eval('#problems-count', (e) => e.textContent), /^4 problems/);
      await axe(page, 'skipped past the map');
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('another disk, an empty file and a file that is not D88 are said plainly', async () => {
      const { page } = await openPage(browser);
      for (const [image, says] of [['other', /not the Wexel disk, X1 edition/], ['empty', /not a D88 image: the file is empty/], ['text', /not a D88 image/]]) {
        await openImage(page, images[image]);
        assert.match(await page.$eval('#verdict', (e) => e.textContent), says);
        assert.equal((await rows(page)).filter((r) => r.href).length, 0);
      }
      await page.close();
    });

    await t.test('every kind of square stands 3:1 against the map, text 4.5:1, light and dark', async () => {
      // The map draws with the colours the page's styles give it.
      const { page: drawn } = await openPage(browser);
      const used = await drawn.evaluate(() => window.wexelcutPage.palette());
      assert.match(used.ok, /^#[0-9a-f]{6}$/);
      await drawn.close();
      const { page } = await openPage(browser);
      // The colours as the page's style sheet gives them: its :root rule,
      // and the one that dark mode puts over it.
      const schemes = await page.evaluate(() => {
        const rules = [...document.styleSheets].flatMap((sheet) => [...sheet.cssRules]);
        const read = (rule) => Object.fromEntries([...rule.style].filter((p) => p.startsWith('--'))
          .map((p) => [p.slice(2), rule.style.getPropertyValue(p).trim()]));
        const light = read(rules.find((r) => r.selectorText === ':root'));
        const media = rules.find((r) => r.media && r.conditionText?.includes('prefers-color-scheme: dark'));
        const dark = { ...light, ...read([...media.cssRules].find((r) => r.selectorText === ':root')) };
        return { light, dark };
      });
      for (const scheme of ['light', 'dark']) {
        const colours = { ...schemes[scheme], background: schemes[scheme]['map-background'] };
        for (const kind of ['ok', 'odd-length', 'deleted', 'crc', 'repeated', 'missing']) {
          assert.ok(contrast(colours[kind], colours.background) >= 3, `${scheme} ${kind}: ${colours[kind]}`);
        }
        assert.ok(contrast(colours.text, colours.background) >= 4.5, `${scheme} text`);
        assert.ok(contrast(colours.muted, colours.background) >= 4.5, `${scheme} muted text`);
      }
      await page.close();
    });

    await t.test('forced colours: the map and the legend in the system colours, the kinds told by glyphs', async () => {
      // Chromium emulates forced colours over CDP (puppeteer's own call
      // knows only some media features); Firefox has them from a
      // preference, in a browser of its own.
      let own = null;
      if (name === 'firefox') {
        own = await puppeteer.launch({ headless: true, ...options, extraPrefsFirefox: { 'browser.display.document_color_use': 2 } });
      }
      const { page, errors } = await openPage(own ?? browser);
      t.after(() => own?.close());
      if (!own) {
        try {
          const cdp = await page.createCDPSession();
          await cdp.send('Emulation.setEmulatedMedia', { features: [{ name: 'forced-colors', value: 'active' }] });
        } catch (error) {
          console.log(`# ${name}: forced colours cannot be emulated here (${error.message.split('\n')[0]}); this check is skipped`);
          await page.close();
          return;
        }
      }
      if (!await page.evaluate(() => matchMedia('(forced-colors: active)').matches)) {
        console.log(`# ${name}: forced colours are not on in this browser; this check is skipped`);
        await page.close();
        return;
      }
      assert.ok(await page.evaluate(() => matchMedia('(forced-colors: active)').matches));
      await openImage(page, images.flawed);
      const seen = await page.evaluate(() => {
        const hex = (css) => `#${css.match(/\d+/g).slice(0, 3).map((c) => Number(c).toString(16).padStart(2, '0')).join('')}`;
        const system = (name) => {
          const e = document.createElement('span');
          e.style.cssText = `forced-color-adjust: none; color: ${name}`;
          document.body.append(e);
          const colour = hex(getComputedStyle(e).color);
          e.remove();
          return colour;
        };
        const map = window.wexelcutPage.map();
        const g = document.getElementById('map').getContext('2d');
        const ratio = window.devicePixelRatio || 1;
        const pixel = (x, y) => `#${[...g.getImageData(Math.round(x * ratio), Math.round(y * ratio), 1, 1).data].slice(0, 3).map((c) => c.toString(16).padStart(2, '0')).join('')}`;
        const cells = map.rows.flatMap((r) => r.cells);
        const ok = cells.find((c) => c.kind === 'ok');
        const crc = cells.find((c) => c.kind === 'crc');
        return {
          palette: window.wexelcutPage.palette(),
          system: Object.fromEntries(['Canvas', 'CanvasText', 'GrayText', 'Highlight', 'LinkText'].map((n) => [n, system(n)])),
          swatches: Object.fromEntries([...document.querySelectorAll('#legend .swatch')].slice(0, 6)
            .map((s) => [s.className.replace('swatch ', ''), [hex(getComputedStyle(s).backgroundColor), s.textContent]])),
          okPixel: pixel(ok.x + ok.w / 2, ok.y + ok.h / 2),
          crcEdge: pixel(crc.x + 1, crc.y + crc.h / 2),
          crcCentre: pixel(crc.x + crc.w / 2, crc.y + crc.h / 2),
          background: pixel(1, 1),
        };
      });
      const { palette, system } = seen;
      assert.equal(palette.background, system.Canvas);
      assert.equal(palette.text, system.CanvasText);
      assert.equal(palette.muted, system.GrayText);
      assert.equal(palette.ok, system.CanvasText);
      assert.equal(palette.crc, system.Highlight);
      assert.equal(palette['odd-length'], system.LinkText);
      assert.equal(seen.background, system.Canvas, 'the map drawn on Canvas');
      assert.equal(seen.okPixel, system.CanvasText, 'a whole sector in CanvasText');
      assert.equal(seen.crcEdge, system.Highlight, 'a CRC error in Highlight');
      assert.equal(seen.crcCentre, system.Canvas, "its glyph, ×, in Canvas");
      assert.deepEqual(seen.swatches.ok, [system.CanvasText, '']);
      assert.deepEqual(seen.swatches.crc, [system.Highlight, '×']);
      assert.deepEqual(seen.swatches['odd-length'], [system.LinkText, '╱']);
      await axe(page, 'forced colours');
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('a 50 MB file is taken with no long task, and refused', async () => {
      const { page } = await openPage(browser);
      const longest = await page.evaluate(async () => {
        const bytes = new Uint8Array(50 * 1024 * 1024);
        for (let at = 0; at < bytes.length; at += 65536) crypto.getRandomValues(bytes.subarray(at, at + 65536));
        // The first header's size field (0x1c) says 4 GiB, more than twice
        // the file: random bytes there would make a believable disk one run
        // in forty.
        bytes.fill(0xff, 0x1c, 0x20);
        const file = new File([bytes], 'large.d88');
        let last = performance.now();
        let longest = 0;
        const beat = setInterval(() => {
          const now = performance.now();
          longest = Math.max(longest, now - last);
          last = now;
        }, 5);
        document.body.dataset.state = 'dropping';
        const transfer = new DataTransfer();
        transfer.items.add(file);
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        while (document.body.dataset.state !== 'done') await new Promise((r) => setTimeout(r, 20));
        clearInterval(beat);
        return longest;
      });
      assert.ok(longest < 100, `the page's thread stood still for ${longest} ms`);
      assert.match(await page.$eval('#verdict', (e) => e.textContent), /not a D88 image/);
      console.log(`# ${name}: longest pause of the page's thread while a 50 MB file was taken: ${longest.toFixed(0)} ms`);
      await page.close();
    });

    await t.test('the first open of an image and the next pause the page for no more than 50 ms', async () => {
      const { page } = await openPage(browser);
      const data = fs.readFileSync(images.whole).toString('base64');
      const pauses = [];
      for (const round of ['first', 'next']) {
        pauses.push(await page.evaluate(async (data) => {
          const file = new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], 'whole.d88');
          const tasks = [];
          const observer = PerformanceObserver.supportedEntryTypes?.includes('longtask')
            ? new PerformanceObserver((list) => tasks.push(...list.getEntries().map((e) => e.duration))) : null;
          observer?.observe({ type: 'longtask' });
          let gap = 0;
          let last = performance.now();
          let on = true;
          const frame = (now) => {
            gap = Math.max(gap, now - last);
            last = now;
            if (on) requestAnimationFrame(frame);
          };
          requestAnimationFrame(frame);
          await new Promise((r) => requestAnimationFrame(r));
          document.body.dataset.state = 'dropping';
          const transfer = new DataTransfer();
          transfer.items.add(file);
          document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
          while (document.body.dataset.state !== 'done') await new Promise((r) => setTimeout(r, 5));
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          on = false;
          observer?.disconnect();
          return { gap, tasks: observer ? tasks : null };
        }, data));
      }
      for (const [i, { gap, tasks }] of pauses.entries()) {
        const round = i === 0 ? 'first' : 'next';
        console.log(`# ${name}: ${round} open: longest gap between frames ${gap.toFixed(0)} ms, long tasks ${tasks ? JSON.stringify(tasks.map(Math.round)) : 'not observable'}`);
        if (tasks) assert.deepEqual(tasks, [], `${round} open: long tasks`);
        // One frame's 16.7 ms on top of a task of 50 ms, and room for a
        // shared machine.
        assert.ok(gap < 100, `${round} open: ${gap} ms between frames`);
      }
      await page.close();
    });

    await t.test('a drop outside the zone is taken; several are offered to choose from', async () => {
      const { page } = await openPage(browser);
      const url = page.url();
      await drop(page, [images.whole], 'outcome');
      await page.waitForSelector('body[data-state="done"]');
      assert.equal(page.url(), url);
      assert.equal((await rows(page)).length, 11);
      await drop(page, [images.hd, images.two]);
      await page.waitForSelector('#choices:not([hidden])');
      const offered = await page.$$eval('#choices-list button', (bs) => bs.map((b) => b.textContent));
      assert.equal(offered.length, 2);
      await page.click('#choices-list li:nth-child(2) button');
      await page.waitForFunction(() => window.wexelcutPage.current()?.name === 'two.d88' && document.body.dataset.state === 'done');
      await page.close();
    });

    await t.test('the page speaks Japanese and keeps the choice', async () => {
      const { page } = await openPage(browser);
      await page.select('#language', 'ja');
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'ja');
      assert.match(await page.$eval('#status-text', (e) => e.textContent) + await page.$eval('.chooser', (e) => e.textContent), /イメージを選ぶ/);
      await page.reload();
      await page.waitForSelector('body[data-state="ready"]');
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'ja');
      await openImage(page, images.whole);
      await axe(page, 'in Japanese');
      await page.select('#language', 'en');
      await page.close();
    });

    await t.test('the page opened from file:// works the same', async () => {
      const { page, errors } = await openPage(browser, pathToFileURL(path.join(site, 'index.html')).href);
      await openImage(page, images.whole);
      assert.deepEqual((await rows(page)).map((r) => r.cut), Array(11).fill('whole'));
      assert.deepEqual(errors, []);
      await page.close();
    });
  });
}

test('page and module weigh at most 400 KB', () => {
  const weight = fs.readdirSync(site).reduce((sum, f) => sum + fs.statSync(path.join(site, f)).size, 0);
  console.log(`# page and module: ${weight} bytes`);
  assert.ok(weight <= 400 * 1024, `${weight} bytes`);
});
