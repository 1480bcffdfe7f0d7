#include "lang/diagnose.h"

#include <cstring>
#include <string>

#include "graph/factory.h"
#include "graph/near_name.h"
#include "graph/param_check.h"
#include "graph/scanner.h"
#include "graph/words.h"
#include "lang/words.h"
#include "program/sequencer.h"

namespace {

enum { NAME_SIZE = 64 };

void CheckScenes(const LangScript &script, std::vector<LangIssue> *out) {
    std::vector<int> order;
    for (const SceneRow &row : seq_SceneTable) {
        int section = script.FindSection(row.section, strlen(row.section));
        std::string message = lang_Words(DEMO_WORDS_NO_SCENE, row.section);
        if (section < 0) {
            out->push_back({LangSpan{0, 0}, true, message, ""});
            continue;
        }
        script.Expand(section, &order);
        if (order.empty()) out->push_back({script.sections[section].nameSpan, true, message, ""});
    }
}

void CheckType(const LangStatement &statement, std::vector<LangIssue> *out) {
    if (statement.typeRow) return;
    const char *hint = fac_Nearest(statement.typeText.c_str());
    std::string message = lang_WithHint(lang_Words(FAC_WORDS_NO_PLUGIN, statement.typeText.c_str()), hint);
    LangSpan span = statement.type.length > 0 ? statement.type : statement.whole;
    out->push_back({span, true, message, hint ? hint : ""});
}

void CheckNames(const LangStatement &statement, std::vector<LangIssue> *out) {
    if (!statement.typeRow || !statement.typeRow->params) return;
    for (const LangParam &param : statement.parameters) {
        if (!param.named || param.inExpression || param.row || param.nameText.size() >= NAME_SIZE) continue;
        ScanSpan whole = {0, (int32_t)param.nameText.size()};
        if (!scn_IsName(param.nameText.c_str(), whole)) continue;
        char spelt[NAME_SIZE];
        const char *hint = par_Nearest(statement.typeRow->params, param.nameText.c_str(), spelt, sizeof spelt);
        std::string message =
            lang_WithHint(lang_Words(PAR_WORDS_NO_PARAMETER, statement.typeText.c_str(), param.nameText.c_str()), hint);
        // A family's hint is its stem with a number the writer chooses: no one-click mend.
        bool mendable = hint && !strstr(hint, "<n>");
        out->push_back({param.name, false, message, mendable ? hint : ""});
    }
}

void CheckLabels(const LangScript &script, const LangStatement &statement, const std::vector<int> &known,
                 std::vector<LangIssue> *out) {
    for (const LangRef &ref : statement.refs) {
        bool found = false;
        for (int index : known) found = found || script.statements[index].labelText == ref.name;
        if (found) continue;
        // The statement itself is never the hint: naming itself would close a circle.
        NearName near;
        near_Start(&near, ref.name.c_str());
        for (int index : known)
            if (script.statements[index].labelText != statement.labelText)
                near_Offer(&near, script.statements[index].labelText.c_str(), script.statements[index].labelText.c_str());
        const char *hint = near_Best(&near);
        std::string message = lang_WithHint(lang_Words(FAC_WORDS_NO_LABEL, ref.name.c_str()), hint);
        out->push_back({ref.span, true, message, hint ? hint : ""});
    }
}

}  // namespace

std::vector<LangIssue> lang_Check(const LangScript &script) {
    std::vector<LangIssue> issues = script.issues, labels;
    CheckScenes(script, &issues);
    std::vector<std::vector<int>> known(script.sections.size());
    std::vector<bool> knownMade(script.sections.size(), false);
    for (const LangStatement &statement : script.statements) {
        CheckType(statement, &issues);
        CheckNames(statement, &issues);
        if (statement.refs.empty()) continue;
        if (!knownMade[statement.section]) {
            known[statement.section] = script.KnownStatements(statement.section);
            knownMade[statement.section] = true;
        }
        CheckLabels(script, statement, known[statement.section], &labels);
    }
    // Cut-short reading orders would call defined labels unknown: say why they are not checked.
    if (script.Exhausted()) {
        issues.push_back({LangSpan{0, 0}, false,
                          "the sections include each other too often to check every label", ""});
    } else {
        issues.insert(issues.end(), labels.begin(), labels.end());
    }
    return issues;
}
