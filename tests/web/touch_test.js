// The browser build on phones and tablets, in Debian's Chromium, headless, with touch
// emulated: Play starts by a tap; while it plays, the on-screen buttons show, a tap on a
// scene button puts that key's code where the keyboard puts it, a tap on the picture puts
// none and the demo plays on; the full-screen button toggles full screen, and where the
// Fullscreen API is missing (as on an iPhone) "Play full screen" still plays, the picture
// filling the window instead. On a desktop without touch the buttons do not show.
//   node touch_test.js URL_OF_THE_BUILD
'use strict';
const puppeteer = require('puppeteer-core');
const { sleep, check, launch, finish, fail } = require('./harness');

const [url] = process.argv.slice(2);

// A page that plays: opened on DEVICE (or a desktop), started by STARTER ('#play' or
// '#playFull'); every code put into BrumPage.keys is also noted in window.pushedKeys, since
// the program takes the keys out again at its next frame.
async function playing(browser, device, starter, { noFullscreenApi = false } = {}) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => { if (!/ExitStatus/.test(e.message)) console.log('page error: ' + e.message); });
  if (device) await page.emulate(device);
  else await page.setViewport({ width: 800, height: 600 });
  if (noFullscreenApi) {
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false });
      delete Element.prototype.requestFullscreen;
    });
  }
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => !document.getElementById('play').disabled, { timeout: 30000 });
  await page.evaluate(() => {
    window.pushedKeys = [];
    const push = BrumPage.keys.push;
    BrumPage.keys.push = function (...codes) { window.pushedKeys.push(...codes); return push.apply(this, codes); };
  });
  if (device) await page.tap(starter);
  else await page.click(starter);
  await page.waitForFunction(() => document.getElementById('screen').style.display === 'block', { timeout: 15000 });
  return page;
}

const visible = (page, selector) => page.$eval(selector, (e) => {
  const r = e.getBoundingClientRect();
  return getComputedStyle(e).display !== 'none' && r.width > 0 && r.height > 0 &&
    r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
});

(async () => {
  const browser = await launch();
  try {
    // A desktop: the keyboard's page, the corner button only.
    const desktop = await playing(browser, null, '#play');
    check(!(await visible(desktop, '#keypad')), 'on a desktop the on-screen buttons do not show');
    check(await visible(desktop, '#fullscreen'), 'on a desktop the corner full-screen button shows');
    await desktop.close();

    // A phone, held sideways.
    const phone = await playing(browser, puppeteer.KnownDevices['Pixel 5 landscape'], '#play');
    check(await phone.evaluate(() => BrumPage.state === 'playing'), 'a tap on Play starts the demo');
    check(await visible(phone, '#keypad'), 'on a phone the on-screen buttons show while it plays');
    await phone.tap('#keypad [data-key="3"]');
    await phone.tap('#keypad [data-key="T"]');
    await phone.tap('#keypad [data-key="0"]');
    const pushed = await phone.evaluate(() => window.pushedKeys.slice());
    check(JSON.stringify(pushed) === JSON.stringify([51, 84, 48]),
          "taps on 3, T and 0 give the keyboard's codes 51, 84, 48: " + JSON.stringify(pushed));
    const box = await (await phone.$('#screen')).boundingBox();
    await phone.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 3);
    await phone.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 3);
    await sleep(500);
    const after = await phone.evaluate(() => ({ keys: window.pushedKeys.length, state: BrumPage.state,
                                                 full: !!document.fullscreenElement, zoom: visualViewport.scale }));
    check(after.keys === 3 && after.state === 'playing' && !after.full && after.zoom === 1,
          'taps on the picture give no key, no full screen, no zoom: ' + JSON.stringify(after));
    await phone.tap('#keypadFull');
    const full = await phone.waitForFunction(() => document.fullscreenElement === document.getElementById('stage'),
                                             { timeout: 3000 }).then(() => true, () => false);
    check(full && await visible(phone, '#keypad'),
          'the full-screen button puts the picture in full screen, the buttons still on it');
    await phone.close();

    // A phone without the Fullscreen API.
    const iphone = await playing(browser, puppeteer.KnownDevices['iPhone 13 landscape'], '#playFull',
                                 { noFullscreenApi: true });
    const filled = await iphone.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { state: BrumPage.state, fill: document.documentElement.classList.contains('fill-window'),
               width: r.width, height: r.height, innerWidth, innerHeight };
    });
    check(filled.state === 'playing' && filled.fill &&
          Math.abs(filled.height - filled.innerHeight) < 1 && filled.width <= filled.innerWidth,
          'without the Fullscreen API, "Play full screen" plays with the picture filling the window: ' +
          JSON.stringify(filled));
    await iphone.tap('#keypadFull');
    check(!(await iphone.evaluate(() => document.documentElement.classList.contains('fill-window'))),
          'and its full-screen button gives the window back');
    await iphone.close();
  } finally {
    await browser.close();
  }
  finish();
})().catch(fail);
