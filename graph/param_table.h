// What a plug-in type reads from its statement, declared beside its class: one row per
// parameter, with what a scene maker needs to use it. The same rows make `live --reference`,
// the manual's tables and the check that a script names only parameters its type reads.
#pragma once

// How a parameter's text is taken.
enum ParamKind {
    PARAM_NUMBER,  // a number written in the statement, read once when it is built
    PARAM_VALUE,   // a number, an [expression] or a value statement's label, asked as needed
    PARAM_STREAM,  // a stream statement's label; absent, a blank canvas
    PARAM_FILE,    // the name of an archive entry
    PARAM_KEY,     // a key: 'c for the character c, or its code 0..255
    PARAM_TEXT,    // text of its own (a list of numbers)
};

struct ParamRow {
    const char *name;      // as scripts write it ("freq"); "k<n>" for the family k1, k2, ...
    ParamKind kind;
    const char *fallback;  // what an absent parameter stands for
    const char *range;     // the values that mean something
    const char *meaning;   // one line
};

struct ParamTable {
    const char *summary;  // what the type makes, one line
    const ParamRow *rows;
    int count;
};

// The kind as `live --reference` and the manual name it: "number", "value", ...
const char *par_KindName(ParamKind kind);

// Whether the bare name, exactly as written (case included), is the row's name or a member of
// its numbered family ("k12" for "k<n>").
bool par_Matches(const ParamRow &row, const char *name);

// The row of table that the lookup name (" freq=", " k12=", any case) stands for, or nullptr.
const ParamRow *par_Find(const ParamTable *table, const char *lookupName);
