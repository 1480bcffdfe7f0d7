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

// A named number a parameter may take: one of a list such as the mixer's operations.
struct ParamChoice {
    int value;
    const char *name;  // a few words, as a list entry shows it
};

// What a number of the parameter may be, for tools that let a scene maker change it: a field
// snaps to whole numbers, stays within min..max, or offers the named choices alone.
struct ParamLimits {
    bool whole = false;               // only whole numbers mean something
    float min = 0, max = 0;           // min < max: the numbers that mean something; else any
    const ParamChoice *choices = nullptr;  // when set, the number is one of these values
    int choiceCount = 0;
};

// A choices array as ParamLimits' last two fields.
#define PAR_CHOICES(array) array, (int)(sizeof array / sizeof array[0])

// A key parameter's code: 'c stands for the character's code.
const ParamLimits PAR_KEY_LIMITS = {true, 0, 255};
// How a selector or a fork switches between its inputs.
extern const ParamChoice par_SwitchChoices[4];

struct ParamRow {
    const char *name;      // as scripts write it ("freq"); "k<n>" for the family k1, k2, ...
    ParamKind kind;
    // What an absent parameter stands for, as people read it. When it begins with a number
    // ("0.1", "0 (never)"), that number is the default the constructor takes (par_Default): the
    // one text serves both, so the table and the constructor cannot disagree, and the tables stay
    // one readable line a row. A text without a number ("a blank canvas", "xres", "the middle")
    // gives no default number.
    const char *fallback;
    const char *range;     // the values that mean something
    const char *meaning;   // one line
    ParamLimits limits = {};  // none: any number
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

// The number an absent parameter of the row stands for: the one its fallback text begins with
// (a digit, or a sign or point and then a digit, start it), read as strtof reads it. False
// when the text begins with no number.
bool par_Default(const ParamRow &row, float *k);

// A row's name as the statement lookups take it (graph/params.h): " freq=", or for member n of
// a family " k12=" (the row "k<n>", n 12); member is unused for other rows.
enum { PAR_LOOKUP_SIZE = 64 };
struct ParamLookup {
    char text[PAR_LOOKUP_SIZE];
};
ParamLookup par_Lookup(const ParamRow &row, int member = 0);

// The row of table that the lookup name (" freq=", " k12=", any case) stands for, or nullptr.
const ParamRow *par_Find(const ParamTable *table, const char *lookupName);

// The number a field may give for k: the nearest choice, or k made whole and kept in range.
float par_Fit(const ParamLimits &limits, float k);
// The index of the choice nearest k; -1 without choices.
int par_NearestChoice(const ParamLimits &limits, float k);
