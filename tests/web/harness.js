// What the browser tests share: their checks, Debian's Chromium started headless, and how a
// test ends (its exit code from the checks).
'use strict';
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

module.exports = { sleep, check, launch, finish, fail };
