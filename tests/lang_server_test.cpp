// The language service as editors speak to it: JSON-RPC messages in and out, framed on a
// stream as live --lsp frames them, with the default content's archive for the build check.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "program/scene_build.h"
#include "tools/live/lsp_stream.h"

using nlohmann::json;

namespace {

const std::string binaryDir = BRUM_BINARY_DIR;

json Request(int id, const std::string &method, const json &params) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

json Notice(const std::string &method, const json &params) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}

TEST(LangServer, MalformedMessagesAreAnsweredWithTheirErrors) {
    struct Case {
        const char *message;
        int code;  // 0: no answer at all
    } cases[] = {
        {"{not json", -32700},
        {"42", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":1}", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":5}", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"no/such\"}", -32601},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"no/such\"}", 0},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":null}", 0},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"textDocument/hover\"}", -32602},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"textDocument/hover\",\"params\":{\"textDocument\":{\"uri\":\"file:///x\"},"
         "\"position\":{\"line\":0,\"character\":0}}}",
         -32602},
        {"{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didOpen\",\"params\":{\"textDocument\":{\"uri\":7}}}", 0},
        {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"textDocument/didOpen\",\"params\":{\"textDocument\":{\"text\":[]}}}", -32602},
    };
    for (const Case &c : cases) {
        LangServer server{LangServerOptions()};
        std::vector<std::string> replies = server.Handle(std::string(c.message));
        if (c.code == 0) {
            EXPECT_TRUE(replies.empty()) << c.message;
            continue;
        }
        ASSERT_EQ(replies.size(), 1u) << c.message;
        json reply = json::parse(replies[0]);
        EXPECT_EQ(reply["error"]["code"], c.code) << c.message;
    }
}

TEST(LangServer, ShutdownThenExitEndsWithZeroAndExitAloneWithOne) {
    LangServer server{LangServerOptions()};
    EXPECT_TRUE(server.Handle(Request(1, "shutdown", nullptr))[0]["result"].is_null());
    EXPECT_EQ(server.Handle(Request(2, "textDocument/hover", {}))[0]["error"]["code"], -32600);
    server.Handle(Notice("exit", nullptr));
    EXPECT_TRUE(server.Exited());
    EXPECT_EQ(server.ExitCode(), 0);

    LangServer hasty{LangServerOptions()};
    hasty.Handle(Notice("exit", nullptr));
    EXPECT_TRUE(hasty.Exited());
    EXPECT_EQ(hasty.ExitCode(), 1);
}

TEST(LangServer, PositionsOfAnyNumberAreTakenSafely) {
    LangServer server{LangServerOptions()};
    const char *uri = "untitled:x.plg";
    server.Handle(Notice("textDocument/didOpen",
                         {{"textDocument", {{"uri", uri}, {"version", 1e300}, {"text", "s {\na = mixer(in=b);\n}\n"}}}}));
    const char *positions[] = {"{\"line\":1e300,\"character\":-1e300}", "{\"line\":-1,\"character\":5}",
                               "{\"line\":1.9,\"character\":6.5}", "{\"line\":\"1\",\"character\":0}"};
    for (const char *position : positions) {
        json reply = server.Handle(Request(1, "textDocument/hover", {{"textDocument", {{"uri", uri}}}, {"position", json::parse(position)}}))[0];
        EXPECT_TRUE(reply.contains("result") || reply["error"]["code"] == -32602) << position << ": " << reply.dump();
    }
    // 1.9 is line 1: the type there is explained.
    json hover = server.Handle(Request(2, "textDocument/hover", {{"textDocument", {{"uri", uri}}},
                                                                 {"position", json::parse(positions[2])}}))[0]["result"];
    EXPECT_NE(hover.dump().find("mixer"), std::string::npos);
}

// The last diagnostics the replies publish.
json LastDiagnostics(const std::vector<json> &replies) {
    json last;
    for (const json &reply : replies)
        if (reply.value("method", "") == "textDocument/publishDiagnostics") last = reply["params"]["diagnostics"];
    return last;
}

TEST(LangServer, AScriptLargerThanTheDemoReadsIsOneErrorAndItsEditsStillApply) {
    LangServer server{LangServerOptions()};
    std::string huge(((size_t)1 << 20) + 1, '#');
    json found = LastDiagnostics(server.Handle(Notice("textDocument/didOpen",
                                                      {{"textDocument", {{"uri", "untitled:big"}, {"text", huge}}}})));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["message"], "the script is larger than 1 MiB, which the demo does not read");
    // Cut down to a script by an edit of a range: what is left is read.
    json cut = {{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 1 << 21}}}}},
                {"text", "s {\na = Mixer();\n}\n"}};
    found = LastDiagnostics(server.Handle(Notice("textDocument/didChange", {{"textDocument", {{"uri", "untitled:big"}}},
                                                                           {"contentChanges", {cut}}})));
    EXPECT_NE(found.dump().find("plugin 'Mixer'"), std::string::npos) << found.dump(1);
}

class LangServerContent : public ::testing::Test {
protected:
    std::string text, uri;
    void SetUp() override {
        std::ifstream in(binaryDir + "/brumtolin.plg", std::ios::binary);
        std::ifstream archive(binaryDir + "/brumtolin.dat", std::ios::binary);
        if (!in || !archive) GTEST_SKIP() << "content not built";
        std::stringstream read;
        read << in.rdbuf();
        text = read.str();
        uri = "file://" + binaryDir + "/brumtolin.plg";
    }
    // The text with line inserted after the header of scene02.plg; its line number in *at.
    std::string Inserted(const std::string &line, int *at) {
        size_t header = text.find("scene02.plg {\n");
        *at = 0;
        for (size_t i = 0; i < header; i++) *at += text[i] == '\n';
        *at += 1;
        std::string changed = text;
        changed.insert(header + 14, line + "\n");
        return changed;
    }
    json Change(LangServer &server, const std::string &changed, int version) {
        return LastDiagnostics(server.Handle(Notice(
            "textDocument/didChange",
            {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", {{{"text", changed}}}}})));
    }
};

TEST_F(LangServerContent, DiagnosticsQuickFixesAndWhatOnlyABuildFinds) {
    LangServer server{LangServerOptions()};
    server.Handle(Request(1, "initialize", json::object()));
    json opened = LastDiagnostics(server.Handle(Notice(
        "textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "plg"}, {"version", 1}, {"text", text}}}})));
    EXPECT_EQ(opened, json::array());

    int line;
    json found = Change(server, Inserted("fx = mixer(in=pic,intt=3);", &line), 2);
    json warning;
    for (const json &d : found)
        if (d["message"] == "mixer has no parameter 'intt'; did you mean 'int'?") warning = d;
    ASSERT_FALSE(warning.is_null()) << found.dump(1);
    EXPECT_EQ(warning["severity"], 2);
    EXPECT_EQ(warning["range"], json::parse("{\"start\":{\"line\":" + std::to_string(line) + ",\"character\":18},\"end\":{\"line\":" +
                                            std::to_string(line) + ",\"character\":22}}"));
    json actions = server.Handle(Request(
        3, "textDocument/codeAction",
        {{"textDocument", {{"uri", uri}}}, {"range", warning["range"]}, {"context", {{"diagnostics", {warning}}}}}))[0]["result"];
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]["title"], "Use 'int'");
    EXPECT_EQ(actions[0]["edit"]["changes"][uri][0]["newText"], "int");
    // The fix as a client applies it: an edit of that range alone.
    json fixed = LastDiagnostics(server.Handle(Notice(
        "textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 3}}},
                                   {"contentChanges", {{{"range", warning["range"]}, {"text", "int"}}}}})));
    EXPECT_EQ(fixed.dump().find("intt"), std::string::npos) << fixed.dump(1);

    // A later output wins: its palette is looked up only when the scene is built.
    size_t end = text.find("}\n", text.find("scene02.plg {\n"));
    std::string changed = text;
    changed.insert(end, "output = screen(xres=640,yres=480,pal=nopal.pal);\n");
    found = Change(server, changed, 3);
    ASSERT_EQ(found.size(), 1u) << found.dump(1);
    EXPECT_EQ(found[0]["message"], "palette 'nopal.pal' not found");
    EXPECT_EQ(found[0]["severity"], 1);
    EXPECT_EQ(found[0]["range"]["start"]["character"], 38);

    // Mended, nothing is left.
    EXPECT_EQ(Change(server, text, 4), json::array());
}

// Each scene's build is kept by what the loader read for it: a problem goes as soon as its cause
// is gone, whatever the versions between (changes sent one after another, none waited for).
TEST_F(LangServerContent, AProblemGoesWithItsCause) {
    LangServer server{LangServerOptions()};
    server.Handle(Request(1, "initialize", json::object()));
    server.Handle(Notice("textDocument/didOpen",
                         {{"textDocument", {{"uri", uri}, {"languageId", "plg"}, {"version", 1}, {"text", text}}}}));
    size_t scene10 = text.find("scene10.plg {\n");
    ASSERT_NE(scene10, std::string::npos);
    size_t op = text.find("op=", scene10);
    size_t opEnd = text.find_first_of(",)", op);
    ASSERT_LT(opEnd, text.find("\n}\n", scene10));
    auto withOp = [&](const std::string &value) { return std::string(text).replace(op + 3, opEnd - op - 3, value); };
    std::string unclosed = text;
    unclosed.erase(unclosed.find("\n}\n", scene10) + 1, 2);
    const std::string steps[] = {withOp("how"), withOp("99"), unclosed, text, text};
    json found;
    int version = 2;
    for (const std::string &step : steps) found = Change(server, step, version++);
    EXPECT_EQ(found, json::array()) << found.dump(1);
}

// Where the editor's rebuild builds the scenes (the browser), its problems are shown with the
// document that holds the text it built, at their statements, and go when a build has none.
TEST_F(LangServerContent, AnOutsideBuildsProblemsJoinTheDocumentsOwn) {
    LangServerOptions options;
    options.buildCheck = false;
    LangServer server{options};
    server.Handle(Request(1, "initialize", json::object()));
    server.Handle(Notice("textDocument/didOpen",
                         {{"textDocument", {{"uri", uri}, {"languageId", "plg"}, {"version", 1}, {"text", text}}}}));
    int line;
    std::string changed = Inserted("fx = screen(xres=640,yres=480,pal=nopal.pal);", &line);
    BuildProblem problem;
    problem.section = "scene02.plg";
    problem.line = line + 1;
    problem.statement = "fx";
    problem.message = "palette 'nopal.pal' not found";
    // Built from another text than the document's: nothing to show yet.
    EXPECT_TRUE(server.SetBuilt(changed, {problem}).empty());
    Change(server, changed, 2);
    json found = LastDiagnostics(server.SetBuilt(changed, {problem}));
    ASSERT_EQ(found.size(), 1u) << found.dump(1);
    EXPECT_EQ(found[0]["message"], "palette 'nopal.pal' not found");
    EXPECT_EQ(found[0]["range"]["start"]["line"], line);
    EXPECT_EQ(found[0]["range"]["start"]["character"], 34);
    EXPECT_EQ(LastDiagnostics(server.SetBuilt(changed, {})), json::array());
}

TEST_F(LangServerContent, CompletionHoverAndOutlineAnswer) {
    LangServer server{LangServerOptions()};
    server.Handle(Notice("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}));
    int line;
    std::string changed = Inserted("fx = mixer(", &line);
    server.Handle(Notice("textDocument/didChange",
                         {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", {{{"text", changed}}}}}));
    json items = server.Handle(Request(2, "textDocument/completion",
                                       {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", 11}}}}))[0]["result"]["items"];
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[3]["label"], "op");
    EXPECT_EQ(items[3]["textEdit"]["newText"], "op=");
    EXPECT_NE(items[3]["documentation"]["value"].get<std::string>().find("the operation"), std::string::npos);

    json hover = server.Handle(Request(3, "textDocument/hover",
                                       {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", 6}}}}))[0]["result"];
    EXPECT_NE(hover["contents"]["value"].get<std::string>().find("**mixer** (stream)"), std::string::npos);

    json symbols = server.Handle(Request(4, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}}))[0]["result"];
    EXPECT_GE(symbols.size(), 11u);
}

TEST(LspStream, FramedMessagesAreReadAndBadFramesPassedOver) {
    struct Case {
        std::string bytes;
        std::vector<LspRead> reads;
        std::string lastBody;
    } cases[] = {
        {"Content-Length: 2\r\n\r\n{}", {LSP_MESSAGE, LSP_END}, "{}"},
        {"content-length:3\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n[1]Content-Length: 1\r\n\r\n7",
         {LSP_MESSAGE, LSP_MESSAGE, LSP_END}, "7"},
        {"Content-Type: x\r\n\r\nContent-Length: 2\r\n\r\nok", {LSP_BAD_HEADER, LSP_MESSAGE}, "ok"},
        {"Content-Length: abc\r\n\r\n", {LSP_BAD_HEADER, LSP_END}, ""},
        {"Content-Length: -5\r\n\r\n", {LSP_BAD_HEADER, LSP_END}, ""},
        {"Content-Length: 99999999999\r\n\r\nxyz", {LSP_TOO_LARGE, LSP_END}, ""},
        {"Content-Length: 10\r\n\r\nshort", {LSP_END}, ""},
        {"\r\n\r\nContent-Length: 1\n\n1", {LSP_MESSAGE, LSP_END}, "1"},
        {std::string(5000, 'x') + "\r\nContent-Length: 1\r\n\r\n2", {LSP_MESSAGE}, "2"},
    };
    for (const Case &c : cases) {
        FILE *in = fmemopen((void *)c.bytes.data(), c.bytes.size(), "r");
        ASSERT_NE(in, nullptr);
        std::string body;
        for (size_t i = 0; i < c.reads.size(); i++) EXPECT_EQ(lsp_ReadMessage(in, &body), c.reads[i]) << c.bytes.substr(0, 60) << " #" << i;
        if (!c.lastBody.empty()) {
            EXPECT_EQ(body, c.lastBody);
        }
        fclose(in);
    }
}

TEST(LspStream, ServeAnswersUntilExit) {
    std::string input;
    for (const char *m : {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{}}",
                          "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"shutdown\"}", "{\"jsonrpc\":\"2.0\",\"method\":\"exit\"}",
                          "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"shutdown\"}"})
        input += "Content-Length: " + std::to_string(strlen(m)) + "\r\n\r\n" + m;
    FILE *in = fmemopen((void *)input.data(), input.size(), "r");
    char *written = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&written, &size);
    EXPECT_EQ(lsp_Serve(in, out, stderr, LangServerOptions()), 0);
    fclose(in);
    fclose(out);
    std::string output(written, size);
    free(written);
    EXPECT_NE(output.find("\"capabilities\""), std::string::npos);
    EXPECT_NE(output.find("\"id\":2"), std::string::npos);
    EXPECT_EQ(output.find("\"id\":3"), std::string::npos);  // nothing is read after exit
    EXPECT_EQ(output.compare(0, 16, "Content-Length: "), 0);
}

}  // namespace
