// The browser build as a web app kept for offline visits, in Debian's Chromium, headless.
// A copy of the build is served by a server of the test's own, which can drop every request
// as if the network were gone:
//   1. first visit, online: no request of the page, the browser or the service worker meets a
//      404 (the page's icon included); the manifest reads without errors and its icons are
//      PNGs of their declared sizes; the service worker takes the page and keeps every file;
//      the start page uses only characters common fonts have;
//   2. second visit, the network gone: the page, the program and its data come from the
//      service worker's cache, Play shows the title on the canvas; the edit mode (?edit)
//      shows its editor; the page's Manual link
//      opens the scene makers' manual, whose pages, pictures, styles and search work from the
//      same cache;
//   3. a new build on the server (another stamp in sw.js, another page): the next visit ends
//      on the new page, and only the new build's cache is left.
//   node offline_test.js BUILD_DIR
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { sleep, check, launch, finish, fail } = require('./harness');


const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.mp3': 'audio/mpeg', '.css': 'text/css',
  '.json': 'application/json', '.svg': 'image/svg+xml', '.woff': 'font/woff', '.woff2': 'font/woff2',
  '.ico': 'image/x-icon',
};
// A static server over DIR; while offline it answers nothing and closes the connection,
// which the browser sees as a network failure. Every request is logged with its status.
function serve(dir) {
  const server = { online: true, log: [] };
  const sockets = new Set();
  server.http = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (!server.online) {
      server.log.push({ path: url.pathname, status: 'offline' });
      req.socket.destroy();
      return;
    }
    let file = path.join(dir, decodeURIComponent(url.pathname));
    if (!file.startsWith(dir)) file = dir + '/none';
    if (fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    if (!fs.existsSync(file)) {
      server.log.push({ path: url.pathname, status: 404 });
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    server.log.push({ path: url.pathname, status: 200 });
    const body = fs.readFileSync(file);
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                         'Content-Length': body.length });
    res.end(body);
  });
  server.http.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  server.close = () => { for (const s of sockets) s.destroy(); server.http.close(); };
  return new Promise((resolve) => server.http.listen(0, '127.0.0.1', () => {
    server.url = 'http://127.0.0.1:' + server.http.address().port + '/';
    resolve(server);
  }));
}

// The spread of brightness over the canvas: the title's picture is far from flat.
async function canvasSpread(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let sum = 0, sum2 = 0;
    for (let i = 0; i < d.length; i += 4) {
      const v = (d[i] + d[i + 1] + d[i + 2]) / 3;
      sum += v, sum2 += v * v;
    }
    const n = d.length / 4, mean = sum / n;
    return Math.sqrt(sum2 / n - mean * mean);
  });
}

async function cacheState(page) {
  return page.evaluate(async () => {
    const names = await caches.keys();
    const files = [];
    for (const name of names)
      for (const request of await (await caches.open(name)).keys())
        files.push(new URL(request.url).pathname);
    return { names, files };
  });
}

// Waits until the page (through its reloads) says yes.
async function waitFor(page, test, ms) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(200)) {
    try { if (await page.evaluate(test)) return true; } catch (e) { /* reloading */ }
  }
  return false;
}

(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brumoffline.'));
  fs.cpSync(process.argv[2], dir, { recursive: true, filter: (src) => !/\/(cmake|shots)$/.test(src) });
  const server = await serve(dir);
  const browser = await launch();
  try {
    // 1. First visit.
    const first = await browser.newPage();
    first.on('pageerror', (e) => console.log('page error: ' + e.message));
    await first.setViewport({ width: 800, height: 600 });
    await first.goto(server.url, { waitUntil: 'load' });
    const kept = await waitFor(first, () => navigator.serviceWorker.controller !== null, 30000);
    check(kept, 'the service worker takes the page on the first visit');
    const { names, files } = await cacheState(first);
    const wanted = ['/', '/index.html', '/share.js', '/page.js', '/touch.js', '/offline.js',
                    '/editor.js', '/editor.css', '/brumtolin.js',
                    '/brumtolin.wasm', '/brumtolin.dat', '/brumtolin.plg', '/brumtolin.mp3',
                    '/manifest.webmanifest', '/poster.png'];
    const stamp = /^const BUILD = '([^']+)';/m.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'));
    check(stamp && stamp[1] !== 'dev' && names.length === 1 && names[0] === 'brumtolin-' + stamp[1],
          'one cache, named after the build stamp web/build.sh wrote into sw.js: ' + names.join(' '));
    const missing = wanted.filter((f) => !files.includes(f));
    check(missing.length === 0, 'the cache keeps the page, its scripts, the program and its data' +
          (missing.length ? ' (missing ' + missing.join(' ') + ')' : ''));
    // Every file of the manual but the sitemaps, which only search engines read.
    const manual = fs.readdirSync(path.join(dir, 'manual'), { recursive: true })
      .filter((f) => fs.statSync(path.join(dir, 'manual', f)).isFile() && !/sitemap\.xml/.test(f))
      .map((f) => '/manual/' + f.split(path.sep).join('/'));
    const unkept = manual.filter((f) => !files.includes(f));
    check(manual.includes('/manual/index.html') && manual.includes('/manual/search/search_index.json') &&
          unkept.length === 0, 'the cache keeps all ' + manual.length + ' files of the manual' +
          (unkept.length ? ' (missing ' + unkept.join(' ') + ')' : ''));

    const client = await first.createCDPSession();
    const manifest = await client.send('Page.getAppManifest');
    const parsed = JSON.parse(manifest.data || '{}');
    check(manifest.errors.length === 0 && parsed.name === 'Brumtolin' && parsed.display === 'fullscreen' &&
          parsed.orientation === 'landscape' && parsed.start_url === './',
          'the manifest reads without errors: ' + JSON.stringify(manifest.errors));
    const icons = await first.evaluate(async (list) => Promise.all(list.map(async (icon) => {
      const response = await fetch(icon.src);
      const type = response.headers.get('Content-Type');
      const bitmap = await createImageBitmap(await response.blob());
      return { declared: icon.sizes, type, real: bitmap.width + 'x' + bitmap.height };
    })), parsed.icons || []);
    check(icons.length >= 2 && icons.every((i) => i.declared === i.real && i.type === 'image/png') &&
          icons.some((i) => i.real === '512x512') && icons.some((i) => i.real === '192x192'),
          "the manifest's icons are PNGs of their sizes, 192 and 512 among them: " + JSON.stringify(icons));
    // Common fonts have Latin, the dashes, the ellipsis, the multiplication sign: no symbol
    // outside those may be needed to read the page.
    const odd = await first.evaluate(() => [...document.body.innerText].filter((c) =>
      c.codePointAt(0) > 0x24f && !'\u2013\u2014\u2018\u2019\u201c\u201d\u2026'.includes(c)).join(''));
    check(odd === '', 'the page uses only characters common fonts have' + (odd ? ': "' + odd + '"' : ''));
    const poster = await first.$eval('#start', (e) => getComputedStyle(e).backgroundImage);
    check(/poster\.png/.test(poster) && server.log.some((r) => r.path === '/poster.png' && r.status === 200),
          'the start page shows the title picture behind the buttons');
    await sleep(1000);  // the browser asks for the page's icon after the load
    const lost = server.log.filter((r) => r.status === 404).map((r) => r.path);
    check(lost.length === 0, 'no request of the first visit meets a 404' + (lost.length ? ': ' + lost.join(' ') : ''));
    const icon = server.log.some((r) => /^\/icons\/icon-32\.png$/.test(r.path));
    check(!server.log.some((r) => r.path === '/favicon.ico'),
          'the browser takes the page\'s icon from the page, not /favicon.ico' + (icon ? '' : ' (it asked for none)'));
    await first.close();

    // 2. Second visit without the network.
    server.online = false;
    const before = server.log.length;
    const second = await browser.newPage();
    second.on('pageerror', (e) => { if (!/ExitStatus/.test(e.message)) console.log('page error: ' + e.message); });
    await second.setViewport({ width: 800, height: 600 });
    await second.setOfflineMode(true);
    await second.goto(server.url, { waitUntil: 'load' });
    await second.waitForFunction(() => !document.getElementById('play').disabled, { timeout: 30000 });
    await second.click('#play');
    // The title is whole on screen from 3.7 s on; a busy machine may take longer to start.
    let spread = 0;
    for (const end = Date.now() + 20000; spread <= 5 && Date.now() < end; await sleep(500))
      spread = await canvasSpread(second);
    check(spread > 5, 'offline, Play shows the title on the canvas (spread ' + spread.toFixed(1) + ')');
    const asked = server.log.slice(before).map((r) => r.path).filter((p) => p !== '/sw.js');
    check(asked.length === 0, 'offline, nothing of the page was asked of the server' + (asked.length ? ': ' + asked.join(' ') : ''));
    await second.close();

    // The edit mode, still without the network: its editor comes from the same cache.
    const editor = await browser.newPage();
    editor.on('pageerror', (e) => check(false, 'no error in the edit mode: ' + e.message));
    await editor.setOfflineMode(true);
    await editor.goto(server.url + '?edit', { waitUntil: 'load' });
    const editing = await waitFor(editor, () => document.documentElement.dataset.editor === 'ready', 30000);
    check(editing && await editor.evaluate(() => /^scene02\.plg \{$/m.test(BrumEditor.view.state.doc.toString())),
          'offline, ?edit shows the editor with the demo\'s script');
    await editor.close();

    // The manual, still without the network: the start page's link, a page with its pictures
    // and the theme's styles, and the search over its index.
    const reader = await browser.newPage();
    reader.on('pageerror', (e) => check(false, 'no error in the manual: ' + e.message));
    await reader.setViewport({ width: 1024, height: 768 });
    await reader.setOfflineMode(true);
    await reader.goto(server.url, { waitUntil: 'load' });
    await Promise.all([reader.waitForNavigation({ waitUntil: 'load' }), reader.click('#manual')]);
    // The theme's base.css makes Bootstrap's fixed menu bar sticky: the style sheets came.
    const home = await reader.evaluate(() => ({
      path: location.pathname, title: document.title,
      styled: getComputedStyle(document.querySelector('.navbar')).position,
    }));
    check(home.path === '/manual/index.html' && /manual/i.test(home.title) && home.styled === 'sticky',
          "offline, the page's Manual link opens the manual with its styles: " + JSON.stringify(home));
    await Promise.all([reader.waitForNavigation({ waitUntil: 'load' }), reader.click('a.nav-link[href="tutorial.html"]')]);
    const pictures = await reader.evaluate(() => [...document.images].map((i) => ({
      src: i.getAttribute('src'), shown: i.complete && i.naturalWidth > 0 })));
    check(pictures.length > 0 && pictures.every((p) => p.shown),
          "offline, the manual's tutorial shows its pictures: " + JSON.stringify(pictures.filter((p) => !p.shown)));
    // The search answers once its worker has read the index; each key press asks again.
    let found = [];
    for (const end = Date.now() + 20000; found.length === 0 && Date.now() < end; await sleep(300)) {
      found = await reader.evaluate(() => {
        const query = document.getElementById('mkdocs-search-query');
        query.value = 'beat';
        query.dispatchEvent(new KeyboardEvent('keyup', { key: 't' }));
        return [...document.querySelectorAll('#mkdocs-search-results article a')].map((a) => a.getAttribute('href'));
      });
    }
    check(found.length > 0, 'offline, the manual\'s search finds "beat": ' + found.slice(0, 3).join(' '));
    if (found.length) {
      const result = await reader.evaluate(() => document.querySelector('#mkdocs-search-results article a').href);
      await reader.goto(result.split('#')[0], { waitUntil: 'load' });
      const text = await reader.evaluate(() => document.querySelector('[role=main]').innerText);
      check(/beat/i.test(text), 'offline, a result of the search opens a page about it');
    }
    const read = server.log.slice(before).map((r) => r.path).filter((p) => p !== '/sw.js');
    check(read.length === 0, 'offline, nothing of the manual was asked of the server' + (read.length ? ': ' + read.join(' ') : ''));
    await reader.close();

    // 3. A new build: what web/build.sh would write, another page and another stamp.
    const page = path.join(dir, 'index.html');
    fs.writeFileSync(page, fs.readFileSync(page, 'utf8').replace('<head>', '<head>\n<meta name="build" content="next">'));
    const sw = path.join(dir, 'sw.js');
    fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(/^const BUILD = '([^']+)';/m, "const BUILD = '$1-next';"));
    server.online = true;
    const third = await browser.newPage();
    third.on('pageerror', (e) => console.log('page error: ' + e.message));
    await third.goto(server.url, { waitUntil: 'load' });
    const updated = await waitFor(third, () => !!document.querySelector('meta[name=build][content=next]'), 30000);
    check(updated, 'the visit after a new build ends on the new page');
    const after = await waitFor(third, async () => {
      const names = await caches.keys();
      return names.length === 1 && names[0].endsWith('-next');
    }, 10000);
    check(after, "only the new build's cache is left: " + (await cacheState(third)).names.join(' '));
    await third.close();
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  finish();
})().catch(fail);
