// The editor's language help from the engine's language server, which answers one JSON-RPC
// message at a time, synchronously (engine.lang): the document is opened once and then sent
// whole at each change; its diagnostics become CodeMirror's lint diagnostics (with a one-click
// "Use 'NAME'" fix when the server names a replacement in data.replace), completion requests
// CodeMirror's completions, hover requests its tooltips.
import { hoverTooltip } from '@codemirror/view';
import { markupToHtml } from './markdown.js';

export const URI = 'file:///brumtolin.plg';

// LSP's completion kinds as CodeMirror's completion types (which pick the item's icon).
const KINDS = {
  2: 'method', 3: 'function', 4: 'function', 5: 'property', 6: 'variable', 7: 'class',
  9: 'namespace', 10: 'property', 12: 'constant', 13: 'enum', 14: 'keyword', 15: 'text',
  17: 'text', 20: 'enum', 21: 'constant', 22: 'type', 25: 'type',
};

// A document position (UTF-16 offset, as CodeMirror counts too) to LSP's {line, character}
// and back; a position past its line's end is taken at the end.
export function toLsp(doc, pos) {
  const line = doc.lineAt(pos);
  return { line: line.number - 1, character: pos - line.from };
}
export function fromLsp(doc, p) {
  if (!p || p.line >= doc.lines) return doc.length;
  const line = doc.line(Math.max(0, p.line) + 1);
  return line.from + Math.min(Math.max(0, p.character), line.length);
}

function htmlElement(className, html) {
  const element = document.createElement('div');
  element.className = className;
  element.innerHTML = html;
  return element;
}

export class LangClient {
  // onDiagnostics(lspDiagnostics): called with each publishDiagnostics for our document.
  constructor(engine, onDiagnostics) {
    this.engine = engine;
    this.onDiagnostics = onDiagnostics;
    this.nextId = 1;
    this.version = 0;
    this.sent = null;  // the text the server has
    this.opened = false;
    if (engine.listen) engine.listen((messages) => messages.forEach((m) => this.receive(m)));
  }

  // Sends one message and hands its notifications on; the result of a request (or null).
  send(message) {
    let result = null;
    let answers = [];
    try {
      answers = this.engine.lang({ jsonrpc: '2.0', ...message }) || [];
    } catch (e) {
      console.warn('Brumtolin editor: the language server failed on ' + message.method + ': ' + e.message);
    }
    for (const answer of answers) {
      if (message.id !== undefined && answer.id === message.id) {
        if (answer.error) console.warn('Brumtolin editor: ' + message.method + ': ' + answer.error.message);
        result = answer.result === undefined ? null : answer.result;
      } else {
        this.receive(answer);
      }
    }
    return result;
  }
  // A notification of the server's: answered with a request's answer, or pushed by the program.
  receive(message) {
    if (message.method !== 'textDocument/publishDiagnostics') return;
    if (!message.params || message.params.uri === URI) this.onDiagnostics((message.params && message.params.diagnostics) || []);
  }
  request(method, params) {
    return this.send({ id: this.nextId++, method, params });
  }

  // The server gets the text: opened the first time, changed after; nothing when it has it.
  sync(text) {
    if (text === this.sent) return;
    this.version++;
    if (!this.opened) {
      // No answer: no server yet (the program still loading, or built without one); the next
      // sync tries again.
      const answer = this.request('initialize', {
        processId: null, rootUri: null, clientInfo: { name: 'brumtolin-editor' },
        capabilities: {
          textDocument: {
            publishDiagnostics: { relatedInformation: false },
            completion: { completionItem: { documentationFormat: ['markdown', 'plaintext'] } },
            hover: { contentFormat: ['markdown', 'plaintext'] },
          },
        },
      });
      if (answer === null) return;
      this.send({ method: 'initialized', params: {} });
      this.send({ method: 'textDocument/didOpen', params: { textDocument: { uri: URI, languageId: 'plg', version: this.version, text } } });
      this.opened = true;
    } else {
      this.send({ method: 'textDocument/didChange', params: { textDocument: { uri: URI, version: this.version }, contentChanges: [{ text }] } });
    }
    this.sent = text;
  }

  // CodeMirror's completion source: asks the server while a word is typed, and right after
  // '(', ',', '=' or '<', or when asked for (Ctrl+Space).
  completionSource() {
    return (context) => {
      const before = context.state.doc.sliceString(Math.max(0, context.pos - 1), context.pos);
      const word = context.matchBefore(/[\w.']*/);
      if (!context.explicit && !/[\w.'(,=<]/.test(before)) return null;
      this.sync(context.state.doc.toString());
      const result = this.request('textDocument/completion', {
        textDocument: { uri: URI }, position: toLsp(context.state.doc, context.pos),
        context: { triggerKind: context.explicit ? 1 : /[(,=<]/.test(before) ? 2 : 1, triggerCharacter: /[(,=<]/.test(before) ? before : undefined },
      });
      const items = Array.isArray(result) ? result : (result && result.items) || [];
      if (!items.length) return null;
      let from = word ? word.from : context.pos;
      const options = items.map((item) => {
        const edit = item.textEdit;
        if (edit && (edit.range || edit.replace)) from = Math.min(from, fromLsp(context.state.doc, (edit.range || edit.replace).start));
        const option = {
          label: item.label,
          type: KINDS[item.kind],
          detail: item.detail || undefined,
          apply: (edit && edit.newText) || item.insertText || item.label,
        };
        if (item.documentation) option.info = () => htmlElement('brum-doc', markupToHtml(item.documentation));
        if (item.sortText) option.sortText = item.sortText;
        return option;
      });
      return { from, options, validFor: /^[\w.']*$/ };
    };
  }

  // CodeMirror's hover extension: the server's text for the word under the pointer.
  hover() {
    return hoverTooltip((view, pos) => {
      this.sync(view.state.doc.toString());
      const result = this.request('textDocument/hover', { textDocument: { uri: URI }, position: toLsp(view.state.doc, pos) });
      if (!result || !result.contents) return null;
      const html = markupToHtml(result.contents);
      if (!html) return null;
      const doc = view.state.doc;
      const range = result.range;
      return {
        pos: range ? fromLsp(doc, range.start) : pos,
        end: range ? fromLsp(doc, range.end) : pos,
        above: true,
        create: () => ({ dom: htmlElement('brum-doc brum-hover', html) }),
      };
    }, { hoverTime: 350 });
  }
}

// The server's diagnostics as CodeMirror's, at the same places and with the same words, and
// the problems list's entries.
export function toDiagnostics(doc, lspDiagnostics) {
  return lspDiagnostics.map((d) => {
    const from = fromLsp(doc, d.range && d.range.start);
    const to = Math.max(from, fromLsp(doc, d.range && d.range.end));
    const replace = d.data && typeof d.data.replace === 'string' ? d.data.replace : null;
    const diagnostic = {
      from, to,
      severity: ({ 1: 'error', 2: 'warning', 4: 'hint' })[d.severity] || 'info',
      message: d.message,
      source: d.source,
    };
    if (replace !== null) {
      diagnostic.actions = [{
        name: "Use '" + replace + "'",
        apply: (view, start, end) => view.dispatch({ changes: { from: start, to: end, insert: replace } }),
      }];
    }
    return diagnostic;
  });
}
