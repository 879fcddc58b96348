// The tools for finding one's way, and the page at any size: go to, a
// disk saved as its own file, larger squares, the skip links, the bytes'
// view, the focus stops at 390 and 320 pixels.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {
  images, base, recordAt, openPage, openImage, rows, fetched, axe, hexShown, hiddenStops, sized,
  inEachBrowser, chooseLanguage,
} from './common.mjs';

inEachBrowser(async (t, { browser, name, options }) => {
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
        await chooseLanguage(page, 'ja');
        await page.focus('#files tbody tr[data-file="PAGE02"] button');
        await chooseLanguage(page, 'en');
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

    await t.test('table headings break between words only, in English and in Japanese', async () => {
      const { page } = await openPage(browser, base, { width: 320, height: 600 });
      await openImage(page, images.damaged);
      for (const language of ['en', 'ja']) {
        await chooseLanguage(page, language);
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
      await chooseLanguage(page, 'en');
      await page.close();
    });

    await t.test('at 320 CSS pixels nothing scrolls sideways; a wide table scrolls in a box of its own, named and a stop', async () => {
      const { page, errors } = await openPage(browser, base, { width: 320, height: 600 });
      for (const image of ['long', 'damaged', 'problems', 'two', 'many']) {
        await openImage(page, images[image]);
        await page.focus('#map');
        await page.keyboard.press('ArrowRight');
        const wide = await page.evaluate(() => [document.documentElement.scrollWidth <= innerWidth,
          ...[...document.querySelectorAll('table, h1, h2, h3, #verdict')].filter((e) => e.getClientRects().length > 0
            && !e.closest('.table-scroll, .records-scroll') && e.getBoundingClientRect().right > innerWidth + 0.5).map((e) => e.id || e.tagName)]);
        assert.deepEqual(wide, [true], `${image}: ${wide}`);
      }
      await openImage(page, images.whole);
      const boxes = await page.$$eval('#files-scroll, #records-scroll', (all) => all.map((e) => [e.tabIndex, e.getAttribute('role'),
        document.getElementById(e.getAttribute('aria-labelledby'))?.textContent, e.scrollWidth > e.clientWidth]));
      assert.deepEqual(boxes.map((b) => b.slice(0, 3)), [[0, 'region', "The disk's files"], [0, 'region', 'Disk 1 (WEXEL), track 0: 16 records']]);
      assert.ok(boxes[0][3], 'the cut\'s table scrolls in its box');
      await axe(page, '320 pixels');
      assert.deepEqual(errors, []);
      await page.close();
    });

});
