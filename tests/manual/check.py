#!/usr/bin/env python3
"""The built HTML manual (build/manual/) holds together on its own:
  - every link, script, style sheet and picture of every page, and every url() of its style
    sheets, is a file of the manual (a #name in it an element of that page), so nothing is
    missing when the pages are read installed, from the browser version's cache or offline;
  - nothing points out of it: no http(s):// or //host address (the pages must not need a
    network), no address from the server's root (the manual is read from a folder);
  - the search index has an entry for every page and finds the words of WORDS;
  - the menu lists the pages in the order of docs/README.md's list.
Each fault is named with its page and address; the test fails when there is one.
  check.py MANUAL_DIR SOURCE_DIR
"""
import html.parser
import json
import os
import re
import sys
import urllib.parse

# Words a scene maker may look for, each of which the manual's search must find.
WORDS = ["beat", "rotozoom", "rotate", "solid colour"]


class Page(html.parser.HTMLParser):
    """The addresses a page refers to and the ids of its elements."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.refs = []
        self.ids = set()
        self.menu = []
        self._in_menu = 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for name in ("id", "name"):
            if attrs.get(name) and (name == "id" or tag == "a"):
                self.ids.add(attrs[name])
        for name in ("href", "src"):
            if attrs.get(name) is not None and tag in ("a", "link", "script", "img", "source", "iframe"):
                self.refs.append(attrs[name])
        if attrs.get("srcset"):
            self.refs += [part.split()[0] for part in attrs["srcset"].split(",") if part.strip()]
        if tag == "li" and "navitem" in (attrs.get("class") or "").split():
            self._in_menu = 1
        elif tag == "a" and self._in_menu:
            self.menu.append(attrs.get("href"))
            self._in_menu = 0


def outside(ref):
    """Why REF leaves the manual, or None."""
    parts = urllib.parse.urlsplit(ref)
    if parts.scheme in ("http", "https") or ref.startswith("//"):
        return "an address outside the manual"
    if parts.scheme:
        return None if parts.scheme in ("mailto", "data") else "a %s: address" % parts.scheme
    if ref.startswith("/"):
        return "an address from the server's root"
    return None


def main(manual, source):
    faults = []
    pages, styles = {}, []
    for folder, _, names in os.walk(manual):
        for name in names:
            path = os.path.join(folder, name)
            if name.endswith(".html"):
                parser = Page()
                with open(path, encoding="utf-8") as f:
                    parser.feed(f.read())
                pages[os.path.relpath(path, manual)] = parser
            elif name.endswith(".css"):
                styles.append(path)
    if "index.html" not in pages:
        return ["index.html: the manual has no first page (is %s built?)" % manual]

    def resolve(page, ref):
        """The fault of REF on PAGE (a path under MANUAL), or None."""
        why = outside(ref)
        if why:
            return why
        parts = urllib.parse.urlsplit(ref)
        if parts.scheme:
            return None
        target = os.path.normpath(os.path.join(os.path.dirname(page), urllib.parse.unquote(parts.path)))
        if not parts.path:
            target = page
        if target.startswith(".."):
            return "an address above the manual's folder"
        full = os.path.join(manual, target)
        if os.path.isdir(full):
            target, full = os.path.join(target, "index.html"), os.path.join(full, "index.html")
        if not os.path.isfile(full):
            return "no such file in the manual"
        if parts.fragment and target in pages and parts.fragment not in pages[target].ids:
            return "no #%s on %s" % (parts.fragment, target)
        return None

    for page, parser in sorted(pages.items()):
        for ref in parser.refs:
            # A lone # is the theme's own (menus, the search box), not a place on the page.
            if ref in ("", "#"):
                continue
            why = resolve(page, ref)
            if why:
                faults.append("%s: %s: %s" % (page, ref, why))
    for style in sorted(styles):
        page = os.path.relpath(style, manual)
        with open(style, encoding="utf-8", errors="replace") as f:
            text = re.sub(r"/\*.*?\*/", "", f.read(), flags=re.S)
        refs = re.findall(r"""url\(\s*['"]?([^'")]+?)['"]?\s*\)""", text)
        refs += re.findall(r"""@import\s+['"]([^'"]+)['"]""", text)
        for ref in refs:
            # A font's ?v=4.7.0 and #iefix are the style sheet's own, not a place in a page.
            why = outside(ref) or resolve(page, urllib.parse.urlsplit(ref)._replace(query="", fragment="").geturl())
            if why and not ref.startswith("data:"):
                faults.append("%s: %s: %s" % (page, ref, why))

    # The search: an entry for every page, and the words found in the pages' text.
    index_path = os.path.join(manual, "search", "search_index.json")
    try:
        with open(index_path, encoding="utf-8") as f:
            index = json.load(f)
    except (OSError, ValueError) as e:
        faults.append("search/search_index.json: unreadable: %s" % e)
        index = {"docs": []}
    located = {doc["location"].split("#")[0] or "index.html" for doc in index["docs"]}
    for page in sorted(set(pages) - {"404.html"} - located):
        faults.append("search/search_index.json: no entry for %s" % page)
    text = " ".join(doc.get("title", "") + " " + doc.get("text", "") for doc in index["docs"]).lower()
    for word in WORDS:
        if not re.search(r"\b%s\b" % re.escape(word.lower()), text):
            faults.append("search/search_index.json: the search does not find \"%s\"" % word)

    # The menu against docs/README.md's list of pages.
    with open(os.path.join(source, "docs", "README.md"), encoding="utf-8") as f:
        listed = re.findall(r"^- \[[^]]*\]\(([^)#]+\.md)\)", f.read(), re.M)
    wanted = ["index.html"] + [name[:-3] + ".html" for name in listed]
    if pages["index.html"].menu != wanted:
        faults.append("index.html: the menu lists %s, docs/README.md %s (mkdocs.yml's nav)"
                      % (" ".join(pages["index.html"].menu), " ".join(wanted)))
    return faults


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    found = main(sys.argv[1], sys.argv[2])
    for fault in found:
        print("FAIL " + fault)
    if not found:
        print("manual: ok")
    sys.exit(1 if found else 0)
