// Script and plug-in errors, and the trap that makes them recoverable.
//
// The program ends on a script error: lst_Fatal and plg_Fail (graph/plugin.h) both end through
// err_Fail, which runs the end hook the program set (it closes the music and the display),
// prints "-> Error: <message> !" and ends with code 1; a script file that cannot be opened (or
// is no regular file of a bounded size) shows "Can't load brumtolin.plg!" with the reason and
// ends as a start-up failure (code 2).
//
// A tool that must go on after one (the live editor, a fuzz target) opens a ScriptTrap around
// the work: while one is open, each of these errors throws ScriptError instead, closing nothing
// and printing nothing. The loader and the factory are safe to unwind: a section read that
// fails takes back the statements it added, a statement build that fails leaves the statement
// as it was, so the caller frees what it loaded with lst_Free and nothing leaks. Tests that
// check the program's own end use the exit hook of the process layer instead.
#pragma once
#include <exception>
#include <string>
#include <vector>

#include "graph/statement.h"

enum { ERR_MESSAGE_SIZE = 512, ERR_LABEL_SIZE = 256 };

struct ScriptError : std::exception {
    char message[ERR_MESSAGE_SIZE];  // as the program prints it between "-> Error: " and " !"
    char label[ERR_LABEL_SIZE];      // statement being built or asked, "" when unknown
    int line;                        // where that statement begins in the script; 0 unknown
    const char *what() const noexcept override { return message; }
};

// Opened on the stack around work whose script errors must be caught; traps nest.
class ScriptTrap {
public:
    ScriptTrap();
    ~ScriptTrap();
    ScriptTrap(const ScriptTrap &) = delete;
    ScriptTrap &operator=(const ScriptTrap &) = delete;
};

// What the program closes before a script error ends it; nullptr for nothing.
void err_SetEndHook(void (*hook)(void));

// The one way a script error ends: with a trap open, throws the ScriptError for message, naming
// where's statement or, when where is nullptr, the innermost statement being built (none when no
// build is under way); without one, runs the end hook, prints lead, "-> Error: ", the message
// and " !" on standard output and ends with code 1.
[[noreturn]] void err_Fail(const PlugInEntry *where, const char *lead, const char *message);

// The script error of a statement's reading or building, formatted as printf does; where is the
// statement it concerns (nullptr: the one being built). Ends through err_Fail with no lead.
[[noreturn]] void lst_Fatal(PlugInEntry *where, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The script file at path cannot be read (why says so): with a trap open, throws the ScriptError
// "Can't load brumtolin.plg! <path> <why>."; without one, shows that in a message box and ends
// as a start-up failure.
[[noreturn]] void err_CannotLoad(const char *path, const char *why);

// The factory names the statement whose plug-in it starts to build, and names the one before
// again when that build ends (nullptr: none), so that an error raised inside the build names it.
// Returns the statement named until now. Per thread, as builds are.
const PlugInEntry *err_SetBuilding(const PlugInEntry *statement);

// Warnings: what a scene maker most likely did not mean but the program goes on with (a name no
// type reads, a value past its ceiling). The tools show them through the hook, with the
// statement they concern (nullptr when none); the program has no hook and says nothing.
void err_SetWarningHook(void (*hook)(const PlugInEntry *where, const char *message));
void err_Warn(const PlugInEntry *where, const char *format, ...) __attribute__((format(printf, 2, 3)));

// A warning as a build heard it: the statement's first line (0 none), its label, the message.
struct HeardWarning {
    int line;
    std::string label;
    std::string message;
};
// Opened on the stack around a build: while one is open, the calling thread's warnings are
// added to its list instead of going to the hook (the innermost one takes them).
class WarningCatch {
public:
    explicit WarningCatch(std::vector<HeardWarning> *into);
    ~WarningCatch();
    WarningCatch(const WarningCatch &) = delete;
    WarningCatch &operator=(const WarningCatch &) = delete;

private:
    std::vector<HeardWarning> *before;
};

// Whether a trap is open.
bool err_Trapped(void);
