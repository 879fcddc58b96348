// What the page's tests share: the two browsers, the images built for
// them, a server for the site, and the ways to hand the page a file and
// read what it shows. Each test file runs its concern in both browsers:
//   WEB_SITE=build-web/site WEB_NATIVE=build-web-native node --test tests/web/map_test.mjs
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
import puppeteer from 'puppeteer-core';
import { makeImages } from './images.mjs';
import { browsers } from './driving.mjs';

export const require = createRequire(import.meta.url);
export const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

export const site = process.env.WEB_SITE;
export const native = process.env.WEB_NATIVE;
export const out = process.env.WEB_OUT ?? os.tmpdir();
export const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wexelcut-web-'));
export const wanted = (process.env.WEB_BROWSERS ?? 'chromium,firefox').split(',').filter(Boolean);

export { onPath, browsers, drop, readyToDrop, dropReady, chooseLanguage, openImage } from './driving.mjs';

export { images, disk, recordAt } from './images.mjs';

export function cutNatively(image) {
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

export let server;
export let base;

before(async () => {
  makeImages(work, native);
  server = http.createServer((request, response) => {
    // The site, and the images under /images/.
    const asked = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const root = asked.startsWith('/images/') ? work : site;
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
export async function sized(page, viewport) {
  try {
    await page.setViewport(viewport);
  } catch (error) {
    if (!/setScreenOrientationOverride|unknown command/i.test(error.message)) throw error;
    console.log(`# the browser refused part of setViewport (${error.message}); the size is checked`);
  }
}

export async function openPage(browser, url = base, viewport = { width: 1280, height: 800 }) {
  const page = await browser.newPage();
  await sized(page, viewport);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  await page.waitForSelector('body[data-state="ready"]', { timeout: 60000 });
  assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight]), [viewport.width, viewport.height], 'the page\'s size');
  return { page, errors };
}

export async function rows(page) {
  return page.$$eval('#files tbody tr', (trs) => trs.map((tr) => ({
    name: tr.cells[0].textContent, cut: tr.cells[2].textContent,
    href: tr.cells[4].querySelector('a')?.href ?? null,
  })));
}

// The bytes a link of the page hands out.
export async function fetched(page, href) {
  return Buffer.from(await page.evaluate(async (href) => [...new Uint8Array(await (await fetch(href)).arrayBuffer())], href));
}

export async function axe(page, state) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(async () => {
    const { violations } = await window.axe.run(document, { resultTypes: ['violations'] });
    return violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  assert.deepEqual(result, [], `axe-core, ${state}`);
}

// What the map draws, as the page lays it out.
export async function mapCells(page) {
  return page.evaluate(() => window.wexelcutPage.map().rows.flatMap((row) => row.cells.map((cell) => ({
    track: row.track, kind: cell.kind, r: cell.record?.r ?? cell.missing?.r,
    files: cell.files.map((f) => f.file), index: cell.index ?? null,
  }))));
}

// The bytes the hex view shows.
export async function hexShown(page) {
  const hex = await page.$eval('#hex', (e) => e.textContent);
  return Buffer.from(hex.split('\n').flatMap((line) => line.slice(6).split('  ')[0].trim().split(' ').map((b) => parseInt(b, 16))));
}

// The disk summary's rows: each term with its values.
export async function summaryRows(page) {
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
export async function hiddenStops(page) {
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

export function contrast(a, b) {
  const luminance = (hex) => {
    const [r, g, bl] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255)
      .map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}


// Runs `body` in each browser wanted, as one test with its steps, the
// browser closed at its end.
export function inEachBrowser(body) {
  for (const name of wanted) {
    test(`the page in ${name}`, async (t) => {
      const options = browsers[name]();
      assert.ok(options.executablePath, `${name} not found on PATH; set WEB_${name.toUpperCase()}`);
      const browser = await puppeteer.launch({ headless: true, ...options });
      t.after(() => browser.close());
      await body(t, { browser, name, options });
    });
  }
}
