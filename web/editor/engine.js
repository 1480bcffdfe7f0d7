// The editor's one way to the engine: each call a thin wrapper of the program's C function of
// the same name with a web_ prefix, called directly on the Emscripten Module:
//   lang(message)       web_Lang(json) -> json: one language-server message in, the array of
//                       messages it answers (responses and notifications) out
//   setScript(text)     web_SetScript(text) -> 0/1: the scenes are read from the text and the
//                       changed ones built and swapped in after the frame on screen; {ok, scene}
//   listen(onMessages)  the language server's messages that come without being asked (the
//                       diagnostics after each rebuild): the program calls BrumLangPush(json)
//   sceneSeconds()      web_SceneSeconds() -> the scene time on screen (-1 outside the scenes)
//   pause(on)           web_Pause(int)        seek(seconds)     web_Seek(double)
//   position()          web_Position() -> seconds of music played
//   duration()          the track's length in seconds (the page's decoded track)
//   sceneKey(char)      web_SceneKey(int): the character's code, as the keyboard gives it
//   loop(on)            web_Loop(int): keep playing the current scene
//   scene()             web_Scene() -> the playing section's name ('' when none)
//   playSection(name)   web_PlaySection(name)
// The calls come between frames, while the program sleeps in web_NextFrame (Asyncify); they
// go straight to the exported functions, not through ccall, which takes any call made while
// the program sleeps for one that sleeps itself and answers with a promise. Strings go in
// through the program's malloc and come back from a buffer of the program's, read at once.
// A function that the program does not have (or a runtime not started yet, or ended) answers
// a neutral value and is reported once for each reason on the console, so the editor works
// against any build.
// A test replaces the whole engine with window.BrumEditorEngine, set before the bundle runs.

const logged = new Set();

// Why a call cannot reach the program now, or '' when it can.
function unreachable(module, name) {
  // The calls work from the runtime's start (BrumPage's state 'ready'), before the program's
  // main: the language service at once, the rest noted for its first frames.
  const state = typeof BrumPage !== 'undefined' ? BrumPage.state : '';
  if (!module || state === 'loading' || !state) return 'the program has not started';
  if (state === 'ended') return 'the program has ended';
  if (typeof module['_' + name] !== 'function') return 'the program has no ' + name;
  if (typeof module.UTF8ToString !== 'function') return 'the program does not export its string helpers';
  return '';
}

// args: numbers, or strings (copied into the program's memory for the call); returnType
// 'string' reads the answer as text.
function call(name, returnType, args, neutral) {
  const module = window.Module;
  const why = unreachable(module, name);
  if (why) {
    if (!logged.has(name + why)) {
      logged.add(name + why);
      console.info('Brumtolin editor: ' + name + ' not called: ' + why + '; the editor goes on without it');
    }
    return neutral;
  }
  const held = [];
  try {
    const values = args.map((a) => {
      if (typeof a !== 'string') return a;
      const size = module.lengthBytesUTF8(a) + 1;
      const pointer = module._malloc(size);
      held.push(pointer);
      module.stringToUTF8(a, pointer, size);
      return pointer;
    });
    const answer = module['_' + name](...values);
    return returnType === 'string' ? module.UTF8ToString(answer) : answer;
  } finally {
    held.forEach((pointer) => module._free(pointer));
  }
}

function parseMessages(json) {
  if (!json) return [];
  try {
    const messages = JSON.parse(json);
    return Array.isArray(messages) ? messages : [messages];
  } catch (e) {
    console.warn('Brumtolin editor: the program answered a language message with no JSON: ' + e.message);
    return [];
  }
}

export const moduleEngine = {
  lang: (message) => parseMessages(call('web_Lang', 'string', [JSON.stringify(message)], '')),
  setScript(text) {
    const ok = call('web_SetScript', 'number', [text], null);
    return { ok: !!ok, scene: ok ? this.scene() || null : null };
  },
  // The program pushes them as it has them (a rebuild between two frames): nothing is polled.
  listen(onMessages) {
    window.BrumLangPush = (json) => onMessages(parseMessages(json));
  },
  sceneSeconds: () => call('web_SceneSeconds', 'number', [], -1),
  pause: (on) => call('web_Pause', null, [on ? 1 : 0], undefined),
  seek: (seconds) => call('web_Seek', null, [seconds], undefined),
  position: () => call('web_Position', 'number', [], 0),
  duration: () => (typeof BrumPage !== 'undefined' && BrumPage.audio ? BrumPage.audioDuration() : 0),
  sceneKey: (key) => call('web_SceneKey', null, [String(key).charCodeAt(0)], undefined),
  loop: (on) => call('web_Loop', null, [on ? 1 : 0], undefined),
  scene: () => call('web_Scene', 'string', [], '') || '',
  playSection: (name) => call('web_PlaySection', null, [name], undefined),
};

export function engine() {
  return window.BrumEditorEngine || moduleEngine;
}
