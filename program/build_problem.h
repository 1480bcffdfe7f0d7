// A problem of a scene's build or of its frames, in one form for every tool that prints or
// shows it (live's panels and messages, live --check, the language service, the browser's
// editor): where it is, how bad, and the program's own words.
#pragma once
#include <string>

struct ScriptError;

// One problem, in one form for every caller.
struct BuildProblem {
    std::string file;       // the script as messages name it ("brumtolin.plg"), "" for none
    std::string section;    // the scene's section
    int line = 0;           // the statement's first line, 1 for the first; 0 unknown
    int column = 0;         // bytes from that line's start to what it is about (0-based; past the
                            // line's end it lies on the statement's next lines)
    int length = 0;         // its bytes; 0 for the rest of the line
    std::string statement;  // the statement's label, "" when none
    bool error = true;      // else a warning
    bool scriptError = true;  // an error in the program's own words ("-> Error: ... !"); else a tool's
    std::string message;    // the program's message ("palette 'x.pal' not found")
};

// As tools print it: "brumtolin.plg:114: scene10.plg: -> Error: <message> ! (statement 'fx')"
// for a script error, "brumtolin.plg:114: scene10.plg: <message>" for a warning or a tool's
// refusal; a file that cannot be read as the program says it ("Can't load ...").
std::string bld_Describe(const BuildProblem &problem);
// A script error of section's scene as a problem.
BuildProblem bld_Problem(const char *section, const ScriptError &error);
// The head of it: "brumtolin.plg:114: scene10.plg: " (no line when line is 0).
std::string bld_Where(const char *section, int line);
// The script as messages name it: lst_Script without a leading "./".
std::string bld_ScriptName(void);
