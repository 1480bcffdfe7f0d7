// A script shared by link: its text deflated (raw deflate, the browser's CompressionStream)
// and written in base64url in the address's fragment, #s=..., which the browser never sends
// to a server. page.js plays such a script instead of the file brumtolin.plg; the editor makes
// the links (its Share button) and opens them too.
'use strict';

const BrumShare = {
  async pipe(bytes, stream) {
    return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());
  },
  // The fragment for a script: 's=' and its deflated text.
  async encode(text) {
    const bytes = await this.pipe(new TextEncoder().encode(text), new CompressionStream('deflate-raw'));
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return 's=' + btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  },
  // The script of an address's fragment ('#s=...'), or null when it holds none or one that
  // does not decode (then the page says why on the console and plays the file).
  async decode(hash) {
    const match = /^#?s=([A-Za-z0-9_-]+)/.exec(hash || '');
    if (!match) return null;
    try {
      const binary = atob(match[1].replace(/-/g, '+').replace(/_/g, '/'));
      const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
      return new TextDecoder('utf-8', { fatal: true })
        .decode(await this.pipe(bytes, new DecompressionStream('deflate-raw')));
    } catch (e) {
      console.warn('The link holds no script that can be read (' + e.message + '): playing brumtolin.plg');
      return null;
    }
  },
  // The page's address with the script in its fragment.
  async link(text) {
    return location.href.replace(/#.*$/, '') + '#' + await this.encode(text);
  },
};
