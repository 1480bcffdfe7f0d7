#include "lang/build_check.h"

#include <cstring>

namespace {

// The part of a statement a message is about: the first name it quotes, where the statement
// writes it, else the statement's first line.
LangSpan SpanFor(const LangScript &script, const LangStatement &statement, const std::string &message) {
    size_t open = message.find('\'');
    size_t close = open == std::string::npos ? open : message.find('\'', open + 1);
    if (close != std::string::npos) {
        std::string quoted = message.substr(open + 1, close - open - 1);
        for (const LangRef &ref : statement.refs)
            if (ref.name == quoted) return ref.span;
        for (const LangParam &param : statement.parameters) {
            if (param.nameText == quoted) return param.name;
            if (param.valueText == quoted) return param.value;
        }
        if (statement.typeText == quoted) return statement.type;
        if (statement.labelText == quoted && statement.label.length > 0) return statement.label;
    }
    int32_t end = script.LineEnd(statement.line);
    return {statement.whole.start, end - statement.whole.start};
}

// The place in section's reading order of the statement that begins on line (1 for the
// first); -1 when none does.
int ItemAt(const LangScript &script, const std::vector<int> &order, int line) {
    for (size_t i = 0; i < order.size() && line > 0; i++)
        if (script.statements[order[i]].line + 1 == line) return (int)i;
    return -1;
}

LangIssue Issue(const LangScript &script, int section, const std::vector<int> &order, int item, bool error,
                const std::string &message) {
    LangIssue issue;
    issue.error = error;
    issue.message = message;
    issue.span = item >= 0 ? SpanFor(script, script.statements[order[item]], message) : script.sections[section].nameSpan;
    return issue;
}

}  // namespace

LangIssue lang_PlaceProblem(const LangScript &script, int section, const BuildProblem &problem) {
    std::vector<int> order;
    script.Expand(section, &order);
    return Issue(script, section, order, ItemAt(script, order, problem.line), problem.error, problem.message);
}

void LangBuildCheck::Forget() {
    for (Scene &scene : scenes_) scene = Scene();
}

std::vector<LangIssue> LangBuildCheck::Run(const LangScript &script) {
    int sections[SEQ_SCENES];
    BuildRequest request;
    request.text = &script.text;
    request.scenes = 0;
    for (int row = 0; row < SEQ_SCENES; row++) {
        const SceneRow &scene = seq_SceneTable[row];
        sections[row] = script.FindSection(scene.section, strlen(scene.section));
        if (sections[row] < 0) continue;  // the map's check names a missing scene
        request.scenes |= 1u << row;
        if (scenes_[row].built) request.sources[row] = &scenes_[row].source;
    }
    BuildResult result;
    bld_Scenes(request, &result);

    std::vector<LangIssue> issues;
    std::vector<int> order;
    for (int row = 0; row < SEQ_SCENES; row++) {
        if (sections[row] < 0) continue;
        script.Expand(sections[row], &order);
        Scene &scene = scenes_[row];
        if (result.scenes[row].fate != SCENE_KEPT) {
            scene.built = true;
            scene.source = result.scenes[row].source;
            scene.found.clear();
            for (const BuildProblem &problem : result.problems)
                if (problem.section == seq_SceneTable[row].section)
                    scene.found.push_back({ItemAt(script, order, problem.line), problem.error, problem.message});
        }
        for (const Found &found : scene.found)
            issues.push_back(Issue(script, sections[row], order, found.item, found.error, found.message));
    }
    return issues;
}
