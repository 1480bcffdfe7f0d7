#include "lang/build_check.h"

#include <cstring>

#include "graph/entry.h"
#include "graph/failure.h"
#include "program/demo.h"

namespace {

struct Heard {
    int line;  // 1 for the first, as the loader counts; 0 unknown
    bool error;
    std::string message;
};
std::vector<Heard> *heard = nullptr;

void HearWarning(const PlugInEntry *where, const char *message) {
    if (heard) heard->push_back({where ? where->line : 0, false, message});
}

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

}  // namespace

void LangBuildCheck::Forget() {
    for (Scene &scene : scenes_) scene = Scene();
}

std::vector<LangIssue> LangBuildCheck::Run(const LangScript &script) {
    std::vector<LangIssue> issues;
    std::vector<int> order;
    for (int row = 0; row < SEQ_SCENES; row++) {
        const SceneRow &scene = seq_SceneTable[row];
        int section = script.FindSection(scene.section, strlen(scene.section));
        if (section < 0) continue;  // the map's check names a missing scene
        script.Expand(section, &order);
        std::string key;
        for (int index : order) {
            const LangStatement &statement = script.statements[index];
            key.append(script.text, (size_t)statement.whole.start, (size_t)statement.whole.length);
            key += '\n';
        }
        Scene &built = scenes_[row];
        if (!built.built || built.key != key) {
            std::vector<Heard> heardHere;
            heard = &heardHere;
            err_SetWarningHook(HearWarning);
            lst_SetScriptText(script.text.data(), script.text.size());
            {
                ScriptTrap trap;
                try {
                    PlugInEntry *list = demo_LoadScene(scene);
                    demo_BuildLoaded(list);
                    lst_Free(list);
                } catch (const ScriptError &error) {
                    heardHere.push_back({error.line, true, error.message});
                }
            }
            lst_SetScriptText(nullptr, 0);
            err_SetWarningHook(nullptr);
            heard = nullptr;
            built.built = true;
            built.key = key;
            built.found.clear();
            for (const Heard &h : heardHere) {
                int item = -1;
                for (size_t i = 0; i < order.size() && item < 0 && h.line > 0; i++) {
                    if (script.statements[order[i]].line + 1 == h.line) item = (int)i;
                }
                built.found.push_back({item, h.error, h.message});
            }
        }
        for (const Found &found : built.found) {
            LangIssue issue;
            issue.error = found.error;
            issue.message = found.message;
            issue.span = found.item >= 0 ? SpanFor(script, script.statements[order[found.item]], found.message)
                                         : script.sections[section].nameSpan;
            issues.push_back(issue);
        }
    }
    return issues;
}
