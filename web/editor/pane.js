// What the edit mode adds to the page around the editor: the pane on the right (its tool bar of Open,
// Save, Share and Revert, the editor's place, the problems list and a status line) and the
// timeline under the picture (play/pause, a scrub bar over the music, the scene keys and the
// scene loop). main.js fills in the handlers (onOpen, onSave, onShare, onRevert, onGoto, onFix).

const SCENE_KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'T'];

function element(tag, attributes = {}, ...children) {
  const e = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === 'text') e.textContent = value;
    else e.setAttribute(name, value);
  }
  e.append(...children);
  return e;
}

const clock = (s) => {
  s = Math.max(0, s || 0);
  return Math.floor(s / 60) + ':' + String(Math.floor(s % 60)).padStart(2, '0');
};

export function buildPane() {
  const css = element('link', { rel: 'stylesheet', href: 'editor.css' });
  document.head.appendChild(css);

  const file = element('input', { type: 'file', accept: '.plg,text/plain', hidden: '' });
  const open = element('button', { type: 'button', title: 'Open a .plg file from this computer', text: 'Open…' });
  const save = element('button', { type: 'button', title: 'Download the text as brumtolin.plg (Ctrl+S)', text: 'Save' });
  const share = element('button', { type: 'button', title: 'A link that holds the script', text: 'Share' });
  const revert = element('button', { type: 'button', hidden: '', text: "Revert to the demo's script" });
  const link = element('input', { type: 'text', readonly: '', hidden: '', 'aria-label': 'Link to this script', id: 'shareLink' });
  const host = element('div', { class: 'host' });
  const problems = element('ul', { class: 'problems', 'aria-label': 'Problems', hidden: '' });
  const status = element('div', { class: 'status', role: 'status' });
  const pane = element('div', { id: 'editor' },
    element('div', { class: 'tools' }, open, save, share, revert, file), link, host, problems, status);

  const playButton = element('button', { type: 'button', class: 'play', text: 'Play' });
  const scrub = element('input', { type: 'range', min: '0', max: '1', step: '0.01', value: '0', 'aria-label': 'Music position' });
  const time = element('span', { class: 'time', text: '0:00 / 0:00' });
  const keys = element('span', { class: 'keys' },
    ...SCENE_KEYS.map((k) => element('button', { type: 'button', 'data-key': k, title: 'Scene key ' + k, text: k })));
  const loop = element('input', { type: 'checkbox' });
  const scene = element('span', { class: 'scene' });
  const timeline = element('div', { id: 'timeline' },
    element('div', { class: 'row' }, playButton, scrub, time),
    element('div', { class: 'row' }, keys, element('label', {}, loop, ' Loop scene'), scene));
  document.body.append(pane, timeline);

  const ui = {
    host,
    onOpen: null, onSave: null, onShare: null, onRevert: null, onGoto: null, onFix: null,

    showProblems(list, view) {
      problems.replaceChildren(...list.map((d, index) => {
        const line = view.state.doc.lineAt(d.from).number;
        const item = element('li', { class: d.severity, title: 'Go to line ' + line },
          element('span', { class: 'where', text: 'Line ' + line }), ' ',
          element('span', { class: 'message', text: d.message }));
        item.addEventListener('click', () => ui.onGoto(index));
        for (const action of d.actions || []) {
          const fix = element('button', { type: 'button', class: 'fix', text: action.name });
          fix.addEventListener('click', (e) => {
            e.stopPropagation();
            ui.onFix(index, action);
          });
          item.append(' ', fix);
        }
        return item;
      }));
      problems.hidden = !list.length;
    },
    showResult(result, playing) {
      status.textContent = result.ok ? 'Rebuilt' + (result.scene ? ': playing ' + result.scene : '')
        : playing ? 'Not rebuilt: see the problems' : 'The demo plays this text when it starts';
      status.className = 'status' + (result.ok || !playing ? '' : ' failed');
    },
    showRevert(on) {
      revert.hidden = !on;
    },
    showScene(name) {
      scene.textContent = name || '';
    },
    showTime(position, duration) {
      if (duration > 0 && Number(scrub.max) !== duration) scrub.max = String(duration);
      if (!scrubbing) scrub.value = String(position);
      const text = clock(position) + ' / ' + clock(duration);
      if (time.textContent !== text) time.textContent = text;
    },
    bindTimeline(engine, page) {
      let paused = false;
      playButton.addEventListener('click', () => {
        if (page.state === 'ready') {
          page.start(false);
          started();
        } else {
          paused = !paused;
          engine.pause(paused);
        }
        playButton.textContent = paused ? 'Play' : 'Pause';
      });
      scrub.addEventListener('input', () => engine.seek(Number(scrub.value)));
      keys.addEventListener('click', (e) => {
        const key = e.target.dataset && e.target.dataset.key;
        if (key) engine.sceneKey(key);
      });
      loop.addEventListener('change', () => engine.loop(loop.checked));
      // The start page's Play starts the demo too: the button then offers a pause.
      const started = () => {
        if (page.state !== 'playing') return;
        playButton.textContent = paused ? 'Play' : 'Pause';
        status.textContent = 'Playing the text above';
      };
      document.getElementById('play').addEventListener('click', started);
      document.getElementById('playFull').addEventListener('click', started);
    },
  };

  let scrubbing = false;
  scrub.addEventListener('pointerdown', () => { scrubbing = true; });
  window.addEventListener('pointerup', () => { scrubbing = false; });

  open.addEventListener('click', () => file.click());
  file.addEventListener('change', async () => {
    const chosen = file.files[0];
    file.value = '';
    if (chosen) ui.onOpen(await chosen.text());
  });
  // Save (and Ctrl+S): a download named brumtolin.plg.
  ui.save = () => {
    const url = URL.createObjectURL(new Blob([ui.onSave()], { type: 'text/plain' }));
    const a = element('a', { href: url, download: 'brumtolin.plg' });
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  };
  save.addEventListener('click', ui.save);
  share.addEventListener('click', async () => {
    const address = await ui.onShare();
    link.value = address;
    link.hidden = false;
    link.select();
    try {
      await navigator.clipboard.writeText(address);
      status.textContent = 'The link is copied: it holds the whole script.';
    } catch (e) {
      status.textContent = 'Copy the link above: it holds the whole script.';
    }
  });
  revert.addEventListener('click', () => ui.onRevert());
  return ui;
}
