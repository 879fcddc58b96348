// The browsers the page is run in, headless (Debian's Chromium and Firefox
// ESR, named by the environment, WEB_CHROMIUM and WEB_FIREFOX, or found on
// PATH), and the ways to hand the page a file and a language: the tests and
// the benchmarks share them.
import fs from 'node:fs';
import path from 'node:path';

// A browser's program: named by the environment, or found on PATH.
export function onPath(...names) {
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

export const browsers = {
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

// A file handed to the page as a drop of that file on `target` (the
// window, or an element's id), as a user's drop from a file manager.
export async function drop(page, images_, target = null) {
  await readyToDrop(page, images_);
  await dropReady(page, target);
}

// The files of a drop made ready in the page, so that their bytes are in
// hand before it is watched. Over HTTP the page fetches the images from
// the server; a page opened from file:// is handed their bytes.
export async function readyToDrop(page, images_) {
  const served = page.url().startsWith('http');
  const files = images_.map((image) => ({
    name: path.basename(image),
    ...(served ? { url: `/images/${path.basename(image)}` } : { data: fs.readFileSync(image).toString('base64') }),
  }));
  await page.evaluate(async (files) => {
    window.filesToDrop = [];
    for (const { name, data, url } of files) {
      const bytes = url ? new Uint8Array(await (await fetch(url)).arrayBuffer()) : Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      window.filesToDrop.push(new File([bytes], name));
    }
  }, files);
}

export async function dropReady(page, target = null) {
  await page.evaluate((target) => {
    document.body.dataset.state = 'dropping';
    const transfer = new DataTransfer();
    for (const file of window.filesToDrop) transfer.items.add(file);
    const on = target ? document.getElementById(target) : document.body;
    on.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, target);
}

// The page's language chosen, and all it shows worded in it: the page
// re-words itself in steps.
export async function chooseLanguage(page, language) {
  await page.select('#language', language);
  await page.waitForFunction((language) => document.documentElement.lang === language
    && (document.body.dataset.worded ?? 'yes') === 'yes', {}, language);
}

export async function openImage(page, image) {
  await drop(page, [image]);
  await page.waitForSelector('body[data-state="done"]', { timeout: 60000 });
}
