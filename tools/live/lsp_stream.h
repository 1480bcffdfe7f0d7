// live --lsp: the language service (lang/server.h) over standard input and output, each
// message framed as the editors' protocol frames it: "Content-Length: N" and other header
// lines, an empty line, then N bytes of JSON.
#pragma once
#include <cstdio>
#include <string>

#include "lang/server.h"

enum {
    LSP_MAX_HEADER_LINE = 1024,           // a longer header line is no header
    LSP_MAX_MESSAGE = 64 * 1024 * 1024,   // a larger message is read past and dropped
};

enum LspRead {
    LSP_MESSAGE,     // *body holds one message
    LSP_END,         // the input ended
    LSP_BAD_HEADER,  // headers without a usable Content-Length, passed over to their empty line
    LSP_TOO_LARGE,   // a message larger than LSP_MAX_MESSAGE, read past
};

LspRead lsp_ReadMessage(FILE *in, std::string *body);
void lsp_WriteMessage(FILE *out, const std::string &body);

// Answers messages from in on out until exit or the input's end, saying on log what it could
// not read; returns the exit code (0 after shutdown and exit, 1 else).
int lsp_Serve(FILE *in, FILE *out, FILE *log, const LangServerOptions &options);
