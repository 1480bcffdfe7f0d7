#include "tools/live/lsp_stream.h"

#include <cstdlib>
#include <cstring>

#include <strings.h>

namespace {

// One header line without its "\r\n"; false at the input's end. A line longer than
// LSP_MAX_HEADER_LINE is read to its end and cut.
bool ReadLine(FILE *in, std::string *line, bool *cut) {
    line->clear();
    *cut = false;
    int c;
    while ((c = fgetc(in)) != EOF) {
        if (c == '\n') {
            if (!line->empty() && line->back() == '\r') line->pop_back();
            return true;
        }
        if (line->size() < LSP_MAX_HEADER_LINE) line->push_back((char)c);
        else *cut = true;
    }
    return !line->empty();
}

}  // namespace

LspRead lsp_ReadMessage(FILE *in, std::string *body) {
    std::string line;
    long long length = -1;
    bool bad = false, cut = false, any = false;
    while (ReadLine(in, &line, &cut)) {
        if (line.empty()) {
            if (!any) continue;  // blank lines between messages
            break;
        }
        any = true;
        const char *name = "content-length:";
        if (cut || line.size() <= strlen(name) || strncasecmp(line.c_str(), name, strlen(name)) != 0) continue;
        char *end = nullptr;
        const char *digits = line.c_str() + strlen(name);
        length = strtoll(digits, &end, 10);
        while (*end == ' ' || *end == '\t') end++;
        if (end == digits || *end || length < 0) bad = true;
    }
    if (!any) return LSP_END;
    if (bad || length < 0) return LSP_BAD_HEADER;
    if (length > LSP_MAX_MESSAGE) {
        for (long long i = 0; i < length && fgetc(in) != EOF; i++) {
        }
        return LSP_TOO_LARGE;
    }
    body->resize((size_t)length);
    size_t got = length ? fread(&(*body)[0], 1, (size_t)length, in) : 0;
    if (got < (size_t)length) return LSP_END;
    return LSP_MESSAGE;
}

void lsp_WriteMessage(FILE *out, const std::string &body) {
    fprintf(out, "Content-Length: %zu\r\n\r\n", body.size());
    fwrite(body.data(), 1, body.size(), out);
    fflush(out);
}

int lsp_Serve(FILE *in, FILE *out, FILE *log, const LangServerOptions &options) {
    LangServer server(options);
    std::string body;
    for (;;) {
        LspRead read = lsp_ReadMessage(in, &body);
        if (read == LSP_END) break;
        if (read == LSP_BAD_HEADER) {
            fprintf(log, "live --lsp: a message without a Content-Length header was passed over\n");
            continue;
        }
        if (read == LSP_TOO_LARGE) {
            fprintf(log, "live --lsp: a message larger than %d MiB was passed over\n", LSP_MAX_MESSAGE >> 20);
            continue;
        }
        for (const std::string &reply : server.Handle(body)) lsp_WriteMessage(out, reply);
        if (server.Exited()) break;
    }
    return server.ExitCode();
}
