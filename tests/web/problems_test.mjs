// The problems: every damaged or odd record listed and drawn as one,
// notes counted apart, each a way to its place, N and P through them.
import assert from 'node:assert/strict';
import {
  images, openPage, openImage, rows, axe, mapCells, summaryRows, inEachBrowser, chooseLanguage,
} from './common.mjs';

inEachBrowser(async (t, { browser, name, options }) => {
    await t.test('the problems: every damaged or odd record, a missing sector and a track of findings, each a way there', async () => {
      const { page, errors } = await openPage(browser);
      await openImage(page, images.problems);
      assert.deepEqual((await summaryRows(page)).Records, ['1280, of which 3 with an error, 1 with a deleted mark and 0 with a note']);
      const listed = await page.$eval('#problems-list', (list) => [...list.children].map((e) => (e.tagName === 'UL'
        ? [...e.children].map((track) => [track.firstChild.textContent, ...[...track.querySelectorAll('button')].map((b) => b.textContent)])
        : e.textContent)));
      assert.deepEqual(listed, [
        'Disk 1: WEXEL',
        '1280 records, 3 with an error, 1 with a deleted mark, 0 with a note; 7 problems.',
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
      await chooseLanguage(page, 'ja');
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
      await chooseLanguage(page, 'en');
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

    // Every problem the list names, on the map as a problem and said as one.
    const problemsSaid = (page) => page.evaluate(() => {
      const { current } = window.wexelcutPage;
      const image = current();
      const rows = window.wexelcutPage.map().rows;
      return window.wexelcutPage.problemsOf(image, image.diskIndex).filter((p) => p.cell >= 0)
        .map((p) => ({ kind: rows[p.row].cells[p.cell].kind, line: window.wexelcutPage.shortLine({ row: p.row, cell: p.cell }) }));
    });

    await t.test('every finding of a record makes its square a kind: no problem is said to be ok, a note is said and counted apart', async () => {
      const { page, errors } = await openPage(browser);
      for (const image of ['problems', 'flawed', 'damaged', 'mz']) {
        await openImage(page, images[image]);
        const said = await problemsSaid(page);
        assert.ok(said.length > 0, image);
        for (const { kind, line } of said) {
          assert.ok(!['ok', 'note'].includes(kind), `${image}: a problem drawn as ${kind}`);
          assert.doesNotMatch(line, /: ok$/, `${image}: ${line}`);
        }
      }
      // The MZ-80K's way: single density throughout, side 1's IDs with H 0.
      const cells = await mapCells(page);
      assert.deepEqual([...new Set(cells.filter((c) => c.track === 0).map((c) => c.kind))], ['note']);
      assert.deepEqual([...new Set(cells.filter((c) => c.track === 1).map((c) => c.kind))], ['odd']);
      assert.deepEqual((await summaryRows(page)).Records, ['32, of which 0 with an error, 0 with a deleted mark and 32 with a note']);
      assert.match(await page.$eval('#problems-list', (e) => e.textContent), /32 records, 0 with an error, 0 with a deleted mark, 32 with a note; 16 problems\./);
      await page.focus('#map');
      await page.keyboard.press('ArrowRight');
      assert.equal(await page.$eval('#map-said', (e) => e.textContent), 'track 0 sector 2: single density');
      assert.match(await page.$eval('#details-text', (e) => e.textContent), /a sector with all its bytes, with a note.*single density/);
      await page.keyboard.press('ArrowDown');
      assert.equal(await page.$eval('#map-said', (e) => e.textContent), 'track 1 sector 2: an ID of another track, single density');
      const details = await page.$eval('#details-text', (e) => e.textContent);
      assert.match(details, /odd in another way/);
      assert.match(details, /C and H belong to track 0/);
      assert.match(await page.$eval('#legend', (e) => e.textContent), /odd in another way.*with a note/);
      await chooseLanguage(page, 'ja');
      await page.keyboard.press('ArrowRight');
      assert.equal(await page.$eval('#map-said', (e) => e.textContent), 'トラック 1 セクタ 3: 別のトラックのID、単密度');
      await chooseLanguage(page, 'en');
      await axe(page, 'notes and odd IDs');
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test("N and P go through every disk's problems; a problem's button says it; the map's description is short", async () => {
      const { page, errors } = await openPage(browser);
      await openImage(page, images.pair);
      const said = () => page.$eval('#map-said', (e) => e.textContent);
      const disk = () => page.evaluate(() => window.wexelcutPage.current().diskIndex);
      const settled = () => page.waitForFunction(() => document.body.dataset.state === 'done' && document.body.dataset.worded === 'yes');
      await page.focus('#map');
      await page.keyboard.press('n');
      assert.equal(await said(), 'track 1 sector 4: deleted mark');
      await page.keyboard.press('n');
      await page.waitForFunction(() => window.wexelcutPage.current().diskIndex === 1);
      await settled();
      await page.waitForFunction(() => document.getElementById('map-said').textContent.startsWith('disk 2'));
      assert.equal(await said(), 'disk 2, track 0 sector 6: CRC or read error');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'map');
      await page.keyboard.press('n');
      await page.waitForFunction(() => window.wexelcutPage.current().diskIndex === 0);
      await settled();
      await page.waitForFunction(() => document.getElementById('map-said').textContent.startsWith('disk 1'));
      assert.equal(await said(), 'disk 1, track 1 sector 4: deleted mark');
      await page.keyboard.press('p');
      await page.waitForFunction(() => window.wexelcutPage.current().diskIndex === 1);
      await settled();
      await page.waitForFunction(() => document.getElementById('map-said').textContent.startsWith('disk 2'));
      assert.equal(await disk(), 1);
      // A problem's button, on the other disk: the problem said.
      await page.evaluate(() => [...document.querySelectorAll('#problems-list button.problem')][0].click());
      await page.waitForFunction(() => window.wexelcutPage.current().diskIndex === 0 && document.activeElement.id === 'map'
        && document.getElementById('map-said').textContent.startsWith('track 1,'));
      assert.equal(await said(), 'track 1, sector 4 (C 0 H 1 R 4 N 1): deleted-data mark');
      // The map: its name, and a short hint; the help a paragraph of its own.
      const described = await page.$eval('#map', (e) => [e.getAttribute('aria-label'), e.getAttribute('aria-describedby'),
        document.getElementById(e.getAttribute('aria-describedby')).textContent]);
      assert.deepEqual(described.slice(0, 2), ['Disk map of pair.d88', 'map-hint']);
      assert.ok(described[2].length < 120, described[2]);
      assert.match(await page.$eval('#map-help', (e) => e.textContent), /N and P go to the next and the previous problem, on this disk or another/);
      assert.deepEqual(errors, []);
      await page.close();
    });
});
