// The map and its keys: one tab stop, the arrows, the details beside it,
// what is spoken, a record's bytes by its place, the track's table, and
// its colours in light, dark and forced colours.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import {
  images, base, out, recordAt, openPage, openImage, rows, fetched, axe, hexShown, summaryRows, contrast,
  inEachBrowser, chooseLanguage,
} from './common.mjs';

inEachBrowser(async (t, { browser, name, options }) => {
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
      await chooseLanguage(page, 'ja');
      assert.equal(await page.$eval('#sector-title', (e) => e.textContent), 'トラック 3 のレコード 4 (ID C 1 H 1 R 4 N 1 の 1 番目) のバイト');
      await chooseLanguage(page, 'en');
      // An ID that no other record of the track has keeps the usual title.
      await page.focus('#map');
      await page.keyboard.press('ArrowRight');
      await open(4);
      assert.equal(await page.$eval('#sector-title', (e) => e.textContent), 'Bytes of track 3, sector C 1 H 1 R 5 N 1');
      assert.equal(await page.$eval('#sector-download', (a) => a.download), 'flawed-disk1-track3-R5.bin');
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
      assert.deepEqual((await summaryRows(page)).Records, ['64, of which 3 with an error, 1 with a deleted mark and 0 with a note']);
      await axe(page, "the track's records");
      await chooseLanguage(page, 'ja');
      assert.equal(await page.$eval('#records-caption', (e) => e.textContent), 'ディスク 1 (FLAWED)、トラック 0: 16 レコード');
      await chooseLanguage(page, 'en');
      assert.deepEqual(errors, []);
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
      // The marked file's outline, off its squares by a ring of the map's
      // background, stands 3:1 against it.
      await openImage(page, images.whole);
      await page.click('#files tbody tr[data-file="PAGE01"] button');
      const ring = await page.evaluate(() => {
        const cell = window.wexelcutPage.map().rows.flatMap((r) => r.cells).find((c) => c.files.some((f) => f.file === 'PAGE01'));
        const g = document.getElementById('map').getContext('2d');
        const ratio = window.devicePixelRatio || 1;
        const pixel = (x, y) => `#${[...g.getImageData(Math.floor(x * ratio), Math.floor(y * ratio), 1, 1).data].slice(0, 3).map((c) => c.toString(16).padStart(2, '0')).join('')}`;
        // Below the square: its last row, the ring, the outline.
        const x = cell.x + cell.w / 2;
        const bottom = cell.y + cell.h;
        return { square: pixel(x, bottom - 0.5), gap: pixel(x, bottom + 0.5), outline: pixel(x, bottom + 1.5) };
      });
      assert.equal(ring.square, system.CanvasText, JSON.stringify(ring));
      assert.equal(ring.gap, system.Canvas, JSON.stringify(ring));
      assert.ok(contrast(ring.outline, ring.gap) >= 3, `the outline ${ring.outline} on ${ring.gap}`);
      await axe(page, 'forced colours');
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test("Previous record at the first record hands the focus to Next; the bytes' heading in view on a phone", async () => {
      const { page, errors } = await openPage(browser, base, { width: 390, height: 844 });
      await openImage(page, images.kana);
      await page.click('#next-record');
      await page.waitForFunction(() => window.wexelcutPage.current().sector?.index === 1);
      await page.focus('#previous-record');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.wexelcutPage.current().sector?.index === 0);
      assert.deepEqual(await page.evaluate(() => [document.getElementById('previous-record').disabled, document.activeElement.id]),
        [true, 'next-record']);
      // Enter on a square: the bytes' section and its heading at the top.
      await page.focus('#map');
      await page.keyboard.down('Control');
      await page.keyboard.press('End');
      await page.keyboard.up('Control');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.wexelcutPage.current().sector?.track === 1 && document.activeElement.id === 'sector-section');
      const top = await page.$eval('#sector-title', (e) => { const b = e.getBoundingClientRect(); return [b.top, b.bottom]; });
      assert.ok(top[0] >= 0 && top[1] <= 844, `the heading at ${top}`);
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test('printed, the map is whole; its box is no Tab stop', async () => {
      const { page, errors } = await openPage(browser);
      await openImage(page, images.whole);
      assert.equal(await page.$eval('#map-scroll', (e) => e.tabIndex), -1);
      try {
        await page.emulateMediaType('print');
      } catch (error) {
        console.log(`# ${name}: print media cannot be emulated here (${error.message.split('\n')[0]}); the rule is read instead`);
      }
      if (await page.evaluate(() => matchMedia('print').matches)) {
        const box = await page.$eval('#map-scroll', (e) => [e.scrollHeight, e.clientHeight, getComputedStyle(e).maxHeight]);
        assert.ok(box[0] <= box[1] + 1 && box[2] === 'none', JSON.stringify(box));
        await page.emulateMediaType(null);
      } else {
        const rule = await page.evaluate(() => [...document.styleSheets].flatMap((sheet) => [...sheet.cssRules])
          .filter((r) => r.media?.mediaText === 'print').flatMap((r) => [...r.cssRules])
          .find((r) => r.selectorText === '.map-scroll')?.style.maxHeight);
        assert.equal(rule, 'none');
      }
      assert.deepEqual(errors, []);
      await page.close();
    });

});
