// The page around the WebAssembly program: its start buttons (the web form of the full-screen
// question), the three data files, the canvas it draws into, its music through Web Audio, its
// keys, and its messages. The program calls BrumPage from its display, audio and dialog layers.
'use strict';

const DATA_FILES = ['brumtolin.dat', 'brumtolin.plg', 'brumtolin.mp3'];
const $ = (id) => document.getElementById(id);

const BrumPage = {
  keys: [],
  audio: null,   // { context, buffer, source, startedAt }
  context2d: null,
  image: null,
  state: 'loading',  // loading, ready, playing, ended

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
  nextFrame() {
    return new Promise((resolve) => requestAnimationFrame(() => resolve()));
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
    const a = this.audio;
    a.source = a.context.createBufferSource();
    a.source.buffer = a.buffer;
    a.source.connect(a.context.destination);
    a.startedAt = a.context.currentTime;
    a.source.start();
  },
  // Seconds of the track heard: the context's clock since the start, less the output latency.
  audioSeconds() {
    const a = this.audio;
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
    $('screen').style.display = 'none';
    $('start').style.display = 'block';
    $('play').style.display = $('playFull').style.display = 'none';
    $('status').textContent = 'The demo has ended.' + (code ? ' (code ' + code + ')' : '');
  },

  // --- start
  async start(fullScreen) {
    if (this.state !== 'ready') return;
    this.state = 'playing';
    // Sound may start only from a user's gesture: the context is made in the click.
    this.audio = { context: new AudioContext(), buffer: null, source: null, startedAt: 0 };
    if (fullScreen) this.toggleFullScreen(true);
    $('start').style.display = 'none';
    // Whatever cannot be fetched is left out: the program then says which file it lacks.
    await Promise.all(DATA_FILES.map(async (name) => {
      try {
        const response = await fetch(name, { cache: 'no-store' });
        if (!response.ok) return;
        Module.FS.writeFile(name, new Uint8Array(await response.arrayBuffer()));
      } catch (e) { /* left out */ }
    }));
    Module.ENV.BRUMTOLIN_FULLSCREEN = fullScreen ? '1' : '0';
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
  if (BrumPage.state !== 'playing') return;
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
  printErr: (text) => console.warn(text),
  onRuntimeInitialized: () => {
    BrumPage.state = 'ready';
    $('play').disabled = $('playFull').disabled = false;
    $('status').textContent = '';
  },
  onExit: (code) => BrumPage.ended(code),
  onAbort: (what) => BrumPage.message('Error', 'The demo stopped: ' + what),
};

$('play').addEventListener('click', () => BrumPage.start(false));
$('playFull').addEventListener('click', () => BrumPage.start(true));
$('fullscreen').addEventListener('click', () => BrumPage.toggleFullScreen());
