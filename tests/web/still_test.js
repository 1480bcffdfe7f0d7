// The browser build against the native engine, in Debian's Chromium, headless:
//  - ?still=T shows on the canvas, byte for byte in RGB, the frame the native capture tool
//    writes first from T at 60 frames a second (title, fade, 3D intro, feedback scenes);
//  - the program is built with WebAssembly SIMD: its code holds hundreds of vector instructions;
//  - ?stats=1 runs the demo to its natural end with no page error and no console error, and
//    shows the program's statistics line and the median work per frame in #stats.
//   node still_test.js URL_OF_THE_BUILD WASM_FILE [T=PNG_OF_THE_NATIVE_FRAME]...
'use strict';
const fs = require('fs');
const { check, launch, finish, fail, readPng, canvasRgb, compareRgb } = require('./harness');

const [url, wasmFile, ...stills] = process.argv.slice(2);

// The vector instructions of a .wasm: binaryen's disassembler (Debian's binaryen) names each
// one; without it, the count of 0xFD bytes (their prefix) stands in, an overestimate.
function countSimd(file) {
  const { execFileSync } = require('child_process');
  try {
    const text = execFileSync('wasm-dis', [file], { maxBuffer: 1 << 28 }).toString();
    return (text.match(/\b(v128|i8x16|i16x8|i32x4|i64x2|f32x4|f64x2)\.[a-z0-9_]+/g) || []).length;
  } catch (e) {
    return fs.readFileSync(file).reduce((n, byte) => n + (byte === 0xFD), 0);
  }
}

function watchErrors(page, errors) {
  page.on('pageerror', (e) => errors.push('page error: ' + e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push('console error: ' + m.text()); });
}

(async () => {
  const simd = countSimd(wasmFile);
  check(simd >= 300, 'the program holds WebAssembly SIMD code (' + simd + ' vector instructions)');

  const browser = await launch();
  try {
    for (const still of stills) {
      const [seconds, png] = still.split('=');
      const expected = readPng(png);
      const page = await browser.newPage();
      const errors = [];
      watchErrors(page, errors);
      const started = Date.now();
      await page.goto(url + '?still=' + seconds, { waitUntil: 'load' });
      await page.waitForFunction(() => document.body.dataset.still, { timeout: 240000, polling: 200 });
      const state = await page.evaluate(() => document.body.dataset.still);
      const shown = await canvasRgb(page);
      const { differing, first } = compareRgb(shown.rgb, expected.rgb);
      const size = shown.width === expected.width && shown.height === expected.height;
      check(state === 'ready' && size && differing === 0,
        'still at ' + seconds + ' s equals the native capture (' + state + ', ' + shown.width + 'x' + shown.height +
        (differing ? ', ' + differing + ' bytes differ from byte ' + first : '') + ', ' +
        ((Date.now() - started) / 1000).toFixed(1) + ' s)');
      check(errors.length === 0, 'still at ' + seconds + ' s: no page or console error' + (errors.length ? ': ' + errors.join('; ') : ''));
      await page.close();
    }

    // The whole demo, to the end of its music, with the statistics on.
    const page = await browser.newPage();
    const errors = [];
    watchErrors(page, errors);
    await page.setViewport({ width: 800, height: 600 });
    await page.goto(url + '?stats=1', { waitUntil: 'load' });
    await page.waitForFunction(() => !document.getElementById('play').disabled, { timeout: 30000 });
    await page.click('#play');
    const ended = await page.waitForFunction(() => /ended/.test(document.getElementById('status').textContent),
      { timeout: 240000, polling: 1000 }).then(() => true, () => false);
    check(ended, 'the demo plays to its end and the page says so');
    const stats = await page.$eval('#stats', (e) => e.textContent).catch(() => '');
    console.log('     stats: ' + stats);
    check(/^frames \d+ in [\d.]+ s: [\d.]+ fps, slowest [\d.]+ ms; median work per frame [\d.]+ ms over [1-9]\d* frames$/.test(stats),
      'the page shows the statistics and the median work per frame');
    check(errors.length === 0, 'from loading to the end: no page or console error' + (errors.length ? ': ' + errors.join('; ') : ''));
    await page.close();
  } finally {
    await browser.close();
  }
  finish();
})().catch(fail);
