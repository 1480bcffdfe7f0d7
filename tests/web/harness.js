// What the browser tests share: their checks, Debian's Chromium started headless, and how a
// test ends (its exit code from the checks).
'use strict';
const fs = require('fs');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

let failures = 0;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
}

// CHROMIUM names another browser; sound may play without a gesture, as a test cannot make one.
function launch() {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
}

// The end of a test: 1 when a check failed.
function finish() {
  process.exit(failures ? 1 : 0);
}

// A test that threw ends with the reason.
function fail(e) {
  console.log('FAIL ' + e.message);
  process.exit(1);
}

// The RGB pixels of a PNG as the capture tool writes them: 8-bit RGB, not interlaced, rows
// filtered by any of the five filters.
function readPng(file) {
  const data = fs.readFileSync(file);
  let width = 0, height = 0;
  const idat = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at), type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) throw new Error(file + ': not 8-bit RGB, plain');
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * 3, rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= 3 ? rgb[y * stride + x - 3] : 0, b = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const c = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rgb[y * stride + x] = (line[x] + predicted) & 0xFF;
    }
  }
  return { width, height, rgb };
}

// The page's picture (its canvas #screen) as RGB bytes.
function canvasRgb(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const rgb = new Array(c.width * c.height * 3);
    for (let i = 0, j = 0; i < d.length; i += 4, j += 3) rgb[j] = d[i], rgb[j + 1] = d[i + 1], rgb[j + 2] = d[i + 2];
    return { width: c.width, height: c.height, rgb };
  });
}

// How many bytes of two pictures differ, and the first that does (-1: none).
function compareRgb(shown, expected) {
  let differing = 0, first = -1;
  for (let i = 0; i < Math.max(shown.length, expected.length); i++)
    if (shown[i] !== expected[i]) { differing++; if (first < 0) first = i; }
  return { differing, first };
}

// The longest task of the page's main thread while action runs (and settle ms after it), from
// Chromium's trace: its wall time and its thread time (the CPU it took, which a machine busy
// with other work does not stretch); took is the action's own time.
async function longestTask(page, action, settle) {
  await page.tracing.start({ categories: ['disabled-by-default-devtools.timeline', 'devtools.timeline'] });
  const begun = Date.now();
  await action();
  const took = Date.now() - begun;
  await sleep(settle);
  const events = JSON.parse(await page.tracing.stop()).traceEvents;
  // The page's own renderer: the process the trace's start names for the page's frame (another
  // page, a blank one the browser opened, runs in a renderer of its own).
  const started = events.find((e) => e.name === 'TracingStartedInBrowser');
  const frames = (started && started.args.data && started.args.data.frames) || [];
  const frame = frames.find((f) => f.url === page.url()) || frames.find((f) => !f.parent);
  const main = events.find((e) => e.name === 'thread_name' && e.args.name === 'CrRendererMain' &&
    (!frame || e.pid === frame.processId) &&
    events.some((t) => t.name === 'RunTask' && t.pid === e.pid && t.tid === e.tid && t.ts > 0));
  let wall = 0, thread = 0;
  for (const e of events) {
    if (e.name !== 'RunTask' || e.ph !== 'X' || !main || e.pid !== main.pid || e.tid !== main.tid) continue;
    wall = Math.max(wall, (e.dur || 0) / 1000);
    thread = Math.max(thread, (e.tdur || 0) / 1000);
  }
  return { found: !!main, took, wall, thread };
}

module.exports = { sleep, check, launch, finish, fail, readPng, canvasRgb, compareRgb, longestTask };
