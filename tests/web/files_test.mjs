// A disk's files as its file system lists them: a FAT12 disk built here,
// its files listed by directory, each download and the ZIP the file's
// bytes, "Mark" outlining a file's sectors, a damaged file's finding among
// the problems, a disk with none said so; in English and Japanese.
import assert from 'node:assert/strict';
import { unzipSync } from 'fflate';
import {
  images, openPage, openImage, axe, mapCells, inEachBrowser, chooseLanguage, fetched,
} from './common.mjs';
import { pattern } from './images.mjs';

// What the table shows: each directory's heading, then its rows' cells.
async function fileTable(page) {
  return page.$$eval('#fs-files tbody', (bodies) => bodies.map((body) => [...body.rows].map((tr) => [...tr.cells].map((c) => c.textContent))));
}

const expected = {
  'HELLO.TXT': pattern(3000, 1),
  'GAMES/START.BAT': pattern(100, 2),
  'GAMES/TOOLS/DEEP.BIN': pattern(2048, 3),
  'README.DOC': pattern(1500, 4),
  // Its directory says 5,000 bytes; its chain holds the one cluster read.
  'BROKEN.DAT': pattern(1024, 6),
  EMPTY: new Uint8Array(0),
};

inEachBrowser(async (t, { browser }) => {
  await t.test('a FAT12 disk: the system, its evidence, its files by directory, each a download of its bytes, and the ZIP', async () => {
    const { page, errors } = await openPage(browser);
    await openImage(page, images.fat12);
    assert.equal(await page.$eval('#fs-section', (e) => e.hidden), false);
    assert.equal(await page.$eval('#fs-system', (e) => e.textContent), 'FAT12 2HD: 9 entries in its directories, 1,239,040 bytes free.');
    const evidence = await page.$$eval('#fs-evidence li', (items) => items.map((i) => i.textContent));
    assert.equal(evidence.length, 4);
    assert.match(evidence[0], /^the boot sector's parameters are in range/);
    const table = await fileTable(page);
    assert.deepEqual(table.map((body) => body[0][0]), ['The root directory', 'Directory GAMES', 'Directory GAMES/TOOLS']);
    const [root, games, tools] = table.map((body) => body.slice(1));
    const hello = root.find((r) => r[0] === 'HELLO.TXT');
    assert.deepEqual(hello.slice(0, 5), ['HELLO.TXT', 'FILE, archive (0x20)', '3,000 bytes, from the directory', '1996-04-01 09:15:20', '—']);
    assert.deepEqual(root.find((r) => r[0] === 'README.DOC')[1], 'FILE, read-only, archive (0x21)');
    assert.deepEqual(root.find((r) => r[0] === 'GAMES').slice(1, 3), ['DIR, directory (0x10)', '—']);
    assert.deepEqual(root.find((r) => r[0] === 'BROKEN.DAT').slice(2, 5), ['5,000 bytes, from the directory; incomplete: 1,024 bytes read',
      '1995-06-15 12:30:10', "its size, 5,000 bytes, is more than its chain's 1,024"]);
    assert.deepEqual(games.map((r) => r[0]), ['START.BAT', 'TOOLS']);
    assert.deepEqual(tools.map((r) => r[0]), ['DEEP.BIN']);
    // A deleted file is listed as such, with nothing to download or mark.
    const old = root.find((r) => r[1].includes('deleted'));
    assert.deepEqual([old[1], ...old.slice(5)], ['FILE, deleted, archive (0x20)', '', '']);

    // Each download is the file's bytes, under its own name.
    const links = await page.$$eval('#fs-files a[download]', (as) => as.map((a) => ({ name: a.download, href: a.href, text: a.textContent })));
    assert.deepEqual(links.map((l) => l.name).sort(), ['BROKEN.DAT', 'DEEP.BIN', 'EMPTY', 'HELLO.TXT', 'README.DOC', 'START.BAT']);
    for (const [path, bytes] of Object.entries(expected)) {
      const l = links.find((k) => k.name === path.split('/').pop());
      assert.ok((await fetched(page, l.href)).equals(Buffer.from(bytes)), path);
    }
    assert.equal(links.find((l) => l.name === 'HELLO.TXT').text, 'download HELLO.TXT');

    // The ZIP, written in the worker when first asked for: each file under
    // its path.
    await page.click('#fs-zip');
    await page.waitForFunction(() => document.getElementById('fs-zip').download === 'disk-1-files.zip');
    const zip = unzipSync(new Uint8Array(await fetched(page, await page.$eval('#fs-zip', (a) => a.href))));
    assert.deepEqual(Object.keys(zip).sort(), Object.keys(expected).sort());
    for (const [path, bytes] of Object.entries(zip)) assert.ok(Buffer.from(bytes).equals(Buffer.from(expected[path])), path);
    await axe(page, 'a FAT12 disk\'s files');
    assert.deepEqual(errors, []);
    await page.close();
  });

  await t.test("Mark outlines a file's sectors on the map, and says so; again, no more", async () => {
    const { page, errors } = await openPage(browser);
    await openImage(page, images.fat12);
    const { placed, sectorOf } = images.fat12Layout;
    const want = (path) => Array.from({ length: placed[path].clusters }, (_, i) => sectorOf(placed[path].first + i));
    const marked = async (path) => (await mapCells(page)).filter((c) => c.files.includes(path)).map((c) => ({ track: c.track, r: c.r }));
    assert.deepEqual(await marked('HELLO.TXT'), []);
    const mark = '#fs-files button[data-key="mark-fs:0:0"]';
    assert.equal(await page.$eval(mark, (b) => b.textContent), 'Mark HELLO.TXT');
    await page.focus(mark);
    await page.click(mark);
    assert.deepEqual(await marked('HELLO.TXT'), want('HELLO.TXT'));
    assert.equal(await page.$eval(mark, (b) => b.getAttribute('aria-pressed')), 'true');
    assert.equal(await page.$eval('#map-said', (e) => e.textContent), 'HELLO.TXT marked: 3 sectors outlined on the map');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.key), 'mark-fs:0:0');
    // Another file's mark moves the outline to its sectors.
    await page.click('#fs-files button[data-key="mark-fs:0:2"]');
    assert.deepEqual(await marked('HELLO.TXT'), []);
    const deep = await page.evaluate(() => window.wexelcutPage.current().disks[0].fileSystem.files.findIndex((f) => f.path === 'GAMES/TOOLS/DEEP.BIN'));
    await page.click(`#fs-files button[data-key="mark-fs:0:${deep}"]`);
    assert.deepEqual(await marked('GAMES/TOOLS/DEEP.BIN'), want('GAMES/TOOLS/DEEP.BIN'));
    assert.equal(await page.$eval(mark, (b) => b.getAttribute('aria-pressed')), 'false');
    await page.click(`#fs-files button[data-key="mark-fs:0:${deep}"]`);
    assert.deepEqual(await marked('GAMES/TOOLS/DEEP.BIN'), []);
    // The outlines change no square's kind: the disk has no problem on its map.
    assert.deepEqual((await mapCells(page)).filter((c) => c.kind !== 'ok'), []);
    assert.deepEqual(errors, []);
    await page.close();
  });

  await t.test("a damaged file's finding is a problem, and its button marks the file", async () => {
    const { page, errors } = await openPage(browser);
    await openImage(page, images.fat12);
    assert.match(await page.$eval('#problems-count', (e) => e.textContent), /^1 problem on the disk/);
    const listed = await page.$$eval('#problems-list button.problem', (bs) => bs.map((b) => b.textContent));
    assert.deepEqual(listed, ["BROKEN.DAT: its size, 5,000 bytes, is more than its chain's 1,024"]);
    await page.click('#problems-list button.problem');
    await page.waitForFunction(() => document.activeElement?.dataset.key?.startsWith('mark-fs:'));
    const broken = await page.evaluate(() => window.wexelcutPage.current().disks[0].fileSystem.files.findIndex((f) => f.name === 'BROKEN.DAT'));
    assert.equal(await page.evaluate(() => document.activeElement.dataset.key), `mark-fs:0:${broken}`);
    assert.equal(await page.evaluate(() => window.wexelcutPage.current().marked), `fs:0:${broken}`);
    assert.equal(await page.$eval('#map-said', (e) => e.textContent), "BROKEN.DAT: its size, 5,000 bytes, is more than its chain's 1,024");
    assert.deepEqual(errors, []);
    await page.close();
  });

  await t.test('a disk with no file system says so, and a file of two disks shows the files of the disk shown', async () => {
    const { page, errors } = await openPage(browser);
    await openImage(page, images.hd);
    assert.equal(await page.$eval('#fs-system', (e) => e.textContent), 'No file system recognised on this disk.');
    assert.equal(await page.$eval('#fs-scroll', (e) => e.hidden), true);
    assert.equal(await page.$eval('#fs-all', (e) => e.hidden), true);
    assert.equal(await page.$eval('#fs-evidence', (e) => e.hidden), true);
    await axe(page, 'no file system');
    await openImage(page, images.fat12pair);
    assert.equal(await page.$eval('#fs-system', (e) => e.textContent), 'No file system recognised on this disk.');
    await page.click('#disk-list li:nth-child(2) button');
    await page.waitForFunction(() => window.wexelcutPage.current().diskIndex === 1 && document.body.dataset.state === 'done'
      && document.body.dataset.worded === 'yes');
    assert.match(await page.$eval('#fs-system', (e) => e.textContent), /^FAT12 2HD: 9 entries/);
    assert.match(await page.$eval('#fs-caption', (e) => e.textContent), /^Disk 2: /);
    const hello = await page.$eval('#fs-files a[download="HELLO.TXT"]', (a) => a.href);
    assert.ok((await fetched(page, hello)).equals(Buffer.from(expected['HELLO.TXT'])));
    // The second disk's problem is listed under it, and its button shows it.
    const headings = await page.$$eval('#problems-list h3', (hs) => hs.map((h) => h.textContent));
    assert.deepEqual(headings, ['Disk 1: BLANK', 'Disk 2: FILES']);
    await page.click('#disk-list li:nth-child(1) button');
    await page.waitForFunction(() => window.wexelcutPage.current().diskIndex === 0 && document.body.dataset.worded === 'yes');
    await page.$$eval('#problems-list button.problem', (bs) => bs.find((b) => b.textContent.startsWith('BROKEN.DAT')).click());
    await page.waitForFunction(() => window.wexelcutPage.current().diskIndex === 1 && document.activeElement?.dataset.key?.startsWith('mark-fs:1:'));
    assert.deepEqual(errors, []);
    await page.close();
  });

  await t.test('in Japanese: the system, the columns, the evidence, the findings and the problems', async () => {
    const { page, errors } = await openPage(browser);
    await openImage(page, images.fat12);
    // The focus on a file's "Mark" stays on it through the change.
    await page.focus('#fs-files button[data-key="mark-fs:0:0"]');
    await chooseLanguage(page, 'ja');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.key), 'mark-fs:0:0');
    assert.equal(await page.$eval('#fs-title', (e) => e.textContent), 'ファイルシステムのファイル');
    assert.equal(await page.$eval('#fs-system', (e) => e.textContent), 'FAT12 2HD: ディレクトリの項目 9 個、空き 1,239,040 バイト。');
    assert.deepEqual(await page.$$eval('#fs-files thead th', (ths) => ths.map((th) => th.textContent)),
      ['名前', '種類と属性', 'サイズ', 'アドレスまたは日付', '所見', '地図上', 'ダウンロード']);
    const table = await fileTable(page);
    assert.equal(table[0][0][0], 'ルートディレクトリ');
    const broken = table[0].find((r) => r[0] === 'BROKEN.DAT');
    assert.equal(broken[2], '5,000 バイト (ディレクトリから); 不完全: 1,024 バイトを読み取り');
    // The findings' words are the table's Japanese ones, not English.
    const rows = await page.evaluate(() => window.wexelcutPage.findingRow('sizePastChain', 'fileEntry'));
    assert.ok(rows.ja && rows.ja !== rows.en);
    assert.doesNotMatch(broken[4], /its size/);
    const evidence = await page.$$eval('#fs-evidence li', (items) => items.map((i) => i.textContent));
    assert.equal(evidence.length, 4);
    for (const line of evidence) assert.doesNotMatch(line, /the boot sector|the FAT|the root/);
    const problem = await page.$eval('#problems-list button.problem', (b) => b.textContent);
    assert.equal(problem, `BROKEN.DAT: ${broken[4]}`);
    assert.equal(await page.$eval('#fs-zip', (a) => a.textContent), 'すべてのファイルを ZIP でダウンロード');
    assert.equal(await page.$eval('#fs-files button[data-key="mark-fs:0:0"]', (b) => b.textContent), 'HELLO.TXT を示す');
    await axe(page, "a FAT12 disk's files in Japanese");
    await chooseLanguage(page, 'en');
    assert.deepEqual(errors, []);
    await page.close();
  });
});
