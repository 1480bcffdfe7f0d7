// The script's sections as the loader finds them: a header is a line that starts with the
// section's name (followed by ' {' by convention), a section ends at a line that starts with
// '}'. The editor follows the playing scene to its header and plays the scene the cursor is in.

const HEADER = /^([^\s=:(<>}#]+)\s*\{/;

// The name of the section holding document position pos, or null outside every section.
export function sectionAt(doc, pos) {
  for (let n = doc.lineAt(pos).number, first = true; n >= 1; n--, first = false) {
    const text = doc.line(n).text;
    const header = HEADER.exec(text);
    if (header) return header[1];
    if (!first && text[0] === '}') return null;
  }
  return null;
}

// The line of the first header of section name (the loader's lookup), or null.
export function headerLine(doc, name) {
  for (let n = 1; n <= doc.lines; n++) {
    const line = doc.line(n);
    if (line.text.startsWith(name) && HEADER.test(line.text)) return line;
  }
  return null;
}
