// Test fixtures for scene scripts: a script file in a temporary folder, the list of a section
// with its root set, a value plug-in that logs its requests, and a child process in which a
// script error may end the program.
#pragma once
#include <functional>
#include <string>

#include "graph/entry.h"
#include "graph/factory.h"
#include "graph/plugin.h"
#include "support/fixtures.h"

// Writes the script, points the loader at it, and frees the lists it loaded when it goes.
class ScriptFile {
public:
    explicit ScriptFile(const std::string &text);
    ~ScriptFile();
    // lst_Load of the section into a new list, root set.
    PlugInEntry *Load(const char *section);
    const std::string &path() const { return path_; }

private:
    TempDir dir_;
    std::string path_;
    PlugInEntry *lists_[16] = {};
    int listCount_ = 0;
};

// "label binding type params" for each statement, in reading order, one per line.
std::string sc_Describe(PlugInEntry *list);
// The statement labelled label (first match from the head), or nullptr.
PlugInEntry *sc_Find(PlugInEntry *list, const char *label);

// A value that appends its name to a shared log on every request and returns the next of its
// values (the last one again when they run out).
class LoggingValue : public Value {
public:
    LoggingValue(const char *name, std::string *log, std::vector<float> values);
    float GetValue() override;
    int requests = 0;

private:
    std::string name_;
    std::string *log_;
    std::vector<float> values_;
};

// Installs plugin as the shared instance of a "constant" statement labelled label, so that
// plg_Get of the label (an identifier, an input) returns it.
void sc_Share(PlugInEntry *list, const char *label, PlugIn *plugin);

// lst_Input outside a factory build: a Calculator registers itself as the statement's instance,
// which the factory would replace when the constructor returns; this puts the instance back, so
// that the Calculator is owned by the inputs chain alone.
PlugIn *sc_Input(PlugInEntry *entry, const char *name);

struct ChildResult {
    int code;          // exit code; -1 when the child did not exit normally
    std::string out;   // its standard output
};
// Runs body in a child process whose exits end it at once; returns its code and output. A body
// that returns gives code 99.
ChildResult sc_InChild(const std::function<void()> &body);
