/*
 * Lets tests load script sections, inspect or alter their statements, and survive a script error
 * that exits. A ScriptFile must outlive the lists it loads, since its destructor frees them.
 * Plug-ins are placed in a loaded list, and code expected to exit runs in a forked child whose
 * output returns through a pipe.
 */
#include "support/script_fixture.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "graph/inputs.h"
#include "platform/process.h"

// dir_ is declared before path_, so the folder exists when the path is formed.
ScriptFile::ScriptFile(const std::string &text) : path_(dir_ / "scene.plg") {
    fx_WriteFile(path_, fx_Text(text));
    lst_SetScript(path_.c_str());
}

ScriptFile::~ScriptFile() {
    for (int i = 0; i < listCount_; i++) lst_Free(lists_[i]);
    lst_SetScript(nullptr);
}

PlugInEntry *ScriptFile::Load(const char *section) {
    PlugInEntry *list = lst_Load(section, nullptr);
    lst_SetRoot(list, list);
    if (list && listCount_ < 16) lists_[listCount_++] = list;
    return list;
}

std::string sc_Describe(PlugInEntry *list) {
    std::vector<PlugInEntry *> order;
    // The list's head is the statement read last, so inserting at the front restores reading
    // order.
    for (PlugInEntry *e = list; e; e = e->next) order.insert(order.begin(), e);
    std::string out;
    for (PlugInEntry *e : order) {
        out += std::string(e->label) + " " + std::to_string(e->binding) + " " + e->type + " [" +
               e->params + "]\n";
    }
    return out;
}

PlugInEntry *sc_Find(PlugInEntry *list, const char *label) {
    for (PlugInEntry *e = list; e; e = e->next) {
        if (strcmp(e->label, label) == 0) return e;
    }
    return nullptr;
}

LoggingValue::LoggingValue(const char *name, std::string *log, std::vector<float> values)
    : Value(nullptr, nullptr), name_(name), log_(log), values_(std::move(values)) {}

float LoggingValue::GetValue() {
    if (log_) *log_ += name_;
    // Values {1, 2} give 1, 2, 2; an empty list gives 0, and the wrapped index is then not used.
    size_t i = (size_t)requests < values_.size() ? (size_t)requests : values_.size() - 1;
    requests++;
    return values_.empty() ? 0.0f : values_[i];
}

void sc_Share(PlugInEntry *list, const char *label, PlugIn *plugin) {
    PlugInEntry *e = sc_Find(list, label);
    ASSERT_NE(e, nullptr) << label;
    delete[] e->type;
    e->type = new char[9];
    strcpy(e->type, "constant");
    e->binding = 2;
    // The entry owns its instance chain, so the plug-in is freed with the list.
    plugin->next = e->instance;
    e->instance = plugin;
}

PlugIn *sc_Input(PlugInEntry *entry, const char *name) {
    PlugIn *instance = entry->instance;
    PlugIn *input = lst_Input(entry, name);
    entry->instance = instance;
    return input;
}

static void ExitNow(int code) {
    // _exit skips stdio's own flushing, so buffered output would be lost without this.
    fflush(stdout);
    _exit(code);
}

ChildResult sc_InChild(const std::function<void()> &body) {
    int fds[2];
    if (pipe(fds) != 0) return {-1, "pipe failed"};
    // Unflushed text would be copied by fork and come out of the child as well.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        close(fds[1]);
        sys_SetExitHook(ExitNow);
        body();
        ExitNow(99);
    }
    // While the parent holds a write end, read would never report the end. Reading comes before
    // waitpid because a child filling the pipe would otherwise block forever.
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, (size_t)n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}
