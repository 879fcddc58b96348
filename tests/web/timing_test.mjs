// The page's work in steps, a frame apart, and right at the end of them: a
// large file taken, a file of many disks drawn a few disks at a time, the
// language switched the document's language first, a newer drawing ending
// an older one, a disk of hundreds of files listed whole. How long each
// pause lasts is measured by bench/web_pauses.mjs, not here: a test holds
// no clock.
import assert from 'node:assert/strict';
import {
  images, openPage, openImage, drop, inEachBrowser, chooseLanguage, readyToDrop, dropReady,
} from './common.mjs';

// Records, from now on, each batch of changes to the problems' list, the
// document's language and the map's heading, in order: a batch is what
// one task changed.
async function watchChanges(page) {
  await page.evaluate(() => {
    window.changes = [];
    window.changeWatch = new MutationObserver((records) => {
      window.changes.push({
        list: records.some((r) => r.target.id === 'problems-list'),
        lang: records.some((r) => r.attributeName === 'lang' && r.target === document.documentElement),
        title: records.some((r) => r.target.closest?.('#map-title') || r.target.parentElement?.closest('#map-title')),
        worded: document.body.dataset.worded,
      });
    });
    window.changeWatch.observe(document.getElementById('problems-list'), { childList: true });
    window.changeWatch.observe(document.documentElement, { attributes: true, attributeFilter: ['lang'] });
    window.changeWatch.observe(document.getElementById('map-title'), { childList: true, characterData: true, subtree: true });
  });
}

async function changes(page) {
  return page.evaluate(() => {
    window.changeWatch.disconnect();
    return window.changes;
  });
}

const settled = (page, test, arg) => page.waitForFunction(test, { timeout: 60000 }, arg);
const done = () => document.body.dataset.state === 'done' && (document.body.dataset.worded ?? 'yes') === 'yes';

inEachBrowser(async (t, { browser }) => {
  await t.test('a 50 MB file is taken and refused', async () => {
    const { page, errors } = await openPage(browser);
    await page.evaluate(() => {
      const bytes = new Uint8Array(50 * 1024 * 1024);
      for (let at = 0; at < bytes.length; at += 65536) crypto.getRandomValues(bytes.subarray(at, at + 65536));
      // The first header's size field (0x1c) says 4 GiB, more than twice
      // the file: random bytes there would make a believable disk one run
      // in forty.
      bytes.fill(0xff, 0x1c, 0x20);
      window.filesToDrop = [new File([bytes], 'large.d88')];
    });
    await dropReady(page);
    await settled(page, done);
    assert.match(await page.$eval('#verdict', (e) => e.textContent), /not a D88 image/);
    assert.equal(await page.$eval('#map-section', (e) => e.hidden), true);
    assert.deepEqual(errors, []);
    await page.close();
  });

  await t.test('a file of 150 disks: its problems listed a few disks a step, then a disk changed and a problem on another', async () => {
    const { page, errors } = await openPage(browser);
    await readyToDrop(page, [images.many150]);
    await watchChanges(page);
    await dropReady(page);
    await settled(page, done);
    const batches = (await changes(page)).filter((c) => c.list);
    // 64 disks listed, 8 a step: the list emptied, then filled in eight
    // tasks, the page not yet worded until the last step after them.
    assert.ok(batches.length >= 8, `the list was written in ${batches.length} tasks`);
    assert.ok(batches.every((c) => c.worded === 'no'));
    assert.equal(await page.$$eval('#problems-list h3', (hs) => hs.length), 64);
    assert.match(await page.$eval('#problems-count', (e) => e.textContent), /^64 problems on 64 disks/);
    await page.click('#disk-list li:nth-child(2) button');
    await settled(page, () => window.wexelcutPage.current().diskIndex === 1 && document.body.dataset.state === 'done');
    assert.match(await page.$eval('#summary-title', (e) => e.textContent), /^Disk 2: DISK2$/);
    await page.evaluate(() => {
      const headings = [...document.querySelectorAll('#problems-list h3')];
      headings[9].nextElementSibling.nextElementSibling.querySelector('button.problem').click();
    });
    await settled(page, () => window.wexelcutPage.current().diskIndex === 9 && document.body.dataset.state === 'done'
      && window.wexelcutPage.current().cursor !== null);
    assert.deepEqual(await page.evaluate(() => window.wexelcutPage.map().rows[window.wexelcutPage.current().cursor.row].track), 2);
    assert.deepEqual(errors, []);
    await page.close();
  });

  await t.test("the language switched in steps: the document's language a task before the words, the list after", async () => {
    const { page, errors } = await openPage(browser);
    await openImage(page, images.many150);
    await watchChanges(page);
    await chooseLanguage(page, 'ja');
    const seen = await changes(page);
    const lang = seen.findIndex((c) => c.lang);
    const title = seen.findIndex((c) => c.title);
    assert.ok(lang >= 0 && title > lang, `the language at ${lang}, the words at ${title}`);
    assert.ok(!seen[lang].title, "the document's language and the words in one task");
    assert.ok(seen.filter((c) => c.list).length >= 8);
    assert.equal(await page.$eval('#map-title', (e) => e.textContent), 'ディスクの地図');
    assert.equal(await page.$$eval('#problems-list h3', (hs) => hs.length), 64);
    assert.ok(await page.$$eval('#problems-list button.problem', (bs) => bs.every((b) => /[\u3040-\u30ff]/.test(b.textContent))));
    // A switch back made before the first has ended ends it: the page is
    // all English after both.
    await page.select('#language', 'en');
    await page.select('#language', 'ja');
    await page.select('#language', 'en');
    await settled(page, () => document.documentElement.lang === 'en' && document.body.dataset.worded === 'yes');
    assert.equal(await page.$eval('#map-title', (e) => e.textContent), 'Disk map');
    assert.equal(await page.$$eval('#problems-list h3', (hs) => hs.length), 64);
    assert.ok(await page.$$eval('#problems-list button.problem', (bs) => bs.every((b) => !/[\u3040-\u30ff]/.test(b.textContent))));
    assert.deepEqual(errors, []);
    await page.close();
  });

  await t.test('a disk of 300 files is listed whole, and again in Japanese, each file a download', async () => {
    const { page, errors } = await openPage(browser);
    await openImage(page, images.fat12many);
    const count = () => page.$$eval('#fs-files tbody tr', (trs) => trs.filter((tr) => tr.querySelector('a[download]')).length);
    assert.equal(await count(), 300);
    await chooseLanguage(page, 'ja');
    assert.equal(await count(), 300);
    assert.equal(await page.$eval('#fs-files tbody th[scope="colgroup"]', (th) => th.textContent), 'ルートディレクトリ');
    await chooseLanguage(page, 'en');
    // A file opened while the table of another is drawn: the newer's table
    // alone is left.
    await drop(page, [images.fat12many]);
    await page.waitForFunction(() => document.body.dataset.state === 'busy');
    await drop(page, [images.fat12]);
    await settled(page, done);
    assert.equal(await count(), 6);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
