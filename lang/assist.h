// What an editor asks about a place in the script: what may be written there (completion), what
// a name there means (hover), where a name is defined, the outline of the script, and every use
// of a label. The answers come from the script's map and the types' own tables, so completion
// and hover say what `live --reference` and the manual say.
#pragma once
#include <string>
#include <vector>

#include "lang/script_map.h"

enum LangItemKind {
    LANG_ITEM_TYPE,
    LANG_ITEM_PARAMETER,
    LANG_ITEM_STREAM_LABEL,
    LANG_ITEM_VALUE_LABEL,
    LANG_ITEM_FILE,
    LANG_ITEM_CHOICE,
    LANG_ITEM_SECTION,
    LANG_ITEM_FUNCTION,
};

struct LangCompletion {
    std::string label;          // as the list shows it
    std::string insert;         // the text that replaces the word being written
    std::string detail;         // one short line beside it
    std::string documentation;  // Markdown
    LangItemKind kind;
};

struct LangCompletions {
    LangSpan replace;  // the word being written, which an item replaces
    std::vector<LangCompletion> items;
};

// The archive's entry names ("scene02/pl1.png"), for the files a parameter may name; empty
// when no archive is at hand.
struct LangArchive {
    std::vector<std::string> names;
};

// manualTypes, when not empty, is the address of the manual's page of the types; hovers link
// each type's part of it (address + "#" + type).
struct LangHelp {
    const LangArchive *archive = nullptr;
    std::string manualTypes;
};

LangCompletions lang_Complete(const LangScript &script, int32_t offset, const LangHelp &help);

struct LangHover {
    bool found = false;
    LangSpan span;
    std::string markdown;
};
LangHover lang_Hover(const LangScript &script, int32_t offset, const LangHelp &help);

// The span a name at offset is defined at: a label's statement, an inclusion's section; none
// (found false) elsewhere.
struct LangTarget {
    bool found = false;
    LangSpan span;      // the defining name (what an editor selects)
    LangSpan whole;     // the whole statement or section
};
LangTarget lang_Definition(const LangScript &script, int32_t offset);

// The label at offset, written where it is defined (write) or named (read); empty when offset
// is on no label.
struct LangHighlight {
    LangSpan span;
    bool write;
};
std::vector<LangHighlight> lang_Highlights(const LangScript &script, int32_t offset);

// The outline: each section with its statements and inclusions.
struct LangSymbol {
    std::string name, detail;
    LangSpan whole, select;
    enum Kind { SECTION, STREAM, VALUE, OTHER, INCLUDE } kind;
    std::vector<LangSymbol> children;
};
std::vector<LangSymbol> lang_Symbols(const LangScript &script);

struct ParamTable;
// Text as a Markdown table's cell: a '|' would end it.
std::string lang_TableCell(const char *text);
// A type's parameters as the manual's table in Markdown: name, kind, default, range, meaning.
std::string lang_ParamTable(const ParamTable *table);

// The archive folder whose files the section's statements name: its scene's, or the first
// scene's that reads it; "" when no scene reads it.
std::string lang_SectionFolder(const LangScript &script, int section);
