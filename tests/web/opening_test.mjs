// The page's first concern: an image opened, by a drop or the chooser,
// and the cut's outcome against the native program's; the file's disks
// summed up; files that are not the Wexel disk or not D88 said plainly.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';
import { unzipSync } from 'fflate';
import {
  images, out, site, cutNatively, openPage, openImage, drop, rows, fetched, axe, mapCells, hexShown,
  summaryRows, inEachBrowser, chooseLanguage, readyToDrop, dropReady,
} from './common.mjs';

inEachBrowser(async (t, { browser, name, options }) => {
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

    await t.test('another disk, an empty file and a file that is not D88 are said plainly', async () => {
      const { page } = await openPage(browser);
      for (const [image, says] of [['other', /not the Wexel disk, X1 edition/], ['empty', /not a D88 image: the file is empty/], ['text', /not a D88 image/]]) {
        await openImage(page, images[image]);
        assert.match(await page.$eval('#verdict', (e) => e.textContent), says);
        assert.equal((await rows(page)).filter((r) => r.href).length, 0);
      }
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
      await chooseLanguage(page, 'ja');
      assert.equal(await page.$eval('#disk-count', (e) => e.textContent),
        '64 枚のディスクを示します。ファイルにはその後にさらに 130,560 バイトありますが、それは示しません。見るディスクを選んでください:');
      assert.deepEqual((await summaryRows(page))['終わり'], ['この後にファイルの 130,560 バイトが続きますが、示しません']);
      await openImage(page, images.flawed);
      assert.deepEqual((await summaryRows(page))['所見'],
        ['削除データマーク: 1', '読み取り状態(CRCエラーなど): 3', '重複したID: 1']);
      await chooseLanguage(page, 'en');
      await openImage(page, images.looping);
      assert.equal(await page.$eval('#disk-count', (e) => e.textContent),
        'This file holds 64 disks, but disks 2–63 are the header of disk 1 again, as its size of 0 leads back to it.');
      assert.equal((await page.$$('#disk-list button')).length, 2);
      assert.deepEqual(errors, []);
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
      await chooseLanguage(page, 'ja');
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'ja');
      assert.match(await page.$eval('#status-text', (e) => e.textContent) + await page.$eval('.chooser', (e) => e.textContent), /イメージを選ぶ/);
      await page.reload();
      await page.waitForSelector('body[data-state="ready"]');
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'ja');
      await openImage(page, images.whole);
      assert.deepEqual(await page.evaluate(() => [document.title, document.getElementById('map').getAttribute('aria-roledescription')]),
        ['wexelcut: D88 イメージから WEXEL X1 版ディスクのファイルを取り出す', 'ディスクの地図']);
      await axe(page, 'in Japanese');
      await chooseLanguage(page, 'en');
      assert.deepEqual(await page.evaluate(() => [document.title, document.getElementById('map').getAttribute('aria-roledescription')]),
        ["wexelcut: the Wexel X1 disk's files from a D88 image", 'disk map']);
      await page.close();
    });

    await t.test('the page opened from file:// works the same', async () => {
      const { page, errors } = await openPage(browser, pathToFileURL(path.join(site, 'index.html')).href);
      await openImage(page, images.whole);
      assert.deepEqual((await rows(page)).map((r) => r.cut), Array(11).fill('whole'));
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('a file picked while another loads: the status, the drawing and the disks are the second\'s', async () => {
      const { page, errors } = await openPage(browser);
      await readyToDrop(page, [images.many150]);
      await dropReady(page);
      await page.waitForFunction(() => document.body.dataset.busy === 'yes');
      await readyToDrop(page, [images.whole]);
      await dropReady(page);
      await page.waitForFunction(() => document.body.dataset.state === 'done');
      // Long enough for the first to have ended, had it gone on.
      await new Promise((resolve) => setTimeout(resolve, 1500));
      assert.equal(await page.$eval('#status-text', (e) => e.textContent), 'whole.d88: done.');
      assert.equal(await page.$eval('#image-name', (e) => e.textContent), 'whole.d88');
      assert.equal(await page.evaluate(() => window.wexelcutPage.current().name), 'whole.d88');
      assert.equal((await rows(page)).length, 11);
      assert.equal(await page.$eval('#disk-count', (e) => e.textContent), 'This file holds one disk.');
      assert.match(await page.$eval('#problems-count', (e) => e.textContent), /^No problems on the disk/);
      assert.equal(await page.evaluate(() => document.body.dataset.busy), 'no');
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('a new file: the go-to message and the last line said are gone; one disk, no disk button', async () => {
      const { page, errors } = await openPage(browser);
      await openImage(page, images.flawed);
      await page.$eval('#goto-track', (e) => { e.value = '9'; });
      await page.click('#goto button[type="submit"]');
      await page.focus('#map');
      await page.keyboard.press('ArrowRight');
      assert.notEqual(await page.$eval('#goto-said', (e) => e.textContent), '');
      assert.notEqual(await page.$eval('#map-said', (e) => e.textContent), '');
      await openImage(page, images.hd);
      assert.deepEqual(await page.evaluate(() => ['goto-said', 'map-said'].map((id) => document.getElementById(id).textContent)), ['', '']);
      // One disk: its list is hidden, whatever its display.
      assert.deepEqual(await page.$eval('#disk-list', (e) => [e.hidden, e.getClientRects().length]), [true, 0]);
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('the focus kept: a choice among dropped files, a refused file over a download link', async () => {
      const { page, errors } = await openPage(browser);
      await drop(page, [images.hd, images.two]);
      await page.waitForSelector('#choices:not([hidden])');
      await page.focus('#choices-list li:nth-child(2) button');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.wexelcutPage.current()?.name === 'two.d88' && document.body.dataset.state === 'done');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'drop');
      // A download link of the cut, then of the bytes' view, has the focus
      // when a file that is not D88 replaces them.
      for (const link of ['#files tbody tr a', '#sector-download']) {
        await openImage(page, images.whole);
        await page.focus(link);
        await openImage(page, images.text);
        const focused = await page.evaluate(() => [document.activeElement.id, document.activeElement === document.body]);
        assert.deepEqual(focused, [link === '#sector-download' ? 'main' : 'outcome', false], link);
      }
      assert.deepEqual(errors, []);
      await page.close();
    });

});

// The module holds the four file systems and code page 932's table for
// the names of their files: about 415 KB in all.
test('page and module weigh at most 512 KB', () => {
  const weight = fs.readdirSync(site).reduce((sum, f) => sum + fs.statSync(path.join(site, f)).size, 0);
  console.log(`# page and module: ${weight} bytes`);
  assert.ok(weight <= 512 * 1024, `${weight} bytes`);
});
