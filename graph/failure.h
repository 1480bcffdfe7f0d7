// Script and plug-in errors, and the trap that makes them recoverable.
//
// The program ends on a script error: lst_Fatal and plg_Fail run the end hook the program set
// (it closes the music and the display), print "-> Error: <message> !" and end with code 1;
// a script file that cannot be opened (or is no regular file of a bounded size) shows "Can't
// load brumtolin.plg!" with the reason and ends as a start-up failure (code 2).
//
// A tool that must go on after one (the live editor, a fuzz target) opens a ScriptTrap around
// the work: while one is open, each of these errors throws ScriptError instead, closing nothing
// and printing nothing. The loader and the factory are safe to unwind: a section read that
// fails takes back the statements it added, a statement build that fails leaves the statement
// as it was, so the caller frees what it loaded with lst_Free and nothing leaks. Tests that
// check the program's own end use the exit hook of the process layer instead.
#pragma once
#include <exception>

#include "graph/entry.h"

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

// The end of the program on a script error: runs the end hook, prints lead, "-> Error: ",
// the message and " !" on standard output and ends with code 1. Callers throw instead while a
// trap is open.
[[noreturn]] void err_End(const char *lead, const char *message);

// Warnings: what a scene maker most likely did not mean but the program goes on with (a name no
// type reads, a value past its ceiling). The tools show them through the hook, with the
// statement they concern (nullptr when none); the program has no hook and says nothing.
void err_SetWarningHook(void (*hook)(const PlugInEntry *where, const char *message));
void err_Warn(const PlugInEntry *where, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Whether a trap is open.
bool err_Trapped(void);

// Throws the ScriptError for message, naming where's statement, or when where is nullptr the
// innermost statement being built (none when no build is under way). Only with a trap open.
[[noreturn]] void err_Throw(const char *message, const PlugInEntry *where);
