// The TextMate grammar of scene scripts (dist/editors/brumtolin.tmLanguage.json), read by the
// same tokenizer VS Code uses (vscode-textmate on the Oniguruma regular expressions):
//   - each case of CASES, a few lines of script, gives its chosen tokens the expected scopes;
//   - every script the manual builds (docs/types/examples.plg, every ```plg block of docs/, the
//     default content's script) tokenizes without an invalid.* scope, with each statement's
//     label and type scoped as such;
//   - the VS Code extension folder names this grammar and a language for *.plg.
//   node grammar_test.js SOURCE_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const textmate = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const root = path.resolve(process.argv[2] || path.join(__dirname, '..', '..'));
const editors = path.join(root, 'dist', 'editors');
const grammarFile = path.join(editors, 'brumtolin.tmLanguage.json');
const SCOPE = 'source.brumtolin-plg';

// Each case: lines of a script, then [token text, scope] pairs found in that order among its
// tokens. A scope names the start of one of the token's scopes (the language's own ending
// ".brumtolin-plg" left off); "!" before it means no scope of the token starts so.
const CASES = [
  {
    name: 'a comment is a line whose first character is #',
    lines: ['# a note = texture(in=pl1.png);'],
    expect: [['#', 'punctuation.definition.comment'], [' a note = texture(in=pl1.png);', 'comment.line.number-sign']],
  },
  {
    name: 'a section: its header, inclusions, its end',
    lines: ['scene02.plg {', '<common.plg>', '<common.plg> # no note may follow', '}'],
    expect: [
      ['scene02.plg', 'entity.name.section'], ['{', 'punctuation.section.block.begin'],
      ['<', 'keyword.control.directive.include'], ['common.plg', 'entity.name.section.include'],
      ['<common.plg> # no note may follow', 'invalid.illegal.include'], ['}', 'punctuation.section.block.end'],
    ],
  },
  {
    name: 'a shared statement with expressions',
    lines: ['wave = shift(tex=p1,type=1,y1=[40*sin(clock*2)],y2=[-clock*pi>=e]);'],
    expect: [
      ['wave', 'entity.name.variable.label'], ['=', 'keyword.operator.binding.shared'],
      ['shift', 'support.type.plugin.stream'], ['(', 'punctuation.section.parameters.begin'],
      ['tex', 'variable.parameter'], ['=', 'keyword.operator.assignment'], ['p1', 'variable.other.label'],
      [',', 'punctuation.separator.parameter'], ['1', 'constant.numeric'],
      ['[', 'punctuation.section.expression.begin'], ['40', 'constant.numeric'], ['*', 'keyword.operator.arithmetic'],
      ['sin', 'support.function'], ['(', 'punctuation.section.group.begin'], ['clock', 'variable.other.label'],
      [']', 'punctuation.section.expression.end'], ['-', 'keyword.operator.arithmetic'], ['pi', 'constant.language'],
      ['>=', 'keyword.operator.comparison'], ['e', 'constant.language'],
      [')', 'punctuation.section.parameters.end'], [';', 'punctuation.terminator.statement'],
    ],
  },
  {
    name: 'a private value statement with keys, numbers and names that only look like words',
    lines: ["offset : key(inc='a,dec='+,start=-1.5e2,step=0.25);", 'x = constant(k=[sinus+log2+_e]);'],
    expect: [
      [':', 'keyword.operator.binding.private'], ['key', 'support.type.plugin.value'],
      ["'", 'punctuation.definition.character'], ['a', 'constant.character.key'], ['+', 'constant.character.key'],
      ['-1.5e2', 'constant.numeric'],
      ['0.25', 'constant.numeric'],
      ['sinus', 'variable.other.label'], ['log2', 'variable.other.label'], ['_e', 'variable.other.label'],
    ],
  },
  {
    name: 'a # that is not in the first column is no comment',
    lines: ['neg = mixer(in=sum,op=2); # a note', ' # not a note either'],
    expect: [['# a note', '!comment'], ['# a note', 'invalid.illegal.after-statement'], [' # not a note either', '!comment']],
  },
  {
    name: 'a statement over several lines, with a comment between them',
    lines: [
      'level = selector(type=3,num=2,time=clock,t1=-1,',
      '# between the lines',
      'v1=0,v2=1);',
      'output = screen(xres=640,yres=480,pal=pal.pal,in=level);',
      'sway = path(type=1,num=3,time=[clock],y=0,70,-20);',
    ],
    expect: [
      ['-1', 'constant.numeric'], [' between the lines', 'comment.line'], ['v1', 'variable.parameter'],
      [')', 'punctuation.section.parameters.end'],
      ['output', 'entity.name.variable.label'], ['screen', 'support.type.plugin.stream'],
      ['pal.pal', 'string.unquoted.file'], ['level', 'variable.other.label'],
      ['70', 'constant.numeric'], ['-20', 'constant.numeric'],
    ],
  },
  {
    name: 'text after a space inside the parentheses is never read',
    lines: ['output = screen(xres=640, yres=480,pal=pal.pal);', 'a = shift( tex=p1,type=0,', ' x1=5);'],
    expect: [
      ['640', 'constant.numeric'], ['yres=480,pal=pal.pal', 'invalid.illegal.unread'], [')', 'punctuation.section.parameters.end'],
      ['tex', 'variable.parameter'], ['x1=5', 'invalid.illegal.unread'], [';', 'punctuation.terminator.statement'],
    ],
  },
  {
    name: 'a type name is matched exactly, in lower case',
    lines: ['t = Texture(in=pl1.png);', 'u = textures(in=pl1.png);', 'v = texture(in=pl1.png);'],
    expect: [
      ['Texture', 'invalid.illegal.unknown-type'], ['pl1.png', 'string.unquoted.file'],
      ['textures', 'invalid.illegal.unknown-type'], ['texture', 'support.type.plugin.stream'],
    ],
  },
  {
    name: "a statement without its ';' ends at the next section's header",
    lines: ['a = constant(k=1)', 'scene03.plg {', 'b = constant(k=2);'],
    expect: [['scene03.plg', 'entity.name.section'], ['b', 'entity.name.variable.label']],
  },
];

async function loadGrammar() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async (scopeName) =>
      scopeName === SCOPE ? textmate.parseRawGrammar(fs.readFileSync(grammarFile, 'utf8'), grammarFile) : null,
  });
  return registry.loadGrammar(SCOPE);
}

// The tokens of LINES as {line, text, scopes}, the state carried from line to line as an editor does.
function tokenize(grammar, lines) {
  const out = [];
  let state = textmate.INITIAL;
  lines.forEach((line, n) => {
    const result = grammar.tokenizeLine(line, state);
    if (result.stoppedEarly) throw new Error(`line ${n + 1} took too long: ${line}`);
    result.tokens.forEach((t) => out.push({ line: n, text: line.slice(t.startIndex, t.endIndex), scopes: t.scopes }));
    state = result.ruleStack;
  });
  return out;
}

const has = (token, scope) => token.scopes.some((s) => s.startsWith(scope));
const show = (token) => `'${token.text}' [${token.scopes.slice(1).join(' ')}]`;

function checkCase(grammar, c, faults) {
  const tokens = tokenize(grammar, c.lines);
  let at = 0;
  for (const [text, wanted] of c.expect) {
    const i = tokens.findIndex((t, k) => k >= at && t.text === text);
    if (i < 0) {
      faults.push(`${c.name}: no token '${text}' where expected among ${tokens.slice(at).map((t) => `'${t.text}'`).join(' ')}`);
      return;
    }
    const ok = wanted.startsWith('!') ? !has(tokens[i], wanted.slice(1)) : has(tokens[i], wanted);
    if (!ok) faults.push(`${c.name}: ${show(tokens[i])} should be ${wanted}`);
    at = i;
  }
}

// Scripts the test suite builds: each must come out without an invalid scope.
function validScripts() {
  const scripts = [];
  const read = (file) => fs.readFileSync(file, 'utf8').replace(/\r/g, '').split('\n');
  scripts.push({ name: 'docs/types/examples.plg', lines: read(path.join(root, 'docs', 'types', 'examples.plg')) });
  scripts.push({ name: 'content/brumtolin.plg', lines: read(path.join(root, 'content', 'brumtolin.plg')) });
  for (const page of fs.readdirSync(path.join(root, 'docs')).filter((f) => f.endsWith('.md')).sort()) {
    const lines = read(path.join(root, 'docs', page));
    let block = null;
    lines.forEach((line, n) => {
      if (block === null && line === '```plg') block = { name: `docs/${page}:${n + 1}`, lines: [] };
      else if (block !== null && line === '```') scripts.push(block), (block = null);
      else if (block !== null) block.lines.push(line);
    });
  }
  return scripts;
}

function checkScript(grammar, script, faults) {
  const tokens = tokenize(grammar, script.lines);
  for (const t of tokens.filter((t) => has(t, 'invalid'))) faults.push(`${script.name}:${t.line + 1}: ${show(t)}`);
  // Every statement's first line: its label and its type are scoped as such.
  script.lines.forEach((line, n) => {
    const m = /^(\w+) *[=:] *([a-z]+)\(/.exec(line);
    if (!m) return;
    const mine = tokens.filter((t) => t.line === n);
    const label = mine.find((t) => t.text === m[1]), type = mine.find((t) => t.text === m[2]);
    if (!label || !has(label, 'entity.name.variable.label')) faults.push(`${script.name}:${n + 1}: the label of ${line}`);
    if (!type || !has(type, 'support.type.plugin')) faults.push(`${script.name}:${n + 1}: the type of ${line}`);
  });
  return tokens.length;
}

function checkExtension(faults) {
  const manifest = JSON.parse(fs.readFileSync(path.join(editors, 'vscode', 'package.json'), 'utf8'));
  const grammar = JSON.parse(fs.readFileSync(grammarFile, 'utf8'));
  const language = manifest.contributes.languages[0], entry = manifest.contributes.grammars[0];
  if (!language.extensions.includes('.plg')) faults.push('the extension does not claim *.plg');
  if (entry.language !== language.id || entry.scopeName !== grammar.scopeName || grammar.scopeName !== SCOPE)
    faults.push(`the extension's grammar entry does not match: ${JSON.stringify(entry)}`);
  if (path.basename(entry.path) !== path.basename(grammarFile)) faults.push(`the extension names ${entry.path}`);
  if (Object.keys(manifest.dependencies || {}).length) faults.push('the extension has dependencies');
  const config = JSON.parse(fs.readFileSync(path.join(editors, 'vscode', language.configuration), 'utf8'));
  if (config.comments.lineComment !== '#') faults.push('the comment mark is not #');
}

(async () => {
  const grammar = await loadGrammar();
  const faults = [];
  CASES.forEach((c) => checkCase(grammar, c, faults));
  const scripts = validScripts();
  let tokens = 0;
  scripts.forEach((s) => (tokens += checkScript(grammar, s, faults)));
  checkExtension(faults);
  for (const f of faults) console.error('FAIL: ' + f);
  if (faults.length) process.exit(1);
  console.error(`grammar: ${CASES.length} cases, ${scripts.length} scripts (${tokens} tokens): ok`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
