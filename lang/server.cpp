#include "lang/server.h"

#include <algorithm>

#include "base/archive.h"
#include "base/number.h"
#include "lang/diagnose.h"
#include "lang/words.h"
#include "platform/regular_file.h"

using nlohmann::json;

namespace {

// JSON-RPC's error codes.
enum {
    RPC_PARSE_ERROR = -32700,
    RPC_INVALID_REQUEST = -32600,
    RPC_METHOD_NOT_FOUND = -32601,
    RPC_INVALID_PARAMS = -32602,
};

// The protocol's kinds of completion items, symbols and highlights.
enum {
    ITEM_FUNCTION = 3, ITEM_FIELD = 5, ITEM_VARIABLE = 6, ITEM_CLASS = 7, ITEM_MODULE = 9, ITEM_PROPERTY = 10,
    ITEM_FILE = 17, ITEM_REFERENCE = 18, ITEM_ENUM_MEMBER = 20,
};
enum { SYMBOL_MODULE = 2, SYMBOL_NAMESPACE = 3, SYMBOL_CLASS = 5, SYMBOL_VARIABLE = 13, SYMBOL_NULL = 21 };
enum { HIGHLIGHT_READ = 2, HIGHLIGHT_WRITE = 3 };

struct RpcError {
    int code;
    std::string message;
};

int ItemKind(LangItemKind kind) {
    switch (kind) {
    case LANG_ITEM_TYPE: return ITEM_CLASS;
    case LANG_ITEM_PARAMETER: return ITEM_PROPERTY;
    case LANG_ITEM_STREAM_LABEL: return ITEM_REFERENCE;
    case LANG_ITEM_VALUE_LABEL: return ITEM_VARIABLE;
    case LANG_ITEM_FILE: return ITEM_FILE;
    case LANG_ITEM_CHOICE: return ITEM_ENUM_MEMBER;
    case LANG_ITEM_SECTION: return ITEM_MODULE;
    case LANG_ITEM_FUNCTION: return ITEM_FUNCTION;
    }
    return ITEM_FIELD;
}

int SymbolKind(LangSymbol::Kind kind) {
    switch (kind) {
    case LangSymbol::SECTION: return SYMBOL_NAMESPACE;
    case LangSymbol::STREAM: return SYMBOL_CLASS;
    case LangSymbol::VALUE: return SYMBOL_VARIABLE;
    case LangSymbol::INCLUDE: return SYMBOL_MODULE;
    case LangSymbol::OTHER: break;
    }
    return SYMBOL_NULL;
}

json Position(const LangScript &script, int32_t offset) {
    int32_t line, column;
    script.Position(offset, &line, &column);
    return {{"line", line}, {"character", column}};
}

json Range(const LangScript &script, LangSpan span) {
    return {{"start", Position(script, span.start)}, {"end", Position(script, span.End())}};
}

// A position's numbers may be any JSON number (1e300, -0.5): read as doubles and made whole
// by the one safe conversion.
int32_t Line(const json &position) { return num_Trunc(position.at("line").get<double>()); }
int32_t Column(const json &position) { return num_Trunc(position.at("character").get<double>()); }

int32_t Offset(const LangScript &script, const json &position) {
    return script.Offset(Line(position), Column(position));
}

json Diagnostic(const LangScript &script, const LangIssue &issue) {
    json d = {{"range", Range(script, issue.span)},
              {"severity", issue.error ? 1 : 2},
              {"source", "brumtolin"},
              {"message", issue.message}};
    if (!issue.replacement.empty()) d["data"] = {{"replace", issue.replacement}};
    return d;
}

// The file a "file:" uri names, its %XX escapes decoded; "" for any other uri.
std::string UriPath(const std::string &uri) {
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return "";
    std::string path;
    for (size_t i = scheme.size(); i < uri.size(); i++) {
        if (uri[i] == '%' && i + 2 < uri.size() && isxdigit((unsigned char)uri[i + 1]) && isxdigit((unsigned char)uri[i + 2])) {
            path += (char)std::stoi(uri.substr(i + 1, 2), nullptr, 16);
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path;
}

json SymbolJson(const LangScript &script, const LangSymbol &symbol) {
    json s = {{"name", symbol.name.empty() ? "?" : symbol.name},
              {"detail", symbol.detail},
              {"kind", SymbolKind(symbol.kind)},
              {"range", Range(script, symbol.whole)},
              {"selectionRange", Range(script, symbol.select)}};
    if (!symbol.children.empty()) {
        json children = json::array();
        for (const LangSymbol &child : symbol.children) children.push_back(SymbolJson(script, child));
        s["children"] = children;
    }
    return s;
}

// A message made safe to send: bytes that are no UTF-8 (a script may hold any) become '?', as
// JSON text must be UTF-8.
std::string Dump(const json &message) { return message.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

LangServer::LangServer(const LangServerOptions &options) : options_(options) {}

LangServer::~LangServer() = default;

std::vector<std::string> LangServer::Handle(const std::string &text) {
    std::vector<std::string> out;
    json message = json::parse(text, nullptr, false);
    if (message.is_discarded()) {
        out.push_back(Dump({{"jsonrpc", "2.0"}, {"id", nullptr},
                            {"error", {{"code", RPC_PARSE_ERROR}, {"message", "the message is no JSON"}}}}));
        return out;
    }
    for (const json &reply : Handle(message)) out.push_back(Dump(reply));
    return out;
}

std::vector<json> LangServer::Handle(const json &message) {
    std::vector<json> out;
    if (message.is_array()) {
        for (const json &one : message) {
            std::vector<json> replies = Handle(one);
            out.insert(out.end(), replies.begin(), replies.end());
        }
        return out;
    }
    json id = message.is_object() && message.contains("id") ? message["id"] : json();
    bool request = message.is_object() && message.contains("id");
    auto fail = [&](int code, const std::string &why) {
        if (request || code == RPC_INVALID_REQUEST)
            out.push_back({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", why}}}});
    };
    if (!message.is_object() || !message.contains("method")) {
        // An answer to a request of ours (we send none) is passed over; anything else is no message.
        if (!message.is_object() || !(message.contains("result") || message.contains("error")))
            fail(RPC_INVALID_REQUEST, "not a JSON-RPC message");
        return out;
    }
    if (!message["method"].is_string()) {
        fail(RPC_INVALID_REQUEST, "the method is no string");
        return out;
    }
    std::string method = message["method"].get<std::string>();
    if (shutDown_ && method != "exit") {
        fail(RPC_INVALID_REQUEST, "the server is shut down");
        return out;
    }
    try {
        static const json none = json::object();
        json result = Dispatch(method, message.contains("params") ? message["params"] : none, &out);
        if (request) out.push_back({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
    } catch (const RpcError &error) {
        fail(error.code, error.message);
    } catch (const json::exception &error) {
        fail(RPC_INVALID_PARAMS, std::string("the parameters are not as ") + method + " needs: " + error.what());
    }
    return out;
}

LangServer::Document &LangServer::Find(const json &params) {
    std::string uri = params.at("textDocument").at("uri").get<std::string>();
    auto found = documents_.find(uri);
    if (found == documents_.end()) throw RpcError{RPC_INVALID_PARAMS, "no open document " + uri};
    return found->second;
}

void LangServer::UseArchive(const Document &document) {
    if (options_.openArchive) {
        for (int i = (int)archive_.names.size(); i < dat_Count(); i++) archive_.names.push_back(dat_Name(i));
        archiveOpen_ = !archive_.names.empty();
        return;
    }
    std::string path = options_.archive;
    if (path.empty() && !document.path.empty()) {
        size_t slash = document.path.rfind('/');
        path = (slash == std::string::npos ? std::string(".") : document.path.substr(0, slash)) + "/brumtolin.dat";
    }
    if (path.empty() || path == archivePath_) return;
    archivePath_ = path;
    archiveOpen_ = dat_Init(path.c_str()) != 0;
    archive_.names.clear();
    for (int i = 0; archiveOpen_ && i < dat_Count(); i++) archive_.names.push_back(dat_Name(i));
    buildCheck_.Forget();
}

void LangServer::SetText(Document &document, const std::string &text) {
    document.text = text;
    document.tooLarge = (int64_t)text.size() > FILE_MAX_SCRIPT;
    if (document.tooLarge)
        document.script.Map("", 0);
    else
        document.script.Map(text.data(), text.size());
}

void LangServer::Publish(const std::string &uri, Document &document, std::vector<json> *out) {
    auto send = [&]() {
        json diagnostics = json::array();
        for (const LangIssue &issue : document.issues) diagnostics.push_back(Diagnostic(document.script, issue));
        out->push_back({{"jsonrpc", "2.0"},
                        {"method", "textDocument/publishDiagnostics"},
                        {"params", {{"uri", uri}, {"version", document.version}, {"diagnostics", diagnostics}}}});
    };
    // What the map finds goes out at once; what building the changed scenes adds follows.
    if (document.tooLarge) {
        // Nothing of it is mapped: the program would not read a single line.
        document.issues = {{LangSpan{0, 0}, true,
                            lang_Words("the script is larger than %lld MiB, which the demo does not read",
                                       (long long)(FILE_MAX_SCRIPT >> 20)),
                            ""}};
        send();
        return;
    }
    document.issues = lang_Check(document.script);
    send();
    if (document.script.Exhausted()) return;
    std::vector<LangIssue> fromBuild;
    if (options_.buildCheck && archiveOpen_) {
        fromBuild = buildCheck_.Run(document.script);
    } else if (!options_.buildCheck && builtText_ == document.text) {
        for (const BuildProblem &problem : builtProblems_) {
            int section = document.script.FindSection(problem.section.data(), problem.section.size());
            if (section >= 0) fromBuild.push_back(lang_PlaceProblem(document.script, section, problem));
        }
    }
    size_t found = document.issues.size();
    for (const LangIssue &built : fromBuild) {
        // What the map found already is said once, with its own span.
        int32_t line, unused, otherLine;
        document.script.Position(built.span.start, &line, &unused);
        bool known = false;
        for (size_t i = 0; i < found && !known; i++) {
            document.script.Position(document.issues[i].span.start, &otherLine, &unused);
            known = document.issues[i].message == built.message && otherLine == line;
        }
        if (!known) document.issues.push_back(built);
    }
    if (document.issues.size() > found) send();
}

std::vector<json> LangServer::SetBuilt(const std::string &text, const std::vector<BuildProblem> &problems) {
    builtText_ = text;
    builtProblems_ = problems;
    std::vector<json> out;
    for (auto &[uri, document] : documents_)
        if (document.text == text) Publish(uri, document, &out);
    return out;
}

json LangServer::Dispatch(const std::string &method, const json &params, std::vector<json> *out) {
    LangHelp help;
    help.archive = archiveOpen_ ? &archive_ : nullptr;
    help.manualTypes = options_.manualTypes;
    if (method == "initialize") {
        return {{"capabilities",
                 {{"textDocumentSync", {{"openClose", true}, {"change", 1}}},
                  {"completionProvider", {{"triggerCharacters", {"(", ",", "=", "<", "["}}}},
                  {"hoverProvider", true},
                  {"definitionProvider", true},
                  {"documentSymbolProvider", true},
                  {"documentHighlightProvider", true},
                  {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}}}},
                {"serverInfo", {{"name", "brumtolin-live"}, {"version", BRUM_VERSION}}}};
    }
    if (method == "shutdown") {
        shutDown_ = true;
        return nullptr;
    }
    if (method == "exit") {
        exited_ = true;
        return nullptr;
    }
    if (method == "textDocument/didOpen") {
        const json &item = params.at("textDocument");
        std::string uri = item.at("uri").get<std::string>();
        Document &document = documents_[uri];
        document.path = UriPath(uri);
        document.version = item.value("version", json(0));
        SetText(document, item.at("text").get<std::string>());
        UseArchive(document);
        Publish(uri, document, out);
        return nullptr;
    }
    if (method == "textDocument/didChange") {
        Document &document = Find(params);
        std::string text = document.text;
        for (const json &change : params.at("contentChanges")) {
            if (!change.contains("range")) {
                text = change.at("text").get<std::string>();
                continue;
            }
            // A client that sends ranges anyway: each applies to the text as the one before left it.
            const json &start = change.at("range").at("start"), &end = change.at("range").at("end");
            int32_t from = lang_TextOffset(text, Line(start), Column(start));
            int32_t to = std::max(from, lang_TextOffset(text, Line(end), Column(end)));
            text.replace((size_t)from, (size_t)(to - from), change.at("text").get<std::string>());
        }
        document.version = params.at("textDocument").value("version", document.version);
        SetText(document, text);
        UseArchive(document);
        Publish(params.at("textDocument").at("uri").get<std::string>(), document, out);
        return nullptr;
    }
    if (method == "textDocument/didClose") {
        std::string uri = params.at("textDocument").at("uri").get<std::string>();
        documents_.erase(uri);
        out->push_back({{"jsonrpc", "2.0"},
                        {"method", "textDocument/publishDiagnostics"},
                        {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
        return nullptr;
    }
    if (method == "textDocument/completion") {
        UseArchive(Find(params));
        help.archive = archiveOpen_ ? &archive_ : nullptr;
        const LangScript &script = Find(params).script;
        LangCompletions found = lang_Complete(script, Offset(script, params.at("position")), help);
        json items = json::array();
        json range = Range(script, found.replace);
        for (size_t i = 0; i < found.items.size(); i++) {
            const LangCompletion &c = found.items[i];
            char order[24];
            snprintf(order, sizeof order, "%05zu", i);
            json item = {{"label", c.label},
                         {"kind", ItemKind(c.kind)},
                         {"detail", c.detail},
                         {"sortText", order},
                         {"filterText", c.insert},
                         {"insertText", c.insert},
                         {"textEdit", {{"range", range}, {"newText", c.insert}}}};
            if (!c.documentation.empty()) item["documentation"] = {{"kind", "markdown"}, {"value", c.documentation}};
            items.push_back(item);
        }
        return {{"isIncomplete", false}, {"items", items}};
    }
    if (method == "textDocument/hover") {
        const LangScript &script = Find(params).script;
        LangHover hover = lang_Hover(script, Offset(script, params.at("position")), help);
        if (!hover.found) return nullptr;
        return {{"contents", {{"kind", "markdown"}, {"value", hover.markdown}}}, {"range", Range(script, hover.span)}};
    }
    if (method == "textDocument/definition") {
        const LangScript &script = Find(params).script;
        LangTarget target = lang_Definition(script, Offset(script, params.at("position")));
        if (!target.found) return nullptr;
        return {{"uri", params.at("textDocument").at("uri")}, {"range", Range(script, target.span)}};
    }
    if (method == "textDocument/documentHighlight") {
        const LangScript &script = Find(params).script;
        json highlights = json::array();
        for (const LangHighlight &h : lang_Highlights(script, Offset(script, params.at("position"))))
            highlights.push_back({{"range", Range(script, h.span)}, {"kind", h.write ? HIGHLIGHT_WRITE : HIGHLIGHT_READ}});
        return highlights;
    }
    if (method == "textDocument/documentSymbol") {
        const LangScript &script = Find(params).script;
        json symbols = json::array();
        for (const LangSymbol &symbol : lang_Symbols(script)) symbols.push_back(SymbolJson(script, symbol));
        return symbols;
    }
    if (method == "textDocument/codeAction") {
        Document &document = Find(params);
        const LangScript &script = document.script;
        int32_t from = Offset(script, params.at("range").at("start"));
        int32_t to = Offset(script, params.at("range").at("end"));
        json actions = json::array();
        for (const LangIssue &issue : document.issues) {
            if (issue.replacement.empty() || issue.span.End() < from || issue.span.start > to) continue;
            json edit = {{"range", Range(script, issue.span)}, {"newText", issue.replacement}};
            actions.push_back({{"title", "Use '" + issue.replacement + "'"},
                               {"kind", "quickfix"},
                               {"isPreferred", true},
                               {"diagnostics", json::array({Diagnostic(script, issue)})},
                               {"edit", {{"changes", {{params.at("textDocument").at("uri").get<std::string>(), json::array({edit})}}}}}});
        }
        return actions;
    }
    if (method.compare(0, 2, "$/") == 0 || method == "initialized" || method.compare(0, 10, "workspace/") == 0 ||
        method == "textDocument/didSave" || method == "textDocument/willSave") {
        return nullptr;  // notifications the service has nothing to do for
    }
    throw RpcError{RPC_METHOD_NOT_FOUND, "unknown method " + method};
}
