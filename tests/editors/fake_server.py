#!/usr/bin/env python3
"""A stand-in for `brumtolin-live --lsp` that the editor set-ups of docs/editors.md can start: it
answers initialize and shutdown, and writes the method of every message it gets, with the
document's address where there is one, to the file LOG, one per line.
  fake_server.py --lsp   (LOG from the environment variable FAKE_LSP_LOG)"""
import json
import os
import sys

if sys.argv[1:] != ["--lsp"]:
    sys.exit("fake_server.py: started as %r, not with --lsp" % sys.argv[1:])
log = open(os.environ["FAKE_LSP_LOG"], "a", buffering=1)
read, write = sys.stdin.buffer, sys.stdout.buffer


def send(message):
    body = json.dumps(dict(message, jsonrpc="2.0")).encode()
    write.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    write.flush()


while True:
    length = None
    while True:
        line = read.readline()
        if not line:
            sys.exit(0)
        if line in (b"\r\n", b"\n"):
            break
        name, _, value = line.decode().partition(":")
        if name.strip().lower() == "content-length":
            length = int(value)
    message = json.loads(read.read(length))
    method = message.get("method", "")
    log.write("%s %s\n" % (method, message.get("params", {}).get("textDocument", {}).get("uri", "")))
    if method == "initialize":
        send({"id": message["id"], "result": {"capabilities": {"textDocumentSync": 1, "hoverProvider": True}}})
    elif method == "shutdown":
        send({"id": message["id"], "result": None})
    elif method == "exit":
        sys.exit(0)
