// Parameter lookups of a statement and the fatal script error.
//
// A parameter is found by a plain substring search of " name=" in the statement's parameter
// text; its value word runs to the next space. Inline numbers, inline expressions and the
// defaults of absent inputs become anonymous plug-ins owned by the statement's inputs chain.
#include "graph/params.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graph/constant.h"
#include "graph/expr/calculator.h"
#include "graph/failure.h"
#include "graph/layer.h"
#include "graph/plugin.h"

enum {
    LST_WORD_SIZE = 256,    // shared string result, and any value word, NUL included
    LST_NAME_SIZE = 64,     // parameter names as the constructors pass them
    LST_MESSAGE_SIZE = 512  // formatted message of a fatal script error
};

static thread_local char stringResult[LST_WORD_SIZE];
static void (*lookupHook)(const PlugInEntry *, const char *) = nullptr;

void lst_SetLookupHook(void (*hook)(const PlugInEntry *entry, const char *name)) { lookupHook = hook; }

// The value word of the parameter, or nullptr when the parameter is absent. *length receives the
// length of the word (up to the next space).
static const char *FindValue(PlugInEntry *entry, const char *name, size_t *length) {
    if (lookupHook) lookupHook(entry, name);
    char lowered[LST_NAME_SIZE];
    size_t n = 0;
    for (; name[n] && n < sizeof lowered - 1; n++) {
        char c = name[n];
        lowered[n] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    lowered[n] = '\0';
    const char *found = strstr(entry->params, lowered);
    if (!found) return nullptr;
    const char *word = found + n;
    const char *end = strchr(word, ' ');
    *length = end ? (size_t)(end - word) : strlen(word);
    return word;
}

// Copies the value word into buffer (of LST_WORD_SIZE), cut to fit.
static void CopyWord(char *buffer, const char *word, size_t length) {
    if (length > LST_WORD_SIZE - 1) length = LST_WORD_SIZE - 1;
    memcpy(buffer, word, length);
    buffer[length] = '\0';
}

float lst_ReadNumber(const char *word, size_t length) {
    char number[LST_WORD_SIZE];
    size_t i = 0;
    if (i < length && (word[i] == '+' || word[i] == '-')) i++;
    size_t digits = 0;
    while (i < length && word[i] >= '0' && word[i] <= '9') i++, digits++;
    if (i < length && word[i] == '.') {
        i++;
        while (i < length && word[i] >= '0' && word[i] <= '9') i++, digits++;
    }
    if (digits == 0) return 0.0f;
    if (i < length && (word[i] == 'e' || word[i] == 'E')) {
        size_t j = i + 1;
        if (j < length && (word[j] == '+' || word[j] == '-')) j++;
        if (j < length && word[j] >= '0' && word[j] <= '9') {
            while (j < length && word[j] >= '0' && word[j] <= '9') j++;
            i = j;
        }
    }
    CopyWord(number, word, i);
    return strtof(number, nullptr);
}

const char *lst_String(PlugInEntry *entry, const char *name) {
    size_t length = 0;
    const char *word = FindValue(entry, name, &length);
    if (!word) length = 0;
    CopyWord(stringResult, word ? word : "", length);
    return stringResult;
}

const char *lst_Parse(PlugInEntry *entry, const char *name) {
    size_t length = 0;
    const char *word = FindValue(entry, name, &length);
    if (!word) lst_Fatal(entry, "lst_Parse(): parameter%s is compulsory", name);
    return word;
}

float lst_Float(PlugInEntry *entry, const char *name, float def) {
    size_t length = 0;
    const char *word = FindValue(entry, name, &length);
    return word ? lst_ReadNumber(word, length) : def;
}

PlugIn *lst_Input(PlugInEntry *entry, const char *name) {
    size_t length = 0;
    const char *word = FindValue(entry, name, &length);
    if (!word) return nullptr;
    if (length > 0 && word[0] == '[') {
        char text[LST_WORD_SIZE];
        CopyWord(text, word, length);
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
    CopyWord(label, word, length);
    return plg_Get(entry->root, label);
}

PlugIn *lst_Value(PlugInEntry *entry, const char *name, float def) {
    PlugIn *input = lst_Input(entry, name);
    if (input) return input;
    entry->inputs = new Constant(def, entry->inputs);
    return entry->inputs;
}

PlugIn *lst_Stream(PlugInEntry *entry, const char *name) {
    PlugIn *input = lst_Input(entry, name);
    if (input) return input;
    entry->inputs = new Layer(nullptr, entry->inputs);
    return entry->inputs;
}

void lst_Fatal(PlugInEntry *entry, const char *format, ...) {
    char message[LST_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (err_Trapped()) err_Throw(message, entry);
    err_End("", message);
}
