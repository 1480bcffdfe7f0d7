#include "program/build_problem.h"

#include "graph/entry.h"
#include "graph/failure.h"

std::string bld_ScriptName(void) {
    std::string script = lst_Script();
    if (script.compare(0, 2, "./") == 0) script.erase(0, 2);
    return script;
}

BuildProblem bld_Problem(const char *section, const ScriptError &error) {
    BuildProblem problem;
    problem.file = bld_ScriptName();
    problem.section = section;
    problem.line = error.line;
    problem.statement = error.label;
    problem.message = error.message;
    return problem;
}

std::string bld_Where(const char *section, int line) {
    std::string where = bld_ScriptName();
    if (line > 0) where += ":" + std::to_string(line);
    return where + ": " + section + ": ";
}

std::string bld_Describe(const BuildProblem &problem) {
    // A file that went away or changed kind while it was read says so in the program's words.
    if (problem.message.compare(0, 11, "Can't load ") == 0) return problem.message;
    std::string text = bld_Where(problem.section.c_str(), problem.line);
    if (!problem.error || !problem.scriptError) return text + problem.message;
    text += "-> Error: " + problem.message + " !";
    if (!problem.statement.empty()) text += " (statement '" + problem.statement + "')";
    return text;
}
