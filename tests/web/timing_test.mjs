// The page's thread never stands still for long: a large file taken, an
// image opened, the figures logged.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {
  images, openPage, openImage, drop, inEachBrowser, chooseLanguage, readyToDrop, dropReady, startWatch,
  stopWatch, pauseLine,
} from './common.mjs';

inEachBrowser(async (t, { browser, name, options }) => {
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

    // Each action as a user takes it, watched from its start to the page's
    // rest: no task of more than 50 ms (one frame's 16.7 ms on top, and
    // room for a shared machine, where only the gap between timers is seen).
    const settled = (page, test, arg) => page.waitForFunction(test, { timeout: 60000 }, arg);
    const done = () => document.body.dataset.state === 'done' && (document.body.dataset.worded ?? 'yes') === 'yes';
    const check = (what, figures) => {
      console.log(pauseLine(name, what, figures));
      // To measure another build of the page, the figures without the checks.
      if (process.env.WEB_PAUSES_ONLY) return;
      if (figures.tasks) assert.deepEqual(figures.tasks.filter((d) => d > 50), [], `${what}: long tasks`);
      assert.ok(figures.gap < 100, `${what}: the thread stood still for ${figures.gap} ms`);
    };

    await t.test('a file of 150 disks: opened, a disk changed, a problem on another disk, the language switched', async () => {
      const { page, errors } = await openPage(browser);
      await readyToDrop(page, [images.many150]);
      await startWatch(page);
      await dropReady(page);
      await settled(page, done);
      check('opening a file of 150 disks', await stopWatch(page));
      await startWatch(page);
      await page.click('#disk-list li:nth-child(2) button');
      await settled(page, () => window.wexelcutPage.current().diskIndex === 1 && document.body.dataset.state === 'done');
      check('changing disk', await stopWatch(page));
      await startWatch(page);
      await page.evaluate(() => {
        const headings = [...document.querySelectorAll('#problems-list h3')];
        const list = headings[9].nextElementSibling.nextElementSibling;
        list.querySelector('button.problem').click();
      });
      await settled(page, () => window.wexelcutPage.current().diskIndex === 9 && document.body.dataset.state === 'done'
        && window.wexelcutPage.current().cursor !== null);
      check('a problem on another disk', await stopWatch(page));
      for (const language of ['ja', 'en']) {
        await startWatch(page);
        await chooseLanguage(page, language);
        await settled(page, (language) => document.documentElement.lang === language && (document.body.dataset.worded ?? 'yes') === 'yes', language);
        check(`the language switched to ${language} with 64 disks open`, await stopWatch(page));
      }
      assert.deepEqual(errors, []);
      await page.close();
    });

    await t.test("the first switch to Japanese", async () => {
      const { page, errors } = await openPage(browser);
      await openImage(page, images.whole);
      await startWatch(page);
      await chooseLanguage(page, 'ja');
      await settled(page, () => document.documentElement.lang === 'ja' && (document.body.dataset.worded ?? 'yes') === 'yes');
      check('the first switch to Japanese', await stopWatch(page));
      await chooseLanguage(page, 'en');
      assert.deepEqual(errors, []);
      await page.close();
    });
});
