#include "graph/inputs.h"

#include <cstdio>

#include "graph/constant.h"
#include "graph/expr/calculator.h"
#include "graph/factory.h"
#include "graph/layer.h"
#include "graph/params.h"

PlugIn *lst_Input(PlugInEntry *entry, const char *name) {
    size_t length = 0;
    const char *word = lst_Find(entry, name, &length);
    if (!word) return nullptr;
    if (length > 0 && word[0] == '[') {
        char text[LST_WORD_SIZE];  // cut to fit, as every value word
        snprintf(text, sizeof text, "%.*s", (int)length, word);
        // The Calculator registers itself as the statement's instance while it is parsed.
        PlugIn *calculator = new Calculator(entry, entry->inputs, text);
        calculator->constructing = 0;
        // Binding the expression's names may build this statement again (through a shared
        // statement), which puts inputs in front of the chain meanwhile: the Calculator goes in
        // front of them all, so that the chain keeps every one.
        calculator->next = entry->inputs;
        entry->inputs = calculator;
        return calculator;
    }
    if (length > 0 && (word[0] == '+' || word[0] == '-' || (word[0] >= '0' && word[0] <= '9'))) {
        entry->inputs = new Constant(lst_ReadNumber(word, length), entry->inputs, name);
        return entry->inputs;
    }
    // The label is copied: building it runs further lookups that reuse the shared buffer.
    char label[LST_WORD_SIZE];
    snprintf(label, sizeof label, "%.*s", (int)length, word);
    return plg_Get(entry->root, label);
}

PlugIn *lst_Value(PlugInEntry *entry, const char *name, float def) {
    PlugIn *input = lst_Input(entry, name);
    if (input) return input;
    entry->inputs = new Constant(lst_Absent(entry, name, def), entry->inputs);
    return entry->inputs;
}

PlugIn *lst_Stream(PlugInEntry *entry, const char *name) {
    PlugIn *input = lst_Input(entry, name);
    if (input) return input;
    entry->inputs = new Layer(nullptr, entry->inputs);
    return entry->inputs;
}

PlugIn *lst_Input(PlugInEntry *entry, const ParamRow &row) { return lst_Input(entry, par_Lookup(row).text); }

PlugIn *lst_Value(PlugInEntry *entry, const ParamRow &row, int member) {
    ParamLookup name = par_Lookup(row, member);
    PlugIn *input = lst_Input(entry, name.text);
    if (input) return input;
    entry->inputs = new Constant(lst_RowAbsent(entry, row, name.text), entry->inputs);
    return entry->inputs;
}

PlugIn *lst_Stream(PlugInEntry *entry, const ParamRow &row, int member) {
    return lst_Stream(entry, par_Lookup(row, member).text);
}
