// The language service spoken as the editors' protocol (the Language Server Protocol: JSON-RPC
// 2.0 messages): a message in, the messages to send back out. The transport is the caller's:
// `live --lsp` frames them on standard input and output, the browser's editor calls Handle
// directly. Every document is one scene script; its uri's folder, when it is a file, is where
// the archive for its file names and its build check is looked for.
//
// Malformed input never ends the service: text that is no JSON is answered with a parse error,
// a request with missing or wrong parameters with an invalid-params error, an unknown method
// with method-not-found; an unknown notification is ignored.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lang/assist.h"
#include "lang/build_check.h"
#include "lang/script_map.h"

struct LangServerOptions {
    // Build every scene for real on each change (lang/build_check.h) when the archive is at
    // hand; off where something else builds them (the browser's editor).
    bool buildCheck = true;
    // The address of the manual's page of the types, for hovers' links; "" for none.
    std::string manualTypes;
    // The archive to use for every document, instead of the one beside it ("" for that).
    std::string archive;
    // The archive is the running program's, already open (the browser's page): its names are
    // read from it once it is open, and it is never opened again here.
    bool openArchive = false;
};

class LangServer {
public:
    explicit LangServer(const LangServerOptions &options);
    ~LangServer();

    // One message, as its JSON text; returns the messages to send, each as JSON text.
    std::vector<std::string> Handle(const std::string &message);
    std::vector<nlohmann::json> Handle(const nlohmann::json &message);

    bool ShutDown() const { return shutDown_; }  // shutdown asked: only exit is still answered
    bool Exited() const { return exited_; }      // exit received: the transport ends
    // 0 after a shutdown, 1 when exit came without one (as the protocol asks).
    int ExitCode() const { return shutDown_ ? 0 : 1; }

    // Where something else builds the scenes (the browser's editor, buildCheck off): the text it
    // built them from and its problems. Each open document that holds exactly that text gets
    // its diagnostics again with them; returns those messages to send.
    std::vector<nlohmann::json> SetBuilt(const std::string &text, const std::vector<BuildProblem> &problems);

private:
    struct Document {
        std::string path;  // the file the uri names, "" when none
        nlohmann::json version = 0;  // as the client gave it, sent back with the diagnostics
        std::string text;  // as the client has it
        LangScript script;
        bool tooLarge = false;  // larger than the program reads: left unmapped
        std::vector<LangIssue> issues;
    };
    nlohmann::json Dispatch(const std::string &method, const nlohmann::json &params, std::vector<nlohmann::json> *out);
    void Publish(const std::string &uri, Document &document, std::vector<nlohmann::json> *out);
    Document &Find(const nlohmann::json &params);
    void SetText(Document &document, const std::string &text);
    void UseArchive(const Document &document);

    LangServerOptions options_;
    std::map<std::string, Document> documents_;
    LangBuildCheck buildCheck_;
    std::string builtText_;                 // SetBuilt's
    std::vector<BuildProblem> builtProblems_;
    LangArchive archive_;
    std::string archivePath_;  // the archive open, "" when none
    bool archiveOpen_ = false;
    bool shutDown_ = false, exited_ = false;
};
