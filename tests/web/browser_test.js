// The browser build in Debian's Chromium, headless, driven through its DevTools protocol:
// "Play" starts the demo; the canvas shows the title, then after the intro a scene chosen by
// its key, different from the title; Escape ends it and the page says so; a data file that
// is missing from the server, and a script error, give their messages on the page. The
// pictures are read from the canvas itself (screenshots are saved beside for a look).
//   node browser_test.js URL_OF_THE_BUILD URL_WITHOUT_THE_MUSIC URL_WITH_A_BROKEN_SCRIPT SHOTS_DIR
'use strict';
const { sleep, check, launch, finish, fail } = require('./harness');

const [full, withoutMusic, brokenScript, shots] = process.argv.slice(2);

// Mean brightness and its spread over the canvas, and a small grey thumbnail to compare by.
async function canvasLook(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let sum = 0, sum2 = 0;
    const thumb = new Array(64).fill(0);
    for (let y = 0; y < c.height; y++)
      for (let x = 0; x < c.width; x++) {
        const i = (y * c.width + x) * 4, v = (d[i] + d[i + 1] + d[i + 2]) / 3;
        sum += v, sum2 += v * v;
        thumb[Math.floor(y * 8 / c.height) * 8 + Math.floor(x * 8 / c.width)] += v;
      }
    const n = c.width * c.height, mean = sum / n;
    return { mean, spread: Math.sqrt(sum2 / n - mean * mean), thumb: thumb.map((t) => t / (n / 64)) };
  });
}

async function open(browser, url) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => check(false, 'no page error: ' + e.message));
  await page.setViewport({ width: 800, height: 600 });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => !document.getElementById('play').disabled, { timeout: 30000 });
  return page;
}

(async () => {
  const browser = await launch();
  try {
    const page = await open(browser, full);
    await page.click('#play');
    await sleep(5000);  // the title is whole on screen from 3.7 s on
    const title = await canvasLook(page);
    await page.screenshot({ path: shots + '/title.png' });
    check(title.spread > 5, 'the title shows on the canvas (spread ' + title.spread.toFixed(1) + ')');
    await sleep(25000);  // title 16.4 s, black 1 s, 3D intro 10 s
    await page.keyboard.press('3');
    await sleep(3000);
    const scene = await canvasLook(page);
    await page.screenshot({ path: shots + '/scene3.png' });
    const apart = scene.thumb.reduce((s, v, i) => s + Math.abs(v - title.thumb[i]), 0) / 64;
    check(scene.spread > 5, 'scene 3 shows on the canvas (spread ' + scene.spread.toFixed(1) + ')');
    check(apart > 5, 'the scene differs from the title (mean difference ' + apart.toFixed(1) + ')');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => /ended/.test(document.getElementById('status').textContent), { timeout: 5000 })
      .then(() => check(true, 'Escape ends the demo and the page says so'),
            () => check(false, 'Escape ends the demo and the page says so'));
    await page.close();

    const failures = [
      [withoutMusic, (m) => /^Can't play brumtolin\.mp3!\s+brumtolin\.mp3 does not exist\.$/.test(m), 'a missing music file gives its message and why'],
      [brokenScript, (m) => /^-> Error: plg_Get\(\): plugin 'scren' doesn't exists; did you mean 'screen'\? !$/.test(m), 'a script error gives its message'],
    ];
    for (const [url, expected, what] of failures) {
      const broken = await open(browser, url);
      await broken.click('#play');
      await broken.waitForFunction(() => /ended/.test(document.getElementById('status').textContent), { timeout: 30000 })
        .catch(() => {});
      const message = await broken.$eval('#message', (e) => e.textContent);
      check(expected(message), what + ': "' + message + '"');
      await broken.close();
    }
  } finally {
    await browser.close();
  }
  finish();
})().catch(fail);
