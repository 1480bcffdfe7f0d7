// The page around the WebAssembly program: its start buttons (the web form of the full-screen
// question), the three data files, the canvas it draws into, its music through Web Audio, its
// keys, and its messages. The program calls BrumPage from its display, audio and dialog layers.
//
// Two settings in the address:
//   ?still=SECONDS  no buttons and no sound: the program runs the demo on a virtual clock at 60
//                   frames a second to that time, as fast as it can, and shows that frame (the
//                   capture tool's frame of that time); document.body.dataset.still is then
//                   'ready' ('failed' when the program ended with an error).
//   ?stats=1        at the end, the program's BRUMTOLIN_STATS=1 line ("frames N in S s: F fps,
//                   slowest T ms") and the median work per scene frame (the time from the
//                   program's resumption after an animation frame to its next frame shown,
//                   the wait left out) in the element #stats.
//   ?edit           the edit mode: the script's editor beside the picture (editor.js, loaded
//                   only then, from web/editor/).
// A fragment #s=... holds a shared script (share.js), played instead of the file brumtolin.plg.
'use strict';

const DATA_FILES = ['brumtolin.dat', 'brumtolin.plg', 'brumtolin.mp3'];
const $ = (id) => document.getElementById(id);
const SETTINGS = new URLSearchParams(location.search);
// The frames timed for ?stats=1: 2^16, 18 minutes at 60 frames a second; later ones are not.
const MAX_TIMED_FRAMES = 1 << 16;

const BrumPage = {
  keys: [],
  audio: null,   // { context, buffer, source, startedAt, pausedAt (-1 while playing) }
  context2d: null,
  image: null,
  state: 'loading',  // loading, ready, playing, ended
  still: SETTINGS.has('still') ? String(Number(SETTINGS.get('still')) || 0) : null,
  stats: SETTINGS.get('stats') === '1'
    ? { line: '', work: new Float64Array(MAX_TIMED_FRAMES), count: 0, resumedAt: -1 } : null,
  fullScreen: false,  // the button pressed: the program's answer to its full-screen question
  // The script played instead of the file brumtolin.plg: a promise of its text, or of null for
  // the file. A shared link's; in edit mode the editor's text, which it gives by useScript.
  script: null,
  edit: SETTINGS.has('edit'),

  // --- display
  open(width, height, fullScreen) {
    const canvas = $('screen');
    canvas.width = width;
    canvas.height = height;
    this.context2d = canvas.getContext('2d', { alpha: false });
    this.image = this.context2d.createImageData(width, height);
    canvas.style.display = 'block';
    $('fullscreen').style.display = 'block';
    if (fullScreen) this.toggleFullScreen(true);
  },
  draw(bytes, width, height) {
    this.image.data.set(bytes);
    this.context2d.putImageData(this.image, 0, 0);
  },
  // counted: the program counts this frame for its statistics; its work is timed then.
  nextFrame(counted) {
    const st = this.stats;
    if (st && counted && st.resumedAt >= 0 && st.count < MAX_TIMED_FRAMES)
      st.work[st.count++] = performance.now() - st.resumedAt;
    return new Promise((resolve) => requestAnimationFrame(() => {
      if (st) st.resumedAt = performance.now();
      resolve();
    }));
  },
  readKey() {
    return this.keys.length ? this.keys.shift() : 0;
  },
  setTitle(title) {
    document.title = title;
  },
  close() {
    $('fullscreen').style.display = 'none';
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  },
  toggleFullScreen(on) {
    const want = on === undefined ? !document.fullscreenElement : on;
    if (want && !document.fullscreenElement) $('stage').requestFullscreen().catch(() => {});
    if (!want && document.fullscreenElement) document.exitFullscreen().catch(() => {});
  },

  // --- music
  async audioOpen(path) {
    try {
      const bytes = Module.FS.readFile(path);
      const copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
      const buffer = await this.audio.context.decodeAudioData(copy);
      this.audio.buffer = buffer;
      return 0;
    } catch (e) {
      return 2;  // the program's "Can't play" code
    }
  },
  audioPlay() {
    this.audioStartAt(0);
  },
  // Plays the track from offset seconds (a seek starts a new source: a played one cannot move).
  audioStartAt(offset) {
    const a = this.audio;
    if (a.source) a.source.stop();
    a.source = a.context.createBufferSource();
    a.source.buffer = a.buffer;
    a.source.connect(a.context.destination);
    a.startedAt = a.context.currentTime - offset;
    a.pausedAt = -1;
    a.source.start(0, offset);
  },
  audioSeek(seconds) {
    const a = this.audio;
    if (!a.buffer) return;
    const to = Math.max(0, Math.min(seconds, a.buffer.duration));
    if (a.pausedAt >= 0) a.pausedAt = to;
    else this.audioStartAt(to);
  },
  // Paused, the track stops where it is heard and its position holds there.
  audioPause(paused) {
    const a = this.audio;
    if (!a.buffer || paused === (a.pausedAt >= 0)) return;
    if (paused) {
      a.pausedAt = this.audioSeconds();
      if (a.source) a.source.stop();
      a.source = null;
    } else {
      this.audioStartAt(a.pausedAt);
    }
  },
  // Seconds of the track heard: the context's clock since the start, less the output latency.
  audioSeconds() {
    const a = this.audio;
    if (a.pausedAt >= 0) return a.pausedAt;
    if (!a.source) return 0;
    const latency = a.context.outputLatency || a.context.baseLatency || 0;
    return Math.max(0, a.context.currentTime - a.startedAt - latency);
  },
  audioDuration() {
    return this.audio.buffer ? this.audio.buffer.duration : 0;
  },
  audioClose() {
    const a = this.audio;
    if (a.source) a.source.stop();
    a.source = null;
  },

  // --- messages and the end
  message(caption, text) {
    $('message').textContent = (caption === 'Error' ? '' : caption + ': ') + text;
  },
  ended(code) {
    this.state = 'ended';
    this.close();
    if (this.stats) this.showStats();
    if (this.still !== null) {
      // The still stays on the canvas.
      document.body.dataset.still = code ? 'failed' : 'ready';
      return;
    }
    $('screen').style.display = 'none';
    $('start').style.display = 'block';
    $('play').style.display = $('playFull').style.display = 'none';
    $('status').textContent = 'The demo has ended.' + (code ? ' (code ' + code + ')' : '');
  },
  // The program's statistics line, and the median of the timed frames' work.
  showStats() {
    const st = this.stats;
    let element = $('stats');
    if (!element) {
      element = document.createElement('p');
      element.id = 'stats';
      ($('start').querySelector('.box') || document.body).appendChild(element);
    }
    const work = st.work.slice(0, st.count).sort();
    const median = !work.length ? 0 : work.length % 2 ? work[work.length >> 1]
      : (work[work.length / 2 - 1] + work[work.length / 2]) / 2;
    element.textContent = (st.line || 'no statistics from the program') +
      '; median work per frame ' + median.toFixed(2) + ' ms over ' + st.count + ' frames';
  },

  // --- start
  async start(fullScreen) {
    if (this.state !== 'ready') return;
    this.state = 'playing';
    // Sound may start only from a user's gesture: the context is made in the click.
    this.audio = { context: new AudioContext(), buffer: null, source: null, startedAt: 0, pausedAt: -1 };
    this.fullScreen = fullScreen;
    if (fullScreen) this.toggleFullScreen(true);
    $('start').style.display = 'none';
    await this.run();
  },
  // The still mode starts by itself: it makes no sound, so it needs no gesture.
  async startStill() {
    this.state = 'playing';
    $('start').style.display = 'none';
    await this.run();
  },
  useScript(text) {
    this.script = Promise.resolve(text);
  },
  async run() {
    const script = await this.script;
    // Whatever cannot be fetched is left out: the program then says which file it lacks.
    await Promise.all(DATA_FILES.map(async (name) => {
      if (name === 'brumtolin.plg' && script !== null) {
        Module.FS.writeFile(name, script);
        return;
      }
      try {
        const response = await fetch(name, { cache: 'no-store' });
        if (!response.ok) return;
        Module.FS.writeFile(name, new Uint8Array(await response.arrayBuffer()));
      } catch (e) { /* left out */ }
    }));
    // The program returns here at its first wait; it ends later, from a page event, with
    // exit(), which calls Module.onExit.
    Module.callMain([]);
  },
};

// Key events give the keyboard reader's character codes; keys without one come as the codes
// tools read by name (0x100 and up), which the demo reads as 0.
const NAMED_KEYS = {
  Escape: 27, Enter: 13, Backspace: 8, Tab: 9, Delete: 127,
  ArrowLeft: 0x100, ArrowRight: 0x101, ArrowUp: 0x102, ArrowDown: 0x103,
};
window.addEventListener('keydown', (e) => {
  // Keys typed into the edit mode's pane are the editor's, not the demo's.
  if (BrumPage.state !== 'playing' || (e.target instanceof Element && e.target.closest('#editor'))) return;
  if (e.key === 'F11') {
    BrumPage.toggleFullScreen();
    e.preventDefault();
    return;
  }
  let code = 0;
  if (e.key in NAMED_KEYS) code = NAMED_KEYS[e.key];
  else if (e.ctrlKey && !e.altKey && /^[a-z]$/i.test(e.key)) code = e.key.toLowerCase().charCodeAt(0) - 96;
  else if (e.key.length === 1 && !e.ctrlKey && !e.metaKey && e.key.charCodeAt(0) <= 255) code = e.key.charCodeAt(0);
  if (!code) return;
  if (BrumPage.keys.length < 64) BrumPage.keys.push(code);
  e.preventDefault();
});

var Module = {
  // Script errors are printed as "-> Error: <message> !" before the program ends: the page
  // shows them too.
  print: (text) => {
    console.log(text);
    if (text.includes('-> Error:')) BrumPage.message('Error', text.trim());
  },
  printErr: (text) => {
    if (BrumPage.stats && /^frames \d+ in /.test(text)) BrumPage.stats.line = text.trim();
    console.warn(text);
  },
  // The program's environment is read once, as the runtime starts: the settings of the
  // address go in before that.
  preRun: [() => {
    if (BrumPage.still !== null) Module.ENV.BRUMTOLIN_STILL = BrumPage.still;
    if (BrumPage.stats) Module.ENV.BRUMTOLIN_STATS = '1';
  }],
  onRuntimeInitialized: () => {
    BrumPage.state = 'ready';
    if (BrumPage.still !== null) {
      BrumPage.startStill();
      return;
    }
    $('play').disabled = $('playFull').disabled = false;
    $('status').textContent = '';
  },
  onExit: (code) => BrumPage.ended(code),
  onAbort: (what) => BrumPage.message('Error', 'The demo stopped: ' + what),
};

if (BrumPage.edit) {
  // The editor settles which script plays (a link's, the one kept from the last visit, or the
  // file): Play waits for it.
  BrumPage.script = new Promise((resolve) => { BrumPage.useScript = (text) => {
    resolve(text);
    BrumPage.script = Promise.resolve(text);
  }; });
  document.documentElement.classList.add('edit');
  const bundle = document.createElement('script');
  bundle.src = 'editor.js';
  bundle.onerror = () => {
    BrumPage.useScript(null);
    BrumPage.message('Error', 'The editor could not be loaded: Play plays brumtolin.plg');
  };
  document.head.appendChild(bundle);
} else {
  BrumPage.script = BrumShare.decode(location.hash);
  // Another link opened in this page changes only the fragment: the page starts anew to play it.
  window.addEventListener('hashchange', () => { if (/^#s=/.test(location.hash)) location.reload(); });
}

$('play').addEventListener('click', () => BrumPage.start(false));
$('edit').addEventListener('click', () => { location.href = '?edit' + location.hash; });
$('playFull').addEventListener('click', () => BrumPage.start(true));
$('fullscreen').addEventListener('click', () => BrumPage.toggleFullScreen());
