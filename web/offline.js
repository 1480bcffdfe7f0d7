// Registers the service worker (sw.js), which keeps this build for visits without the network.
// When a newer build's worker takes over a page that was already served by an older one, the
// page reloads to be the new build too, while the demo has not started: once it plays (or has
// ended, with its last words on the page) the page stays as it is, and the next visit is the
// new build.
'use strict';

(() => {
  if (!('serviceWorker' in navigator)) return;
  const servedByWorker = !!navigator.serviceWorker.controller;
  let reloading = false;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (!servedByWorker || reloading) return;
    if (BrumPage.state !== 'loading' && BrumPage.state !== 'ready') return;
    reloading = true;
    location.reload();
  });
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).catch((e) => {
      console.warn('The page cannot be kept for offline visits: ' + e.message);
    });
  });
})();
