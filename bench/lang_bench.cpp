// The language server's answers on the default script, message text in and out as an editor
// sends them: opening the script (every scene built once), a change in one scene (that scene
// built again), completion, hover and a definition. Beside them the peer, `live --check` of the
// same folder: what an editor could only run on each save before.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "lang/server.h"
#include "tools/live/check.h"

using nlohmann::json;

namespace {

const std::string binaryDir = BRUM_BINARY_DIR;
const std::string uri = "file://" + binaryDir + "/brumtolin.plg";

std::string Script() {
    std::ifstream in(binaryDir + "/brumtolin.plg", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Open(const std::string &text) {
    return json{{"jsonrpc", "2.0"},
                {"method", "textDocument/didOpen"},
                {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}}}
        .dump();
}

std::string Change(const std::string &text, int version) {
    return json{{"jsonrpc", "2.0"},
                {"method", "textDocument/didChange"},
                {"params", {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}}}}
        .dump();
}

// A request at the first place where `find` stands in the script, moved on by `past` characters.
std::string At(const std::string &text, const char *method, const std::string &find, int past) {
    size_t at = text.find(find);
    int line = 0, column = 0;
    for (size_t i = 0; i < at; i++) {
        if (text[i] == '\n') line++, column = 0;
        else column++;
    }
    return json{{"jsonrpc", "2.0"},
                {"id", 1},
                {"method", method},
                {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", column + past}}}}}}
        .dump();
}

bool HaveContent(benchmark::State &state) {
    if (std::ifstream(binaryDir + "/brumtolin.dat").good() && std::ifstream(binaryDir + "/brumtolin.plg").good()) return true;
    state.SkipWithError("content not built");
    return false;
}

void BM_Open(benchmark::State &state) {
    if (!HaveContent(state)) return;
    std::string text = Script(), open = Open(text);
    for (auto _ : state) {
        LangServer server{LangServerOptions()};
        benchmark::DoNotOptimize(server.Handle(open));
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

// Each change alternates between two texts of scene02: that scene is built again each time.
void BM_ChangeOneScene(benchmark::State &state) {
    if (!HaveContent(state)) return;
    std::string text = Script();
    std::string changed = text;
    changed.insert(changed.find("scene02.plg {\n") + 14, "extra = constant(k=1);\n");
    LangServer server{LangServerOptions()};
    server.Handle(Open(text));
    int version = 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(server.Handle(Change(version % 2 ? changed : text, version)));
        version++;
    }
}
BENCHMARK(BM_ChangeOneScene)->Unit(benchmark::kMillisecond);

void Ask(benchmark::State &state, const char *method, const std::string &find, int past) {
    if (!HaveContent(state)) return;
    std::string text = Script();
    LangServer server{LangServerOptions()};
    server.Handle(Open(text));
    std::string request = At(text, method, find, past);
    for (auto _ : state) benchmark::DoNotOptimize(server.Handle(request));
}
void BM_Completion(benchmark::State &state) { Ask(state, "textDocument/completion", "mixer(in=h,", 11); }
void BM_Hover(benchmark::State &state) { Ask(state, "textDocument/hover", "mixer(in=h,", 2); }
void BM_Definition(benchmark::State &state) { Ask(state, "textDocument/definition", "tex=p1", 5); }
BENCHMARK(BM_Completion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hover)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Definition)->Unit(benchmark::kMicrosecond);

void BM_LiveCheck_Peer(benchmark::State &state) {
    if (!HaveContent(state)) return;
    FILE *out = fopen("/dev/null", "w");
    for (auto _ : state) benchmark::DoNotOptimize(live_Check(binaryDir, out));
    fclose(out);
}
BENCHMARK(BM_LiveCheck_Peer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
