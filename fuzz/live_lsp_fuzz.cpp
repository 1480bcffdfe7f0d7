// The language server's input: arbitrary bytes as a script an editor opens, then as the framed
// messages that follow it, then as places in the script asked for completion, hover, a
// definition, highlights and the outline. Every answer must come back; a malformed message is
// an error reply, never the end of the process.
//
// The input is split at its first NUL byte: the script before it, the framed stream after it
// (both may be empty). Places are taken from the script's own bytes so that they land on lines
// that exist as well as past them.
#include <stdint.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/live/lsp_stream.h"

using nlohmann::json;

namespace {

const char *const URI = "untitled:fuzz.plg";  // no file: no archive, no build

json At(const char *method, int line, int column) {
    return {{"jsonrpc", "2.0"},
            {"id", 1},
            {"method", method},
            {"params", {{"textDocument", {{"uri", URI}}}, {"position", {{"line", line}, {"character", column}}}}}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *bytes = (const char *)data;
    const char *nul = (const char *)memchr(bytes, 0, size);
    size_t scriptSize = nul ? (size_t)(nul - bytes) : size;
    std::string script(bytes, scriptSize);

    LangServerOptions options;
    options.buildCheck = false;
    LangServer server(options);
    server.Handle(json{{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", json::object()}});
    server.Handle(json{{"jsonrpc", "2.0"},
                       {"method", "textDocument/didOpen"},
                       {"params", {{"textDocument", {{"uri", URI}, {"version", 1}, {"text", script}}}}}});
    // Every reply must turn into JSON text, whatever bytes the script holds.
    for (const std::string &reply : server.Handle(json{{"jsonrpc", "2.0"},
                                                       {"id", 2},
                                                       {"method", "textDocument/documentSymbol"},
                                                       {"params", {{"textDocument", {{"uri", URI}}}}}}.dump(-1, ' ', false, json::error_handler_t::replace)))
        if (reply.empty()) __builtin_trap();

    for (size_t i = 0; i + 1 < scriptSize && i < 16; i += 2) {
        int line = (unsigned char)bytes[i] % 48, column = (unsigned char)bytes[i + 1] % 96;
        for (const char *method : {"textDocument/completion", "textDocument/hover", "textDocument/definition",
                                   "textDocument/documentHighlight"})
            server.Handle(At(method, line, column));
    }

    size_t rest = nul ? size - scriptSize - 1 : 0;
    if (rest > 0) {
        FILE *in = fmemopen((void *)(nul + 1), rest, "r");
        FILE *out = fopen("/dev/null", "w");
        if (in && out) lsp_Serve(in, out, out, options);
        if (in) fclose(in);
        if (out) fclose(out);
    }
    return 0;
}
