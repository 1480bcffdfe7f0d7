// Phones and tablets. While the demo plays on a touch screen, a row of small translucent
// buttons at the foot of the picture gives the scene keys (1-9, 0, T) and full screen; a
// button puts its key where the keyboard puts it (BrumPage.keys). A touch screen is one whose
// main pointer is coarse, one with touch events, or any that has just been touched.
// Where the browser has no Fullscreen API (iPhone Safari), full screen instead lets the
// picture fill the whole window, under the notch and the rounded corners too.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const root = document.documentElement;
  const keypad = $('keypad');
  const screenCanvas = $('screen');

  const coarse = window.matchMedia('(pointer: coarse)');
  function setTouch(on) {
    root.classList.toggle('touch', on);
    showKeypad();
  }
  const playing = () => screenCanvas.style.display === 'block';
  function showKeypad() {
    keypad.hidden = !(root.classList.contains('touch') && playing());
  }
  setTouch(coarse.matches || 'ontouchstart' in window);
  coarse.addEventListener('change', (e) => { if (e.matches) setTouch(true); });
  window.addEventListener('pointerdown', (e) => { if (e.pointerType === 'touch') setTouch(true); }, true);

  // The page shows the canvas when the program opens its display and hides it at the end.
  new MutationObserver(() => {
    if (!playing()) root.classList.remove('fill-window');
    showKeypad();
  }).observe(screenCanvas, { attributes: true, attributeFilter: ['style'] });

  keypad.addEventListener('click', (e) => {
    const button = e.target.closest('button');
    if (!button) return;
    if (button.dataset.key) {
      if (BrumPage.state === 'playing' && BrumPage.keys.length < 64)
        BrumPage.keys.push(button.dataset.key.charCodeAt(0));
    } else if (button.id === 'keypadFull') {
      BrumPage.toggleFullScreen();
    }
  });

  // Full screen without the Fullscreen API: a class on the page (see index.html's styles).
  if (!document.fullscreenEnabled || !Element.prototype.requestFullscreen) {
    BrumPage.toggleFullScreen = function (on) {
      const want = on === undefined ? !root.classList.contains('fill-window') : on;
      root.classList.toggle('fill-window', want);
      window.scrollTo(0, 0);
    };
  }
})();
