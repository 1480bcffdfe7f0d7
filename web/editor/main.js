// The page's edit mode (?edit), bundled by web/build.sh into editor.js and loaded by page.js
// only then: the script's editor beside the picture, with the language server's help (lsp.js),
// a live rebuild after each pause in typing, a timeline under the picture, links that carry
// the script (share.js), files opened and saved, and the text kept in the browser's storage.
//
// Typing does little per key: CodeMirror's own update and a timer. The work (storage, the
// language server's diagnostics, the engine's rebuild) runs once typing pauses for PAUSE_MS.
import { EditorState } from '@codemirror/state';
import {
  EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter,
  drawSelection, highlightSpecialChars,
} from '@codemirror/view';
import { StreamLanguage, syntaxHighlighting, HighlightStyle, bracketMatching } from '@codemirror/language';
import { defaultKeymap, history as undoHistory, historyKeymap } from '@codemirror/commands';
import { searchKeymap, highlightSelectionMatches } from '@codemirror/search';
import { autocompletion, completionKeymap, closeBrackets, closeBracketsKeymap } from '@codemirror/autocomplete';
import { lintGutter, setDiagnostics, forEachDiagnostic } from '@codemirror/lint';
import { tags } from '@lezer/highlight';
import { plgMode } from './plg-mode.js';
import { engine as getEngine } from './engine.js';
import { LangClient, toDiagnostics } from './lsp.js';
import { sectionAt, headerLine } from './sections.js';
import { buildPane } from './pane.js';

const PAUSE_MS = 150;
const TYPING_MS = 2000;  // how long after a change the user counts as typing
const STORE_KEY = 'brumtolin.editor';

const highlight = HighlightStyle.define([
  { tag: tags.comment, color: '#7f8c8d', fontStyle: 'italic' },
  { tag: tags.heading, color: '#ffd98a', fontWeight: 'bold' },
  { tag: tags.link, color: '#c792ea' },
  { tag: tags.definition(tags.variableName), color: '#82aaff' },
  { tag: tags.typeName, color: '#ffcb6b' },
  { tag: tags.propertyName, color: '#89ddff' },
  { tag: tags.number, color: '#f78c6c' },
  { tag: tags.string, color: '#c3e88d' },
  { tag: tags.special(tags.string), color: '#f07178' },
  { tag: tags.variableName, color: '#eeffff' },
  { tag: tags.standard(tags.variableName), color: '#c792ea' },
  { tag: [tags.operator, tags.punctuation, tags.bracket], color: '#a6accd' },
]);

const theme = EditorView.theme({
  '&': { height: '100%', color: '#ddd', backgroundColor: '#111' },
  '.cm-content': { caretColor: '#fff', fontFamily: 'monospace' },
  '.cm-gutters': { backgroundColor: '#181818', color: '#777', border: 'none' },
  '.cm-activeLine, .cm-activeLineGutter': { backgroundColor: '#ffffff0d' },
  '&.cm-focused .cm-cursor': { borderLeftColor: '#fff' },
  '&.cm-focused .cm-selectionBackground, .cm-selectionBackground, ::selection': { backgroundColor: '#3a4a6a' },
}, { dark: true });

function readStore() {
  try {
    const kept = JSON.parse(localStorage.getItem(STORE_KEY));
    return kept && typeof kept.text === 'string' ? kept : null;
  } catch (e) {
    return null;
  }
}
// The demo's own text is not kept: a later build's script then comes with the next visit.
function writeStore(text, saved, original) {
  try {
    if (text === original) localStorage.removeItem(STORE_KEY);
    else localStorage.setItem(STORE_KEY, JSON.stringify({ text, saved }));
  } catch (e) { /* storage full or refused: the text is still in the editor */ }
}

async function start() {
  const engine = getEngine();
  const pane = buildPane();
  const page = BrumPage;  // page.js's, a global of the page's scripts

  // The text to edit: a link's script wins over the one kept from the last visit, which wins
  // over the demo's file. A link's script is kept at once and leaves the address, so that a
  // reload keeps the edits made since.
  const demo = fetch('brumtolin.plg', { cache: 'no-store' })
    .then((r) => (r.ok ? r.text() : null), () => null);
  const shared = await BrumShare.decode(location.hash);
  const kept = readStore();
  const original = await demo;  // null when it cannot be had
  let text, clean;
  const keepShared = (script) => {
    clean = script;
    writeStore(script, true, original);
    history.replaceState(null, '', location.href.replace(/#.*$/, ''));
  };
  if (shared !== null) {
    text = shared;
    keepShared(shared);
  } else if (kept) {
    text = kept.text;
    clean = kept.saved ? text : null;
  } else {
    text = clean = original || '';
  }
  page.useScript(text);

  let view = null;
  // The language server's diagnostics: the text's own and, after each rebuild of the playing
  // demo, what only a build finds (a scene that did not build, or failed while drawn), all at
  // their statements in the program's words.
  const client = new LangClient(engine, (diagnostics) => {
    if (!view) return;
    // In the order of the lint state, which the problems list's entries count by.
    const list = toDiagnostics(view.state.doc, diagnostics).sort((a, b) => a.from - b.from);
    view.dispatch(setDiagnostics(view.state, list));
    pane.showProblems(list, view);
  });

  // After a pause in typing: kept, checked by the language server, played.
  let timer = 0, lastEdit = -Infinity;
  function settle() {
    timer = 0;
    const now = view.state.doc.toString();
    writeStore(now, now === clean, original);
    page.useScript(now);
    client.sync(now);
    const result = engine.setScript(now) || { ok: false, scene: null };
    pane.showResult(result, page.state === 'playing');
    pane.showRevert(original !== null && now !== original);
  }
  // Leaving within the pause after the last keys still keeps them.
  window.addEventListener('pagehide', () => {
    if (!timer) return;
    const now = view.state.doc.toString();
    writeStore(now, now === clean, original);
  });

  // The cursor's section: a scene plays when the cursor enters it.
  let cursorSection = null;
  function followCursor(state) {
    const section = sectionAt(state.doc, state.selection.main.head);
    if (section === cursorSection) return;
    cursorSection = section;
    // The program knows which sections are scenes: another section plays nothing.
    if (section && section !== engine.scene()) engine.playSection(section);
  }

  view = new EditorView({
    parent: pane.host,
    state: EditorState.create({
      doc: text,
      extensions: [
        lineNumbers(), highlightActiveLineGutter(), highlightSpecialChars(), undoHistory(), drawSelection(),
        EditorState.allowMultipleSelections.of(true), bracketMatching(), closeBrackets(),
        highlightActiveLine(), highlightSelectionMatches(), EditorView.lineWrapping,
        StreamLanguage.define(plgMode), syntaxHighlighting(highlight), theme,
        autocompletion({ override: [client.completionSource()], activateOnTypingDelay: 80 }),
        client.hover(), lintGutter(),
        keymap.of([{ key: 'Mod-s', run: () => { pane.save(); return true; } }, ...closeBracketsKeymap, ...defaultKeymap, ...searchKeymap, ...historyKeymap,
          ...completionKeymap]),  // no Tab to indent: an indented line would break its statement
        EditorView.updateListener.of((update) => {
          if (update.docChanged) {
            lastEdit = performance.now();
            clearTimeout(timer);
            timer = setTimeout(settle, PAUSE_MS);
          }
          if (update.selectionSet) followCursor(update.state);
        }),
      ],
    }),
  });
  client.sync(text);
  settle();

  // Replaces the whole text as one change, which Undo takes back.
  function replaceText(next) {
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: next } });
  }
  pane.onOpen = (opened) => {
    clean = opened;
    replaceText(opened);
  };
  pane.onSave = () => {
    clean = view.state.doc.toString();
    writeStore(clean, true, original);
    return clean;
  };
  pane.onShare = async () => {
    const now = view.state.doc.toString();
    const link = await BrumShare.link(now);
    clean = now;
    writeStore(now, true, original);
    return link;
  };
  // A link opened in this page (only its fragment changed, so the page stays): its script
  // replaces the text, as one change that Undo takes back.
  window.addEventListener('hashchange', async () => {
    const script = await BrumShare.decode(location.hash);
    if (script === null) return;
    keepShared(script);
    replaceText(script);
  });
  pane.onRevert = () => {
    if (original === null) return;
    clean = original;
    replaceText(original);
  };
  // A problem's place now, after the edits made since it came (the lint state maps it).
  function problemRange(index) {
    let range = null, i = 0;
    forEachDiagnostic(view.state, (d, from, to) => { if (i++ === index) range = { from, to }; });
    return range;
  }
  pane.onGoto = (index) => {
    const range = problemRange(index);
    if (!range) return;
    view.dispatch({ selection: { anchor: range.from }, scrollIntoView: true });
    view.focus();
  };
  pane.onFix = (index, action) => {
    const range = problemRange(index);
    if (range) action.apply(view, range.from, range.to);
  };
  window.addEventListener('beforeunload', (e) => {
    if (view.state.doc.toString() === clean) return;
    e.preventDefault();
    e.returnValue = '';
  });

  // Each frame: the timeline follows the music, and the editor the playing scene (to its
  // header, unless the cursor is already in it, or the text is being typed: the next scene
  // of the running order does not pull the view away from the lines being written).
  let playing = '', lastTry = performance.now();
  const frame = () => {
    const scene = engine.scene();
    if (scene !== playing) {
      playing = scene;
      pane.showScene(scene);
      const typing = performance.now() - lastEdit < TYPING_MS;
      const line = scene && scene !== cursorSection && !typing ? headerLine(view.state.doc, scene) : null;
      if (line) view.dispatch({ effects: EditorView.scrollIntoView(line.from, { y: 'start' }) });
    }
    pane.showTime(engine.position(), engine.duration());
    // The language server comes with the program: asked again once a second until it answers.
    if (!client.opened && performance.now() - lastTry > 1000) {
      lastTry = performance.now();
      client.sync(view.state.doc.toString());
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  pane.bindTimeline(engine, page);

  window.BrumEditor = { view, client, engine };
  document.documentElement.dataset.editor = 'ready';
}

start().catch((e) => {
  console.error('Brumtolin editor: ' + (e && e.stack || e));
  document.documentElement.dataset.editor = 'failed';
});
