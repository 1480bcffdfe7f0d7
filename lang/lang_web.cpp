// The language service in the browser's editor (web/editor/engine.js calls it through the
// runtime's ccall): one protocol message in, the messages to send back out as a JSON array.
// Scenes are not built here: the editor's rebuild of the running demo builds them once
// (program/edit_web.cpp), and each time its problems change the service publishes the
// document's diagnostics with them, pushed to the page (engine.js, BrumLangPush): the page
// neither asks for them nor merges two lists.
#include <emscripten.h>

#include <string>

#include "lang/server.h"
#include "program/edit_web.h"

namespace {

LangServer &Server() {
    static LangServer server([] {
        LangServerOptions options;
        options.buildCheck = false;
        options.openArchive = true;
        options.manualTypes = "manual/types.html";
        return options;
    }());
    return server;
}

std::string Join(const std::vector<std::string> &replies) {
    std::string answer = "[";
    for (const std::string &reply : replies) {
        if (answer.size() > 1) answer += ",";
        answer += reply;
    }
    return answer + "]";
}

void Push(const std::string &messages) {
    EM_ASM({ if (typeof BrumLangPush === 'function') BrumLangPush(UTF8ToString($0)); }, messages.c_str());
}

void ProblemsChanged(void) {
    std::vector<std::string> replies;
    for (const nlohmann::json &reply : Server().SetBuilt(web_BuiltScript(), web_BuildProblems()))
        replies.push_back(reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (!replies.empty()) Push(Join(replies));
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char *web_Lang(const char *message) {
    web_HookEditor();
    web_SetProblemsHook(ProblemsChanged);
    static std::string answer;
    answer = Join(Server().Handle(std::string(message ? message : "")));
    return answer.c_str();
}
