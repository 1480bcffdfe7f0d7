// The editor's one way to the engine: ten calls, each a thin wrapper of the program's C
// function of the same name with a web_ prefix, called through the Emscripten Module's ccall:
//   lang(message)       web_Lang(json) -> json: one language-server message in, the array of
//                       messages it answers (responses and notifications) out
//   setScript(text)     web_SetScript(text) -> 0/1: rebuild from the text; {ok, scene}
//   pause(on)           web_Pause(int)        seek(seconds)     web_Seek(double)
//   position()          web_Position() -> seconds of music played
//   duration()          web_Duration() -> seconds of music in all
//   sceneKey(char)      web_SceneKey(int): the character's code, as the keyboard gives it
//   loop(on)            web_Loop(int): keep playing the current scene
//   scene()             web_Scene() -> the playing section's name ('' when none)
//   playSection(name)   web_PlaySection(name)
// A function that the program does not have (or a runtime not started yet, or ended) answers
// a neutral value and is reported once for each reason on the console, so the editor works
// against any build. The program exports ccall (EXPORTED_RUNTIME_METHODS) and each web_
// function (EXPORTED_FUNCTIONS); a returned string is read at once, so it may live in a
// buffer of the program's until its next call; the calls come between frames, while the
// program waits in web_NextFrame, and must not wait themselves.
// A test replaces the whole engine with window.BrumEditorEngine, set before the bundle runs.

const logged = new Set();

// Why a call cannot reach the program now, or '' when it can.
function unreachable(module, name) {
  if (!module || !module.calledRun) return 'the program has not started';
  if (typeof BrumPage !== 'undefined' && BrumPage.state === 'ended') return 'the program has ended';
  if (typeof module['_' + name] !== 'function') return 'the program has no ' + name;
  if (typeof module.ccall !== 'function') return 'the program does not export ccall';
  return '';
}

function call(name, returnType, argTypes, args, neutral) {
  const module = window.Module;
  const why = unreachable(module, name);
  if (why) {
    if (!logged.has(name + why)) {
      logged.add(name + why);
      console.info('Brumtolin editor: ' + name + ' not called: ' + why + '; the editor goes on without it');
    }
    return neutral;
  }
  return module.ccall(name, returnType, argTypes, args);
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
  lang: (message) => parseMessages(call('web_Lang', 'string', ['string'], [JSON.stringify(message)], '')),
  setScript(text) {
    const ok = call('web_SetScript', 'number', ['string'], [text], null);
    return { ok: !!ok, scene: ok ? this.scene() || null : null };
  },
  pause: (on) => call('web_Pause', null, ['number'], [on ? 1 : 0], undefined),
  seek: (seconds) => call('web_Seek', null, ['number'], [seconds], undefined),
  position: () => call('web_Position', 'number', [], [], 0),
  duration: () => call('web_Duration', 'number', [], [], 0),
  sceneKey: (key) => call('web_SceneKey', null, ['number'], [String(key).charCodeAt(0)], undefined),
  loop: (on) => call('web_Loop', null, ['number'], [on ? 1 : 0], undefined),
  scene: () => call('web_Scene', 'string', [], [], '') || '',
  playSection: (name) => call('web_PlaySection', null, ['string'], [name], undefined),
};

export function engine() {
  return window.BrumEditorEngine || moduleEngine;
}
