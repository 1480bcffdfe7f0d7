// Parameter lookups of a statement.
//
// A parameter is the first word of the statement's parameter text (graph/scanner.h) that begins
// with " name=" without its space, inside an [expression] or not; its value word runs to the next
// blank.
#include "graph/params.h"

#include <cstdlib>
#include <cstring>

#include "graph/failure.h"
#include "graph/scanner.h"

enum {
    LST_NAME_SIZE = 64,  // parameter names as the constructors pass them
};

static thread_local char stringResult[LST_WORD_SIZE];
static void (*lookupHook)(const PlugInEntry *, const char *) = nullptr;
static void (*defaultHook)(const PlugInEntry *, const char *, float) = nullptr;

void lst_SetLookupHook(void (*hook)(const PlugInEntry *entry, const char *name)) { lookupHook = hook; }
void lst_SetDefaultHook(void (*hook)(const PlugInEntry *entry, const char *name, float k)) { defaultHook = hook; }

float lst_Absent(PlugInEntry *entry, const char *name, float def) {
    if (defaultHook) defaultHook(entry, name, def);
    return def;
}

float lst_RowAbsent(PlugInEntry *entry, const ParamRow &row, const char *name) {
    float k;
    if (!par_Default(row, &k)) lst_Fatal(entry, "parameter%s has no default number (it stands for %s)", name, row.fallback);
    return lst_Absent(entry, name, k);
}

const char *lst_Find(PlugInEntry *entry, const char *name, size_t *length) {
    if (lookupHook) lookupHook(entry, name);
    char lowered[LST_NAME_SIZE];
    size_t n = 0;
    for (; name[n] && n < sizeof lowered - 1; n++) {
        char c = name[n];
        lowered[n] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    lowered[n] = '\0';
    // The leading space of the name is the blank before the word.
    const char *key = lowered[0] == ' ' ? lowered + 1 : lowered;
    size_t keyLength = strlen(key);
    const char *text = entry->params;
    ScanParams scan;
    scn_StartParams(&scan, text, strlen(text));
    ScanParam param;
    while (scn_NextParam(&scan, &param)) {
        if ((size_t)param.word.length < keyLength || memcmp(text + param.word.start, key, keyLength) != 0) continue;
        *length = (size_t)param.word.length - keyLength;
        return text + param.word.start + keyLength;
    }
    return nullptr;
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
    const char *word = lst_Find(entry, name, &length);
    if (!word) length = 0;
    CopyWord(stringResult, word ? word : "", length);
    return stringResult;
}

const char *lst_Parse(PlugInEntry *entry, const char *name) {
    size_t length = 0;
    const char *word = lst_Find(entry, name, &length);
    if (!word) lst_Fatal(entry, "lst_Parse(): parameter%s is compulsory", name);
    return word;
}

float lst_Float(PlugInEntry *entry, const char *name, float def) {
    size_t length = 0;
    const char *word = lst_Find(entry, name, &length);
    return word ? lst_ReadNumber(word, length) : lst_Absent(entry, name, def);
}

const char *lst_String(PlugInEntry *entry, const ParamRow &row, int member) {
    return lst_String(entry, par_Lookup(row, member).text);
}

const char *lst_Parse(PlugInEntry *entry, const ParamRow &row) { return lst_Parse(entry, par_Lookup(row).text); }

float lst_Float(PlugInEntry *entry, const ParamRow &row, int member) {
    ParamLookup name = par_Lookup(row, member);
    size_t length = 0;
    const char *word = lst_Find(entry, name.text, &length);
    return word ? lst_ReadNumber(word, length) : lst_RowAbsent(entry, row, name.text);
}
