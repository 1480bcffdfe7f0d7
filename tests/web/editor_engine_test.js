// The edit mode (?edit) with the real program in Debian's Chromium, headless: the demo plays
// beside the editor, and with it paused on scene02.plg
//   - a changed number typed into the scene changes the picture: the time from the rebuild's
//     call (after the pause in typing) to the new picture must be at most 100 ms;
//   - a wrong type name typed there is marked at its line with the language service's words,
//     and the picture stays the last good one;
//   - completion inside "mixer(" offers the mixer's parameters, inside "texture(in=" the scene
//     folder's files;
//   - on scene08.plg, an edit of another scene's section leaves the picture byte for byte, and
//     an edit of its own keeps its scene time, paused and playing;
//   - typing 200 characters never blocks the page for more than 50 ms of work (printed);
//   - the script shared by its link, opened in a fresh browser with ?still=T, shows the frame
//     capture writes for that script at T, byte for byte;
// and no page error comes.
//   node editor_engine_test.js URL_OF_THE_BUILD CAPTURE_PROGRAM CONTENT_DIR
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { sleep, check, launch, finish, fail, readPng, canvasRgb, compareRgb, longestTask } = require('./harness');

const [url, capture, content] = process.argv.slice(2);
const STILL_SECONDS = 16;  // scene02.plg is on screen

// A hash of the page's picture, made in the page.
const PICTURE_HASH = () => {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let h = 2166136261;
  for (let i = 0; i < d.length; i += 4) h = Math.imul(h ^ d[i] ^ (d[i + 1] << 8) ^ (d[i + 2] << 16), 16777619);
  return h >>> 0;
};

// The editor's text with `from` (the first one after the section's header) replaced by `to`,
// as one change at its place; the cursor ends after it, or stays where it is (so that the
// editor does not play the section it moved into).
async function replaceIn(page, section, from, to, cursorStays) {
  await page.evaluate((s, a, b, stays) => {
    const view = BrumEditor.view, doc = view.state.doc.toString();
    const at = doc.indexOf(a, doc.indexOf(s + ' {'));
    const change = { changes: { from: at, to: at + a.length, insert: b } };
    if (!stays) change.selection = { anchor: at + b.length };
    view.dispatch(change);
    view.focus();
  }, section, from, to, !!cursorStays);
}
const replaceInScene02 = (page, from, to) => replaceIn(page, 'scene02.plg', from, to);

// The scene time on screen and the page's clock, read together between two frames.
const sceneMoment = (page) => page.evaluate(() => ({ scene: BrumEditor.engine.sceneSeconds(), at: performance.now() }));

// Waits for the editor's next rebuild call after an edit, then for the program to have done it
// (a few frames later).
async function rebuilt(page) {
  const asked = await page.evaluate(() => window.lastSetScript || 0);
  await page.waitForFunction((a) => (window.lastSetScript || 0) > a, { timeout: 5000 }, asked).catch(() => {});
  await sleep(400);
}

// The completion list Ctrl+Space opens at the cursor: its labels ([] when none opens).
async function completions(page) {
  await page.keyboard.down('Control');
  await page.keyboard.press('Space');
  await page.keyboard.up('Control');
  return page.waitForFunction(() => {
    const labels = [...document.querySelectorAll('.cm-tooltip-autocomplete .cm-completionLabel')].map((e) => e.textContent);
    return labels.length ? labels : null;
  }, { timeout: 5000 }).then((h) => h.jsonValue(), () => []);
}

// Waits (in the page) for the picture to change from `before`; resolves with the ms from the
// last setScript call to the change, or -1 after timeout ms.
function pictureChange(page, before, timeout) {
  return page.evaluate((hashSource, old, limit) => new Promise((resolve) => {
    const hash = eval('(' + hashSource + ')');  // eslint-disable-line no-eval
    const end = performance.now() + limit;
    const look = () => {
      if (hash() !== old) resolve(performance.now() - window.lastSetScript);
      else if (performance.now() > end) resolve(-1);
      else requestAnimationFrame(look);
    };
    look();
  }), PICTURE_HASH.toString(), before, timeout);
}

(async () => {
  const browser = await launch();
  const errors = [];
  try {
    const page = await browser.newPage();
    page.on('pageerror', (e) => errors.push(e.message));
    await page.setViewport({ width: 1400, height: 800 });
    await page.goto(url + '?edit', { waitUntil: 'load' });
    await page.waitForFunction(() => document.documentElement.dataset.editor === 'ready' && BrumPage.state === 'ready',
      { timeout: 60000 });
    // The rebuild's call is timed where the editor makes it.
    await page.evaluate(() => {
      const engine = BrumEditor.engine, setScript = engine.setScript.bind(engine);
      engine.setScript = (text) => { window.lastSetScript = performance.now(); return setScript(text); };
    });
    await page.click('#play');
    await page.waitForFunction(() => BrumPage.state === 'playing', { timeout: 30000 });
    await page.evaluate(() => BrumEditor.engine.sceneKey('1'));
    await page.waitForFunction(() => BrumEditor.engine.scene() === 'scene02.plg', { timeout: 30000 });
    await sleep(1500);  // past the scene's fade-in
    await page.evaluate(() => BrumEditor.engine.pause(true));
    await sleep(500);
    const paused = await page.evaluate(PICTURE_HASH);
    await sleep(300);
    check(await page.evaluate(PICTURE_HASH) === paused, 'paused on scene02.plg, the picture stands still');

    // A changed operation: the sum of the two fields becomes a copy of one.
    await replaceInScene02(page, 'op=3,int=256', 'op=2,int=256');
    const took = await pictureChange(page, paused, 3000);
    check(took >= 0 && took <= 100, 'a changed number changes the picture ' + took.toFixed(1) + ' ms after the rebuild is asked');
    await sleep(500);
    const changed = await page.evaluate(PICTURE_HASH);

    // A wrong type: marked at its line, and the last good picture stays.
    await replaceInScene02(page, 'sum = mixer(', 'sum = mixr(');
    const marked = await page.waitForFunction(() => {
      const view = BrumEditor.view, doc = view.state.doc;
      const line = doc.lineAt(doc.toString().indexOf('sum = mixr(')).number;
      const list = [...document.querySelectorAll('#editor .problems li')].map((li) => li.textContent);
      return list.find((t) => t.includes("plugin 'mixr' doesn't exists; did you mean 'mixer'?") && t.includes(String(line)));
    }, { timeout: 5000 }).then((h) => h.jsonValue(), () => null);
    check(!!marked, 'a wrong type is listed at its line with the words of the language service: ' + marked);
    check(await page.$('#editor .cm-lintRange-error') !== null, 'and marked in the text');
    await sleep(800);
    check(await page.evaluate(PICTURE_HASH) === changed, 'the last good picture stays on screen');
    await replaceInScene02(page, 'sum = mixr(', 'sum = mixer(');

    // What only a build finds (a palette the archive lacks) comes from the program's rebuild
    // through the language service, at its line. Typing elsewhere never blinks it off: the
    // rebuild comes in the program's next frame, before the page is painted again.
    await replaceInScene02(page, 'pal=pal.pal,in=neg', 'pal=nopal.pal,in=neg');
    const built = await page.waitForFunction(() => {
      const view = BrumEditor.view, doc = view.state.doc;
      const line = doc.lineAt(doc.toString().indexOf('pal=nopal.pal')).number;
      return [...document.querySelectorAll('#editor .problems li')].map((li) => li.textContent)
        .find((t) => t.includes("palette 'nopal.pal' not found") && t.includes(String(line)));
    }, { timeout: 5000 }).then((h) => h.jsonValue(), () => null);
    check(!!built, 'a problem only the build finds is listed at its line: ' + built);
    const blinked = await page.evaluate(() => new Promise((resolve) => {
      const view = BrumEditor.view;
      const at = view.state.doc.toString().indexOf('\n', view.state.doc.toString().indexOf('scene02.plg {')) + 1;
      view.dispatch({ changes: { from: at, insert: '# x\n' } });
      let off = 0;
      const end = performance.now() + 1000;
      const look = () => {
        if (![...document.querySelectorAll('#editor .problems li')].some((li) => li.textContent.includes('nopal.pal'))) off++;
        if (performance.now() < end) requestAnimationFrame(look); else resolve(off);
      };
      look();
    }));
    check(blinked === 0, 'typing elsewhere keeps it listed through the rebuild (' + blinked + ' frames without it)');
    await replaceInScene02(page, 'pal=nopal.pal,in=neg', 'pal=pal.pal,in=neg');
    await replaceInScene02(page, '# x\n', '');
    check(await page.waitForFunction(() => ![...document.querySelectorAll('#editor .problems li')]
      .some((li) => li.textContent.includes('nopal.pal')), { timeout: 5000 }).then(() => true, () => false),
    'mended, it goes');

    // Completion inside "mixer(".
    await page.evaluate(() => {
      const view = BrumEditor.view, doc = view.state.doc.toString();
      const at = doc.indexOf('\n', doc.indexOf('scene02.plg {')) + 1;
      view.dispatch({ changes: { from: at, insert: 'fx = mixer(\n' }, selection: { anchor: at + 11 } });
      view.focus();
    });
    const offered = await completions(page);
    check(['in', 'tex', 'bump', 'op', 'int'].every((p) => offered.includes(p)), 'completion offers the mixer\'s parameters: ' + offered.join(', '));
    await page.keyboard.press('Escape');
    await page.keyboard.type('in=');
    await page.evaluate(() => {
      const view = BrumEditor.view, doc = view.state.doc.toString(), at = doc.indexOf('fx = mixer(in=');
      view.dispatch({ changes: { from: at, to: at + 14, insert: 'fx = texture(in=' }, selection: { anchor: at + 16 } });
    });
    const files = await completions(page);
    check(files.includes('pl1.png') && files.includes('pal.pal'), 'completion offers the scene folder\'s files: ' + files.join(', '));
    await page.keyboard.press('Escape');
    await page.evaluate(() => {
      const view = BrumEditor.view, doc = view.state.doc.toString(), at = doc.indexOf('fx = texture(in=');
      view.dispatch({ changes: { from: at, to: doc.indexOf('\n', at) + 1, insert: '' } });
    });

    // Scene 5 (scene08.plg, at 0.8 of the music's speed) paused: an edit of scene10.plg's
    // section leaves the picture byte for byte as it was; an edit of scene08.plg's own keeps its
    // scene time to the frame, paused and playing.
    await page.evaluate(() => { BrumEditor.engine.sceneKey('5'); BrumEditor.engine.pause(false); });
    await page.waitForFunction(() => BrumEditor.engine.scene() === 'scene08.plg', { timeout: 30000 });
    await sleep(1500);  // past the scene's fade-in
    await page.evaluate(() => BrumEditor.engine.pause(true));
    await sleep(300);
    const still = await canvasRgb(page);
    if (process.env.BRUM_SHOTS) await page.screenshot({ path: process.env.BRUM_SHOTS + '/before.png' });
    const pausedAt = await sceneMoment(page);
    await replaceIn(page, 'scene10.plg', 'int=128', 'int=100', true);
    await rebuilt(page);
    const other = compareRgb((await canvasRgb(page)).rgb, still.rgb);
    if (process.env.BRUM_SHOTS) await page.screenshot({ path: process.env.BRUM_SHOTS + '/after.png' });
    check(other.differing === 0, 'paused on scene08.plg, an edit of scene10.plg leaves the picture as it was' +
      (other.differing ? ' (' + other.differing + ' bytes differ)' : ''));
    await replaceIn(page, 'scene08.plg', 'w=800,h=600', 'w=820,h=600', true);
    await rebuilt(page);
    const ownEdit = await sceneMoment(page);
    check(pausedAt.scene > 0 && ownEdit.scene === pausedAt.scene,
      'paused, an edit of scene08.plg keeps its scene time: ' + pausedAt.scene.toFixed(4) + ' s, then ' + ownEdit.scene.toFixed(4) + ' s');
    await page.evaluate(() => BrumEditor.engine.pause(false));
    await sleep(500);
    const playing = await sceneMoment(page);
    await replaceIn(page, 'scene08.plg', 'w=820,h=600', 'w=800,h=600', true);
    await rebuilt(page);
    const after = await sceneMoment(page);
    const drift = (after.scene - playing.scene) - (after.at - playing.at) / 1000 * 0.8;
    check(playing.scene > 0 && Math.abs(drift) < 1 / 60, 'playing, an edit of scene08.plg keeps its scene time going on (' +
      (drift * 1000).toFixed(1) + ' ms off the clock)');
    await page.evaluate(() => BrumEditor.engine.sceneKey('1'));

    // Typing 200 characters into a comment line, the real program playing beside.
    await page.evaluate(() => BrumEditor.engine.pause(false));
    await page.evaluate(() => {
      const view = BrumEditor.view, doc = view.state.doc.toString();
      const at = doc.indexOf('\n', doc.indexOf('scene02.plg {')) + 1;
      view.dispatch({ changes: { from: at, insert: '# \n' }, selection: { anchor: at + 2 } });
      view.focus();
    });
    const task = await longestTask(page, () => page.keyboard.type('the quick brown fox jumps over the lazy dog '.repeat(5).slice(0, 200)), 800);
    console.log('     typing 200 characters beside the playing demo took ' + task.took + ' ms; the longest task: ' +
      task.wall.toFixed(1) + ' ms, of which ' + task.thread.toFixed(1) + ' ms on the CPU');
    check(task.found && task.thread > 0 && task.thread <= 50, 'typing never blocks the page for more than 50 ms of work');

    // Shared by its link: a fresh browser's still of that script equals capture's frame.
    const edited = await page.evaluate(() => BrumEditor.view.state.doc.toString());
    const link = await page.evaluate((t) => BrumShare.link(t), edited);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brumshared.'));
    try {
      fs.writeFileSync(path.join(dir, 'brumtolin.plg'), edited);
      for (const f of ['brumtolin.dat', 'brumtolin.mp3']) fs.copyFileSync(path.join(content, f), path.join(dir, f));
      execFileSync(capture, ['--dir', dir, '--out', path.join(dir, 'frames'), '--fps', '60', '--from', String(STILL_SECONDS),
        '--to', String(STILL_SECONDS + 0.02)], { stdio: 'ignore' });
      const expected = readPng(path.join(dir, 'frames', 'frame000000.png'));
      const fresh = await browser.createBrowserContext();
      const still = await fresh.newPage();
      still.on('pageerror', (e) => errors.push(e.message));
      await still.goto(link.replace('?edit', '?still=' + STILL_SECONDS), { waitUntil: 'load' });
      await still.waitForFunction(() => document.body.dataset.still, { timeout: 240000, polling: 200 });
      const shown = await canvasRgb(still);
      const { differing, first } = compareRgb(shown.rgb, expected.rgb);
      check(await still.evaluate(() => document.body.dataset.still) === 'ready' && differing === 0,
        'the shared link with ?still=' + STILL_SECONDS + ' shows capture\'s frame of that script' +
        (differing ? ' (' + differing + ' bytes differ from byte ' + first + ')' : ''));
      await fresh.close();
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
    check(errors.length === 0, 'no page error' + (errors.length ? ': ' + errors.join('; ') : ''));
  } catch (e) {
    fail(e);
  } finally {
    await browser.close();
  }
  finish();
})();
