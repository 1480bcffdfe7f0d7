// The scene script's tokenizer for the editor's highlighting, written as a stream parser
// (CodeMirror's StreamLanguage drives it one line at a time, keeping the state between lines):
//   # comment            only when '#' is the line's very first character, even inside a statement
//   name {               a section's header, at the start of a line outside a statement
//   }                    a section's end; the rest of that line is ignored by the loader
//   <name>               an include line
//   label = type(p=v,...);   or  label : type(...);   a statement, which runs on over lines
//                        until its ';' (the rest of that line is lost)
// Inside the parentheses: parameter names, numbers, 'c keys, [expressions], labels and file
// names. The loader ends the parameter list at the first space (one right after '(' is
// harmless), so what follows a space there is shown as ignored text.
// Token names are CodeMirror's legacy ones (def, type, property, ...), mapped to highlight
// tags by StreamLanguage.

const EXPRESSION_WORDS = new Set(['sin', 'cos', 'log', 'pi', 'e']);
const NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?/;

export const plgMode = {
  name: 'plg',
  startState: () => ({
    // null outside a statement; else 'label', 'type', 'params', 'ignored' (after a space in
    // the parameters) or 'rest' (after the ';', to the end of its line)
    statement: null,
    value: false,     // inside the parameters: after a name's '=', in its value
    depth: 0,         // '[' nesting of an expression
    open: false,      // right after '(' (a space there is harmless)
    type: '',         // the statement's type name
    list: false,      // in a path's y= list, which runs to the end of the parameters
  }),
  copyState: (s) => ({ ...s }),

  token(stream, state) {
    if (stream.sol()) {
      if (state.statement === 'rest') state.statement = null;
      if (stream.peek() === '#') {
        stream.skipToEnd();
        return 'comment';
      }
      if (state.statement === null) {
        if (stream.match(/^}/)) return 'bracket';
        if (stream.match(/^<[^>]*>\s*$/)) return 'link';
        if (stream.match(/^[^\s=:(<>}#]+(?=\s*\{)/)) return 'heading';
      }
    }
    // The rest of a section's closing line, and of a header line after its name, is ignored.
    if (state.statement === null) {
      if (stream.match(/^\s*\{.*$/) || (stream.string[0] === '}' && stream.match(/^.*$/))) return 'comment';
      if (stream.eatSpace()) return null;
      state.statement = 'label';
    }
    // What follows a statement's ';' on its line is joined to it, and lost.
    if (state.statement === 'rest') {
      stream.skipToEnd();
      return 'comment';
    }
    if (state.statement === 'ignored') {
      if (stream.skipTo(';')) { stream.next(); state.statement = 'rest'; } else stream.skipToEnd();
      return 'comment';
    }
    if (state.statement === 'label') {
      if (stream.eatSpace()) return null;
      if (stream.match(/^[=:]/)) { state.statement = 'type'; return 'operator'; }
      if (stream.match(/^[^\s=:(;]+/)) return 'def';
      return punctuation(stream, state);
    }
    if (state.statement === 'type') {
      if (stream.eatSpace()) return null;
      const type = stream.match(/^[^\s(;]+/);
      if (type) { state.type = type[0]; return 'type'; }
      if (stream.eat('(')) { Object.assign(state, { statement: 'params', value: false, depth: 0, open: true, list: false }); return 'bracket'; }
      return punctuation(stream, state);
    }
    return params(stream, state);
  },

  // Nothing is indented: a continuation line must start in its first column, or the loader
  // ends the parameter list at its spaces.
  indent: () => 0,
  // A quote starts a key ('a), never a string: only brackets close by themselves.
  languageData: { commentTokens: { line: '#' }, closeBrackets: { brackets: ['(', '['] } },
};

function params(stream, state) {
  const open = state.open;
  state.open = false;
  if (/\s/.test(stream.peek())) {
    stream.eatSpace();
    if (!open) state.statement = 'ignored';
    return open ? null : 'comment';
  }
  if (state.depth > 0) return expression(stream, state);
  if (stream.eat('[')) { state.depth = 1; return 'bracket'; }
  if (stream.eat(',')) { state.value = state.list; return 'punctuation'; }
  if (stream.eat(')')) { state.value = false; return 'bracket'; }
  if (stream.eat(';')) { state.statement = 'rest'; return 'punctuation'; }
  if (!state.value) {
    if (stream.eat('=')) { state.value = true; return 'operator'; }
    const name = stream.match(/^[^\s=,()[\];]+/);
    if (name) { state.list = state.type === 'path' && name[0] === 'y'; return 'property'; }
    stream.next();
    return null;
  }
  if (stream.match(/^'./)) return 'string-2';
  if (stream.match(NUMBER)) return 'number';
  if (stream.match(/^[^\s,()[\];]*\.[^\s,()[\];]*/)) return 'string';
  if (stream.match(/^[^\s,()[\];]+/)) return 'variable';
  stream.next();
  return null;
}

function expression(stream, state) {
  if (stream.eat('[')) { state.depth++; return 'bracket'; }
  if (stream.eat(']')) { state.depth--; return 'bracket'; }
  if (stream.match(/^(\d+\.?\d*|\.\d+)/)) return 'number';
  const word = stream.match(/^[A-Za-z_][A-Za-z0-9]*/);
  if (word) return EXPRESSION_WORDS.has(word[0]) ? 'builtin' : 'variable';
  if (stream.match(/^(<=|>=|[-+*/%^|&<>=!])/)) return 'operator';
  if (stream.eat(';')) { state.statement = 'rest'; state.depth = 0; return 'punctuation'; }
  stream.next();
  return 'bracket';
}

function punctuation(stream, state) {
  if (stream.eat(';')) { state.statement = 'rest'; return 'punctuation'; }
  stream.next();
  return null;
}
