// The edit mode (?edit) in Debian's Chromium, headless, against a fake engine put in as
// window.BrumEditorEngine before the page's scripts run (the program itself still loads but
// is never started): the editor shows the demo's script; typing reaches setScript once typing
// pauses, not per key; a warning from the language server marks its line, is listed under the
// editor with the server's words, and its fix replaces the text; completions and hover texts
// come from the server; the timeline and the cursor drive the engine and the playing scene
// moves the editor; the text comes back after a reload; Open, Save and Revert; a Share link carries the text to a
// fresh browser, in edit mode and in the still mode, where the program plays it; the page
// without ?edit does not load the editor; the real adapter copes with a program without the
// editor's functions, and calls them as the C side expects; no page errors. It prints the longest task while 200 characters are
// typed, which must take at most 50 ms of work.
//   node editor_test.js URL_OF_THE_BUILD
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { sleep, check, launch, finish, fail, longestTask } = require('./harness');

const [url] = process.argv.slice(2);
const WARNING = "plg_Get(): plugin 'scren' doesn't exists; did you mean 'screen'?";

// The fake engine, in the page: records every call; its language server warns about each
// 'scren(' and offers 'screen', completes with two types, and explains any word.
function fakeEngine(warning) {
  const calls = { setScript: [], lang: [], playSection: [], sceneKey: [], seek: [], pause: [], loop: [] };
  const diagnose = (text) => [{
    jsonrpc: '2.0', method: 'textDocument/publishDiagnostics',
    params: {
      uri: 'file:///brumtolin.plg',
      diagnostics: text.split('\n').flatMap((line, n) => {
        const at = line.indexOf('scren(');
        return at < 0 ? [] : [{
          range: { start: { line: n, character: at }, end: { line: n, character: at + 5 } },
          severity: 2, message: warning, data: { replace: 'screen' },
        }];
      }),
    },
  }];
  const answer = (m, result) => [{ jsonrpc: '2.0', id: m.id, result }];
  window.BrumEditorEngine = {
    calls,
    playing: '',
    lang(m) {
      calls.lang.push(m.method);
      switch (m.method) {
        case 'initialize': return answer(m, { capabilities: {} });
        case 'textDocument/didOpen': return diagnose(m.params.textDocument.text);
        case 'textDocument/didChange': return diagnose(m.params.contentChanges[0].text);
        case 'textDocument/completion': return answer(m, { isIncomplete: false, items: [
          { label: 'mixer', kind: 7, detail: 'stream', documentation: { kind: 'markdown', value: 'The **pixel** operator' } },
          { label: 'music', kind: 7, detail: 'value', insertText: 'music' },
        ] });
        case 'textDocument/hover': return answer(m, { contents: { kind: 'markdown',
          value: '**texture**: a picture <i>from</i> the archive.\n\n| name | kind |\n|---|---|\n| `in` | file |\n\n[More](manual/types/texture.html)' } });
        default: return m.id === undefined ? [] : answer(m, null);
      }
    },
    setScript(text) { calls.setScript.push(text); return { ok: true, scene: 'scene02.plg' }; },
    pause(on) { calls.pause.push(on); },
    seek(s) { calls.seek.push(s); },
    position: () => 12.5,
    duration: () => 100,
    sceneKey(k) { calls.sceneKey.push(k); },
    loop(on) { calls.loop.push(on); },
    scene() { return this.playing; },
    playSection(name) { calls.playSection.push(name); },
  };
}

const text = (page) => page.evaluate(() => BrumEditor.view.state.doc.toString());
const calls = (page, name) => page.evaluate((n) => BrumEditorEngine.calls[n].slice(), name);

async function openEditor(context, address, { fake = true } = {}) {
  const page = await context.newPage();
  page.on('pageerror', (e) => check(false, 'no page error: ' + e.message));
  page.logs = [];
  page.on('console', (m) => page.logs.push(m.text()));
  if (fake) await page.evaluateOnNewDocument(fakeEngine, WARNING);
  await page.setViewport({ width: 1200, height: 700 });
  await page.goto(address, { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.editor, { timeout: 30000 });
  const state = await page.evaluate(() => document.documentElement.dataset.editor);
  check(state === 'ready', 'the editor starts at ' + address.slice(0, 60) + (state === 'ready' ? '' : ': ' + page.logs.join('\n')));
  return page;
}

// Puts the cursor at the end of the text (or at a position), in the editor.
async function cursorAt(page, pos) {
  await page.evaluate((p) => {
    const view = BrumEditor.view;
    view.dispatch({ selection: { anchor: p === null ? view.state.doc.length : p }, scrollIntoView: true });
    view.focus();
  }, pos === undefined ? null : pos);
}

async function typing(page) {
  const before = (await calls(page, 'setScript')).length;
  const line = 'bad = scren(in=pl1.png);';
  await cursorAt(page);
  await page.keyboard.type(line, { delay: 20 });
  const during = (await calls(page, 'setScript')).length - before;
  await sleep(400);
  const after = await calls(page, 'setScript');
  // A busy machine may leave a gap in the keys as long as the pause: one rebuild then.
  check(during <= 1, 'no rebuild per key while typing goes on (' + during + ' during ' + line.length + ' keys)');
  check(after.length - before - during === 1 && after[after.length - 1].includes('\n' + line),
    'the typed text reaches setScript once typing pauses (' + (after.length - before - during) + ' call)');
  return line;
}

async function diagnostics(page) {
  const doc = await text(page);
  const lineNumber = doc.split('\n').findIndex((l) => l.includes('scren(')) + 1;
  await page.waitForSelector('.cm-lintRange-warning', { timeout: 2000 }).catch(() => {});
  const marks = await page.evaluate(() => ({
    range: document.querySelectorAll('.cm-lintRange-warning').length,
    gutter: document.querySelectorAll('.cm-lint-marker-warning').length,
    problems: [...document.querySelectorAll('#editor .problems li')].map((li) => li.textContent),
  }));
  check(marks.range === 1 && marks.gutter === 1, 'the warning marks its word and its line (' + marks.range + ', ' + marks.gutter + ')');
  check(marks.problems.length === 1 && marks.problems[0].startsWith('Line ' + lineNumber + ' ' + WARNING),
    'the problems list has the warning at line ' + lineNumber + ' with the server\'s words: ' + JSON.stringify(marks.problems));
  await page.click('#editor .problems li');
  const cursorLine = await page.evaluate(() => BrumEditor.view.state.doc.lineAt(BrumEditor.view.state.selection.main.head).number);
  check(cursorLine === lineNumber, 'a click on the problem puts the cursor on its line (' + cursorLine + ')');
  await page.click('#editor .problems .fix');
  const fixed = await text(page);
  check(fixed.includes('bad = screen(in=pl1.png);') && !fixed.includes('scren('), "the fix \"Use 'screen'\" replaces the word");
  await sleep(400);
  check(await page.$$eval('#editor .problems li', (l) => l.length) === 0, 'the fixed text has no problems left');
}

async function completion(page) {
  const cases = [
    // typed on a fresh line, the labels offered
    ['x = mi', ['mixer']],
    ['y = mixer(', ['mixer', 'music']],
  ];
  for (const [typed, expected] of cases) {
    await cursorAt(page);
    await page.keyboard.press('Enter');
    await page.keyboard.type(typed, { delay: 10 });
    const labels = await page.waitForSelector('.cm-tooltip-autocomplete', { timeout: 3000 })
      .then(() => page.$$eval('.cm-tooltip-autocomplete .cm-completionLabel', (l) => l.map((e) => e.textContent)), () => []);
    check(expected.every((l) => labels.includes(l)), 'typing "' + typed + '" offers ' + expected.join(', ') + ': ' + JSON.stringify(labels));
    await page.keyboard.press('Escape');
  }
}

async function hover(page) {
  const pos = await page.evaluate(() => BrumEditor.view.state.doc.toString().indexOf('texture(') + 2);
  await cursorAt(page, pos);
  await sleep(100);
  const at = await page.evaluate((p) => { const c = BrumEditor.view.coordsAtPos(p); return { x: c.left + 2, y: (c.top + c.bottom) / 2 }; }, pos);
  await page.mouse.move(at.x, at.y);
  const tip = await page.waitForSelector('.cm-tooltip-hover .brum-doc', { timeout: 3000 })
    .then((e) => e.evaluate((d) => ({
      bold: d.querySelector('b') && d.querySelector('b').textContent,
      link: d.querySelector('a') && [d.querySelector('a').getAttribute('href'), d.querySelector('a').target],
      escaped: !d.querySelector('i') && d.textContent.includes('<i>from</i>'),
      cells: [...d.querySelectorAll('td, th')].map((c) => c.textContent),
    })), () => null);
  check(tip && tip.bold === 'texture' && tip.escaped, 'the hover shows the server\'s markdown, its HTML as text: ' + JSON.stringify(tip));
  check(tip && tip.link && tip.link[0] === 'manual/types/texture.html' && tip.link[1] === '_blank', 'the hover\'s manual link opens in a new tab');
  check(tip && tip.cells.join() === 'name,kind,in,file', 'the hover\'s table has its cells');
  await page.mouse.move(5, 5);
}

async function timelineAndScenes(page) {
  // Each control and the call it makes, with what the call must have got.
  const controls = [
    ['#timeline .keys button[data-key="T"]', 'sceneKey', 'T'],
    ['#timeline .keys button[data-key="3"]', 'sceneKey', '3'],
    ['#timeline input[type=checkbox]', 'loop', true],
  ];
  for (const [selector, call, value] of controls) {
    await page.click(selector);
    const got = await calls(page, call);
    check(got[got.length - 1] === value, selector + ' calls ' + call + '(' + JSON.stringify(value) + ')');
  }
  await page.evaluate(() => {
    const scrub = document.querySelector('#timeline input[type=range]');
    scrub.value = '42';
    scrub.dispatchEvent(new Event('input'));
  });
  check((await calls(page, 'seek')).pop() === 42, 'the scrub bar seeks');
  check(await page.$eval('#timeline .time', (e) => e.textContent) === '0:12 / 1:40', 'the timeline shows the position and the duration');

  // The cursor into a scene plays it; the playing scene brings its header into view.
  await cursorAt(page, await page.evaluate(() => BrumEditor.view.state.doc.toString().indexOf('scene09.plg {') + 20));
  check((await calls(page, 'playSection')).pop() === 'scene09.plg', 'the cursor in scene09.plg plays it');
  // ... but not while the text is being typed.
  const shows = (scene) => page.evaluate((name) => {
    const view = BrumEditor.view, at = view.state.doc.toString().indexOf(name + ' {');
    const c = view.coordsAtPos(at), box = view.scrollDOM.getBoundingClientRect();
    return !!c && c.top >= box.top && c.bottom <= box.bottom;
  }, scene);
  await cursorAt(page, 0);
  await page.keyboard.type('#');
  await page.evaluate(() => { BrumEditorEngine.playing = 'scene14.plg'; });
  await sleep(300);
  check(!(await shows('scene14.plg')), 'a scene that comes on while the text is typed leaves the view where it is');
  await sleep(2000);
  await page.evaluate(() => { BrumEditorEngine.playing = 'scene13.plg'; });
  await sleep(300);
  check(await shows('scene13.plg'), 'the playing scene13.plg scrolls its header into view');
}

// The real adapter's calls of the program's C functions, through stand-ins for the functions
// and the runtime's string helpers (the C side's contract): each call, the C function it
// calls with which values (strings as the program reads them), and what it returns from the
// C function's answer; every string it put into the program's memory is freed.
async function adapter(page) {
  const cases = [
    ['lang', [{ jsonrpc: '2.0', id: 7, method: 'x' }], ['web_Lang', '{"jsonrpc":"2.0","id":7,"method":"x"}'],
      '[{"jsonrpc":"2.0","id":7,"result":5}]', [{ jsonrpc: '2.0', id: 7, result: 5 }]],
    ['lang', [{ jsonrpc: '2.0', method: 'y' }], ['web_Lang', '{"jsonrpc":"2.0","method":"y"}'], '', []],
    ['setScript', ['a = b();'], ['web_SetScript', 'a = b();'], 1, { ok: true, scene: 'scene03.plg' }],
    ['setScript', ['bad'], ['web_SetScript', 'bad'], 0, { ok: false, scene: null }],
    ['sceneSeconds', [], ['web_SceneSeconds'], 2.5, 2.5],
    ['pause', [true], ['web_Pause', 1], undefined, undefined],
    ['seek', [12.5], ['web_Seek', 12.5], undefined, undefined],
    ['position', [], ['web_Position'], 3.25, 3.25],
    ['sceneKey', ['T'], ['web_SceneKey', 84], undefined, undefined],
    ['loop', [false], ['web_Loop', 0], undefined, undefined],
    ['scene', [], ['web_Scene'], 'scene03.plg', 'scene03.plg'],
    ['playSection', ['scene07.plg'], ['web_PlaySection', 'scene07.plg'], undefined, undefined],
  ];
  for (const [name, args, expected, answer, result] of cases) {
    const got = await page.evaluate((n, a, reply) => {
      const made = [], memory = new Map();
      let next = 1000;
      const text = (s) => { const p = next++; memory.set(p, s); return p; };
      Module.lengthBytesUTF8 = (s) => s.length;
      Module._malloc = () => next++;
      Module._free = (p) => memory.delete(p);
      Module.stringToUTF8 = (s, p) => memory.set(p, s);
      Module.UTF8ToString = (p) => memory.get(p);
      for (const f of ['Lang', 'SetScript', 'SceneSeconds', 'Pause', 'Seek', 'Position', 'SceneKey', 'Loop', 'Scene', 'PlaySection']) {
        Module['_web_' + f] = (...values) => {
          made.push(['web_' + f, ...values.map((v) => (memory.has(v) ? memory.get(v) : v))]);
          const answerOf = f === 'Scene' && n !== 'scene' ? 'scene03.plg' : reply;
          return typeof answerOf === 'string' ? text(answerOf) : answerOf;
        };
      }
      const returned = BrumEditor.engine[n](...a);
      return { made: made, returned: returned, left: memory.size };
    }, name, args, answer);
    check(JSON.stringify(got.made[0]) === JSON.stringify(expected) && JSON.stringify(got.returned) === JSON.stringify(result) &&
      got.left <= got.made.length,
      'the adapter\'s ' + name + '(' + JSON.stringify(args).slice(1, -1) + ') calls ' + JSON.stringify(got.made[0]) + ' and returns ' + JSON.stringify(got.returned));
  }
}

// Open, Save (a download) and Revert; a text saved or just opened leaves without asking.
async function files(page, original) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brumeditor.'));
  try {
    const opened = '# opened from a file\nscene02.plg {\noutput = screen(xres=640,yres=480,pal=pal.pal);\n}\n';
    fs.writeFileSync(path.join(dir, 'mine.plg'), opened);
    const input = await page.$('#editor input[type=file]');
    await input.uploadFile(path.join(dir, 'mine.plg'));
    await page.waitForFunction((t) => BrumEditor.view.state.doc.toString() === t, { timeout: 3000 }, opened)
      .then(() => check(true, 'Open puts the file\'s text in the editor'), () => check(false, 'Open puts the file\'s text in the editor'));
    await cursorAt(page);
    await page.keyboard.type('# more');
    const session = await page.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
    await page.keyboard.down('Control');
    await page.keyboard.press('s');
    await page.keyboard.up('Control');
    const saved = path.join(dir, 'brumtolin.plg');
    for (const end = Date.now() + 5000; !fs.existsSync(saved) && Date.now() < end;) await sleep(100);
    check(fs.existsSync(saved) && fs.readFileSync(saved, 'utf8') === opened + '# more', 'Ctrl+S downloads the text as brumtolin.plg');
    await page.click('#editor .tools button:nth-of-type(4)');
    await page.waitForFunction((t) => BrumEditor.view.state.doc.toString() === t, { timeout: 3000 }, original)
      .then(() => check(true, "Revert puts the demo's script back"), () => check(false, "Revert puts the demo's script back"));
    const asked = [];
    page.on('dialog', (d) => { asked.push(d.type()); d.accept(); });
    await page.reload({ waitUntil: 'load' });
    check(asked.length === 0, 'leaving after Revert does not ask');
    await page.waitForFunction(() => document.documentElement.dataset.editor === 'ready', { timeout: 30000 });
    check(await page.evaluate(() => localStorage.getItem('brumtolin.editor')) === null,
      "the demo's own text is not kept, so that a new build's script comes with the next visit");
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The longest task of the page's main thread while 200 characters are typed in a comment line,
// from Chromium's trace: its wall time, and its thread time (the CPU it took), which a machine
// busy with other work does not stretch and which the check reads.
async function typingTask(page) {
  await cursorAt(page);
  await page.keyboard.press('Enter');
  await page.keyboard.type('# ');
  // the rebuild after the pause counts too
  const task = await longestTask(page, () => page.keyboard.type('the quick brown fox jumps over the lazy dog '.repeat(5).slice(0, 200)), 600);
  console.log('     typing 200 characters took ' + task.took + ' ms; the longest task: ' + task.wall.toFixed(1) +
    ' ms, of which ' + task.thread.toFixed(1) + ' ms on the CPU');
  check(task.found && task.thread > 0 && task.thread <= 50, 'typing never blocks the page for more than 50 ms of work');
}

(async () => {
  const browser = await launch();
  try {
    // Without ?edit: no editor, not even its download.
    const plain = await browser.newPage();
    const requested = [];
    plain.on('request', (r) => requested.push(r.url()));
    plain.on('pageerror', (e) => check(false, 'no page error: ' + e.message));
    await plain.goto(url, { waitUntil: 'load' });
    await plain.waitForFunction(() => !document.getElementById('play').disabled, { timeout: 30000 });
    check(!requested.some((r) => /editor\.(js|css)/.test(r)) && !(await plain.$('#editor')),
      'the page without ?edit does not load the editor');
    check(await plain.$eval('#edit', (e) => getComputedStyle(e).display !== 'none'), 'the start page offers Edit');
    await plain.close();

    const page = await openEditor(browser.defaultBrowserContext(), url + '?edit');
    const original = await text(page);
    check(/^scene02\.plg \{$/m.test(original), 'the editor shows the demo\'s script');
    check((await calls(page, 'lang')).slice(0, 3).join() === 'initialize,initialized,textDocument/didOpen',
      'the language server is initialized and gets the document');
    await typing(page);
    await diagnostics(page);
    await completion(page);
    await hover(page);
    await timelineAndScenes(page);
    await typingTask(page);

    await sleep(300);
    const edited = await text(page);
    // The edits are neither saved nor shared: leaving asks first.
    const asked = [];
    page.on('dialog', (d) => { asked.push(d.type()); d.accept(); });
    await page.reload({ waitUntil: 'load' });
    check(asked.join() === 'beforeunload', 'leaving with unsaved edits asks first (' + asked.join() + ')');
    await page.waitForFunction(() => document.documentElement.dataset.editor === 'ready', { timeout: 30000 });
    check(await text(page) === edited, 'a reload brings the edited text back');

    await browser.defaultBrowserContext().overridePermissions(url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    await page.click('#editor .tools button:nth-of-type(3)');
    await page.waitForFunction(() => document.getElementById('shareLink').value, { timeout: 5000 });
    const link = await page.$eval('#shareLink', (e) => e.value);
    check(/^[^#]*\?edit#s=[A-Za-z0-9_-]+$/.test(link), 'Share shows a link with the script in its fragment (' + link.length + ' characters)');
    check(await page.evaluate(() => navigator.clipboard.readText()) === link, 'Share copies the link');
    await files(page, original);
    await page.close();

    // The link in a fresh browser: in edit mode, and in the still mode, where the program
    // plays it (the demo's scenes, with the lines added after them, which the loader skips).
    const fresh = await browser.createBrowserContext();
    const opened = await openEditor(fresh, link);
    check(await text(opened) === edited, 'the link opens the shared text in the editor');
    check(!(await opened.evaluate(() => location.hash)), 'the link\'s script leaves the address once kept');
    await opened.evaluate(() => { BrumEditor.view.dispatch({ changes: { from: 0, insert: '# changed\n' } }); });
    await opened.evaluate((fragment) => { location.hash = fragment; }, link.slice(link.indexOf('#')));
    await opened.waitForFunction((t) => BrumEditor.view.state.doc.toString() === t, { timeout: 3000 }, edited)
      .then(() => check(true, 'a link opened in the open editor replaces its text'),
            () => check(false, 'a link opened in the open editor replaces its text'));
    await opened.close();
    const still = await fresh.newPage();
    still.on('pageerror', (e) => check(false, 'no page error: ' + e.message));
    await still.goto(link.replace('?edit', '?still=1'), { waitUntil: 'load' });
    await still.waitForFunction(() => document.body.dataset.still, { timeout: 60000 });
    const played = await still.evaluate(() => [document.body.dataset.still, Module.FS.readFile('brumtolin.plg', { encoding: 'utf8' })]);
    check(played[0] === 'ready' && played[1] === edited, 'the still mode plays the link\'s script (' + played[0] + ')');
    await still.close();

    // The real adapter over a program without two of the editor's functions (an older build):
    // the editor works and says so once per function.
    const bare = await openEditor(fresh, url + '?edit', { fake: false });
    await bare.waitForFunction(() => BrumPage.state === 'ready', { timeout: 30000 });
    await bare.evaluate(() => { delete Module._web_SetScript; delete Module._web_Scene; });
    await cursorAt(bare);
    await bare.keyboard.type('# more', { delay: 10 });
    await sleep(1500);
    const said = bare.logs.filter((l) => /the program has no web_/.test(l));
    const lacking = new Set(said.map((l) => /no (web_\w+)/.exec(l)[1]));
    check(said.length && said.length === lacking.size && lacking.has('web_SetScript') && lacking.has('web_Scene'),
      'a missing engine function is reported once each: ' + [...lacking].join(', '));
    await adapter(bare);
    await bare.close();
    await fresh.close();
  } finally {
    await browser.close();
  }
  finish();
})().catch(fail);
