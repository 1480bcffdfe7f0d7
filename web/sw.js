// The service worker: keeps the page, its scripts (the edit mode's too), the program, its three data files and the
// scene makers' manual (manual/) in a cache named after the build, so that a second visit plays
// and reads without the network.
//
// Cache first: every file of one build is fetched together when this worker installs and is
// then served from that cache, online or not, so the page, the program and the data always
// come from the same build and Play does not download the 4 MB of data again. A new build
// is not stuck behind the old cache: web/build.sh writes BUILD below (a hash of every file
// served), so a new build changes this script's bytes; the browser compares the script with
// the server's at every visit (the page registers it with updateViaCache 'none', so the
// HTTP cache is not asked), installs the new worker, which fills a new cache, takes over
// at once and deletes the old caches; the page then reloads itself unless the demo is
// playing (offline.js).
'use strict';

const BUILD = 'dev';  // replaced by web/build.sh
const CACHE = 'brumtolin-' + BUILD;
const FILES = [
  './', 'index.html', 'share.js', 'page.js', 'touch.js', 'offline.js', 'editor.js', 'editor.css',
  'brumtolin.js', 'brumtolin.wasm', 'brumtolin.dat', 'brumtolin.plg', 'brumtolin.mp3',
  'manifest.webmanifest', 'poster.png',
  'icons/icon-32.png', 'icons/icon-180.png', 'icons/icon-192.png', 'icons/icon-512.png',
];
// Every file of the HTML manual (its pages, pictures, styles, fonts and search index), which
// web/build.sh lists here from the manual it copies.
const MANUAL = [];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // 'reload': straight from the server, never an older copy from the HTTP cache. Any file
    // missing fails the install: the page then works online only, and the next visit tries
    // again.
    await cache.addAll(FILES.concat(MANUAL).map((name) => new Request(name, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('brumtolin-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page fetches the data with cache 'no-store': that only keeps the HTTP cache out, the
  // request still comes here. A page address with a query is still the page; so is a file of
  // the manual (its theme asks for its fonts with their version, as in ?v=4.7.0).
  const manual = new URL(request.url).pathname.startsWith(new URL('manual/', self.location).pathname);
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(request, { ignoreSearch: request.mode === 'navigate' || manual });
    if (hit) return hit;
    try {
      return await fetch(request);
    } catch (e) {
      if (request.mode === 'navigate') {
        // A page of the manual it does not have opens the manual's first page.
        const page = await cache.match(manual ? 'manual/index.html' : 'index.html');
        if (page) return page;
      }
      throw e;
    }
  })());
});
