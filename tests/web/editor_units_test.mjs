// The edit mode's pieces that need no browser, under node's test runner: the script's
// tokenizer (the highlighting) on the language's forms, and the hover texts' Markdown renderer,
// which must let no HTML of the server's text through and no javascript: links.
//   node --test editor_units_test.mjs   (after web/editor's npm ci, which web/build.sh runs)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { StringStream } from '../../web/editor/node_modules/@codemirror/language/dist/index.js';
import { plgMode } from '../../web/editor/plg-mode.js';
import { markdownToHtml, markupToHtml } from '../../web/editor/markdown.js';

// The tokens of lines read in order, as 'style:text'.
function tokens(lines) {
  const state = plgMode.startState(), out = [];
  for (const line of lines) {
    const stream = new StringStream(line, 4, 2);
    while (!stream.eol()) {
      const style = plgMode.token(stream, state);
      if (style) out.push(style + ':' + stream.current());
      stream.start = stream.pos;
    }
  }
  return out;
}

test('the tokenizer', async (t) => {
  // lines, tokens among theirs (in this order), tokens not among them
  const cases = [
    [['scene02.plg {'], ['heading:scene02.plg'], []],
    [['} anything'], ['bracket:}', 'comment: anything'], []],
    [['<common.plg>'], ['link:<common.plg>'], []],
    [['sum = mixer(in=h,op=3);'], ['def:sum', 'operator:=', 'type:mixer', 'property:in', 'variable:h', 'property:op', 'number:3', 'punctuation:;'], []],
    [["offset : key(inc='a,dec='z);"], ['operator::', "string-2:'a", "string-2:'z"], []],
    [['n = mixer(op=[12*(bar<0.03)]);'], ['bracket:[', 'number:12', 'operator:*', 'variable:bar', 'operator:<', 'number:0.03', 'bracket:]'], []],
    [['w = shift(y1=[40*sin(clock*2)]);'], ['builtin:sin', 'variable:clock'], []],
    [['p1 = texture(in=pl1.png);'], ['string:pl1.png'], []],
    // a space ends the parameter list: the rest is lost; one right after '(' is harmless
    [['o = screen(xres=640, yres=480);'], ['number:640', 'comment:yres=480);'], ['property:yres']],
    [['a = b( x=1);'], ['property:x', 'number:1'], []],
    // a statement runs on over lines, a '#' line inside it is a comment; the rest of the line
    // after its ';' is lost; '#' elsewhere is no comment
    [['l = selector(type=3,', '# note', 'v1=2);', 'x = constant(k=1);'], ['comment:# note', 'property:v1', 'def:x'], []],
    [['a = b(k=1); # no'], ['punctuation:;', 'comment: # no'], []],
    [[' # not first'], [], ['comment: # not first']],
    // a path's y= list runs to the end: its values are numbers, not parameter names
    [['s = path(type=1,y=0,70,-200);'], ['number:70', 'number:-200'], ['property:70']],
    // a header or an end inside a statement is not one
    [['a = b(x=1,', '}'], [], ['bracket:}']],
  ];
  for (const [lines, has, hasNot] of cases) {
    await t.test(lines.join(' / '), () => {
      const got = tokens(lines);
      let at = 0;
      for (const token of has) {
        const found = got.indexOf(token, at);
        assert.ok(found >= 0, token + ' in order among ' + got.join(' '));
        at = found + 1;
      }
      for (const token of hasNot) assert.ok(!got.includes(token), token + ' not among ' + got.join(' '));
    });
  }
});

test('the Markdown renderer', async (t) => {
  const cases = [
    ['a `<b>` **c**', '<p>a <code>&#60;b&#62;</code> <b>c</b></p>'],
    ['<img src=x onerror=alert(1)>', '<p>&#60;img src=x onerror=alert(1)&#62;</p>'],
    ['`**no**`', '<p><code>**no**</code></p>'],
    ['[types](manual/types/mixer.html)', '<p><a href="manual/types/mixer.html" target="_blank" rel="noopener">types</a></p>'],
    ['[x](javascript:alert(1))', '<p>[x](javascript:alert(1))</p>'],
    ['[x](" onclick="y)', '<p>[x](&#34; onclick=&#34;y)</p>'],
    ['| a | b |\n|---|---|\n| `c` | d |', '<table><tr><th>a</th><th>b</th></tr><tr><td><code>c</code></td><td>d</td></tr></table>'],
    ['a\nb\n\nc', '<p>a<br>b</p><p>c</p>'],
    ['```\n<x>\n```', '<pre><code>&#60;x&#62;</code></pre>'],
  ];
  for (const [markdown, html] of cases)
    await t.test(JSON.stringify(markdown), () => assert.equal(markdownToHtml(markdown), html));
  await t.test('plain text and lists of contents', () => {
    assert.equal(markupToHtml({ kind: 'plaintext', value: '**a**\n<b>' }), '<p>**a**<br>&#60;b&#62;</p>');
    assert.equal(markupToHtml(['a', { kind: 'markdown', value: '**b**' }]), '<p>a</p><p><b>b</b></p>');
  });
});
