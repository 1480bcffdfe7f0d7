// A tiny Markdown renderer for the engine's hover texts and completion notes: paragraphs and
// line breaks, ``` code blocks, tables of '|' rows (a |---| row under the first makes it the
// header), `code` spans, **bold**, and [text](address) links, which open in a new tab (only
// relative addresses and http(s): a javascript: link stays text). Everything else is text:
// the input is escaped first, so no HTML of its own gets through.

const escape = (text) => text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

function inline(text) {
  // Code spans first, kept aside so that nothing inside them is read as bold or a link.
  const spans = [];
  let html = escape(text).replace(/`([^`]+)`/g, (_, code) => {
    spans.push(`<code>${code}</code>`);
    return `\u0000${spans.length - 1}\u0000`;
  });
  html = html.replace(/\*\*(.+?)\*\*/g, '<b>$1</b>');
  html = html.replace(/\[([^\]]+)\]\(([^)\s]+)\)/g, (whole, label, address) => {
    const plain = address.replace(/&#(\d+);/g, (_, n) => String.fromCharCode(n));
    if (/^[a-z][a-z0-9+.-]*:/i.test(plain) && !/^https?:/i.test(plain)) return whole;
    return `<a href="${address}" target="_blank" rel="noopener">${label}</a>`;
  });
  return html.replace(/\u0000(\d+)\u0000/g, (_, i) => spans[i]);
}

const cells = (row) => row.trim().replace(/^\||\|$/g, '').split('|').map((c) => c.trim());

function table(rows) {
  const header = rows.length > 1 && /^\|?[\s:|-]+\|?$/.test(rows[1].trim()) && rows[1].includes('-');
  const body = header ? rows.slice(2) : rows;
  let html = '<table>';
  if (header) html += '<tr>' + cells(rows[0]).map((c) => `<th>${inline(c)}</th>`).join('') + '</tr>';
  for (const row of body) html += '<tr>' + cells(row).map((c) => `<td>${inline(c)}</td>`).join('') + '</tr>';
  return html + '</table>';
}

export function markdownToHtml(text) {
  const lines = String(text).replace(/\r\n?/g, '\n').split('\n');
  const blocks = [];
  let paragraph = [];
  const endParagraph = () => {
    if (paragraph.length) blocks.push('<p>' + paragraph.map(inline).join('<br>') + '</p>');
    paragraph = [];
  };
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (/^\s*```/.test(line)) {
      endParagraph();
      const code = [];
      while (++i < lines.length && !/^\s*```/.test(lines[i])) code.push(lines[i]);
      blocks.push('<pre><code>' + escape(code.join('\n')) + '</code></pre>');
    } else if (/^\s*\|/.test(line)) {
      endParagraph();
      const rows = [line];
      while (i + 1 < lines.length && /^\s*\|/.test(lines[i + 1])) rows.push(lines[++i]);
      blocks.push(table(rows));
    } else if (!line.trim()) {
      endParagraph();
    } else {
      paragraph.push(line);
    }
  }
  endParagraph();
  return blocks.join('');
}

// The text of a hover's contents or a completion's documentation: a string, {kind, value}
// (markdown or plaintext), or a list of those.
export function markupToHtml(content) {
  if (content == null) return '';
  if (Array.isArray(content)) return content.map(markupToHtml).join('');
  if (typeof content === 'string') return markdownToHtml(content);
  if (content.kind === 'plaintext') return '<p>' + escape(content.value || '').replace(/\n/g, '<br>') + '</p>';
  if (content.language) return '<pre><code>' + escape(content.value || '') + '</code></pre>';
  return markdownToHtml(content.value || '');
}
