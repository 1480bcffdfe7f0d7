// The language service in the browser's editor (web/editor/engine.js calls it through the
// runtime's ccall): one protocol message in, the messages to send back out as a JSON array.
// Scenes are not built here: the editor's rebuild of the running demo does that once
// (program/edit_web.cpp) and tells its errors itself.
#include <emscripten.h>

#include <string>

#include "lang/server.h"
#include "program/edit_web.h"

extern "C" EMSCRIPTEN_KEEPALIVE const char *web_Lang(const char *message) {
    web_HookEditor();
    static LangServer server([] {
        LangServerOptions options;
        options.buildCheck = false;
        options.openArchive = true;
        options.manualTypes = "manual/types.html";
        return options;
    }());
    static std::string answer;
    answer = "[";
    for (const std::string &reply : server.Handle(std::string(message ? message : ""))) {
        if (answer.size() > 1) answer += ",";
        answer += reply;
    }
    answer += "]";
    return answer.c_str();
}
