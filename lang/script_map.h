// A whole scene script as an editor holds it, mapped once per change: its sections, the lines
// they include, and every statement taken apart into spans of the text (label, type, each
// parameter's name and value, each label a parameter or an [expression] names). The language
// service answers every question from this map; nothing here builds a plug-in.
//
// Statements are joined and split by the loader's own scanner (graph/scanner.h), so a
// statement here is exactly what the demo reads. Offsets are bytes of the text; positions for
// an editor are a line and a column counted in UTF-16 units (the editors' protocol's unit).
//
// Limits, as the loader's: a section includes at most LANG_MAX_NESTING levels deep and at most
// LANG_MAX_INCLUSIONS sections while one is read. Reading orders are worked out on demand, and
// all of them together for one map visit at most LANG_MAX_VISITS statements: past that the map
// says it is exhausted and its users stop asking (a script whose sections include each other
// thousands of times is checked in bounded time, not in full).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PlugInType;
struct ParamRow;

enum {
    LANG_MAX_NESTING = 64,
    LANG_MAX_INCLUSIONS = 4096,
    LANG_MAX_VISITS = 1 << 21,
};

// Bytes of the text: [start, start + length).
struct LangSpan {
    int32_t start = 0;
    int32_t length = 0;
    int32_t End() const { return start + length; }
    bool Holds(int32_t offset) const { return offset >= start && offset <= start + length; }
};

enum LangRefKind {
    LANG_REF_STREAM,      // a stream parameter's label
    LANG_REF_VALUE,       // a value parameter's label
    LANG_REF_EXPRESSION,  // a name inside an [expression], which names a value
};

// A label that a statement names.
struct LangRef {
    LangSpan span;
    std::string name;
    LangRefKind kind;
};

struct LangParam {
    LangSpan name;   // empty for a word without '=' (the rest of a list)
    LangSpan value;  // after the '=', or the whole word
    std::string nameText, valueText;
    bool named = false;
    bool inExpression = false;     // begins inside an [expression] opened by an earlier word
    const ParamRow *row = nullptr;  // the type's row for the name; nullptr when it has none
};

struct LangStatement {
    int section = -1;
    int32_t line = 0, lastLine = 0;  // first and last line of the text (0-based)
    LangSpan whole;                  // from its first character to the end of its last line
    LangSpan label, type, params;    // params: from '(' up to the last ')' or the end
    std::string labelText, typeText;
    int binding = 0;                 // 0 none, 1 ':' (private), 2 '=' (shared)
    const PlugInType *typeRow = nullptr;
    std::vector<LangParam> parameters;
    std::vector<LangRef> refs;
};

// A line "<name>" that reads another section in its place.
struct LangInclude {
    int section = -1;    // the section it stands in
    int32_t line = 0;
    LangSpan name;       // the name between '<' and '>'
    std::string lookup;  // what the loader looks for: the start of a line (the name less its last character)
    int target = -1;     // the section found; -1 when none
};

// One step of a section's reading order: a statement or an inclusion.
struct LangItem {
    bool include;
    int index;  // into statements or includes
};

struct LangSection {
    std::string name;
    int32_t headerLine = 0, lastLine = 0;
    LangSpan nameSpan;
    LangSpan whole;        // from its header's start to the end of its last line
    bool closed = false;   // ended by its '}'
    int scene = -1;        // the row of the scene table it is, -1 when none
    std::vector<LangItem> items;
};

// What the map found wrong in the text's shape (unclosed sections and brackets, statements too
// long, inclusions that read themselves or nothing).
struct LangIssue {
    LangSpan span;
    bool error;               // else a warning
    std::string message;
    std::string replacement;  // a name that would mend it ("did you mean"), "" when none
};

// What LangScript::Offset gives, for a text that is not mapped (an edit's place in a text the
// edits before it changed): a walk through its lines, nothing built.
int32_t lang_TextOffset(const std::string &text, int32_t line, int32_t column);

class LangScript {
public:
    // Maps text (any bytes; a NUL is a character like others).
    void Map(const char *text, size_t length);

    std::string text;
    std::vector<int32_t> lineStarts;  // offset of every line's first byte
    std::vector<LangSection> sections;
    std::vector<LangStatement> statements;
    std::vector<LangInclude> includes;
    std::vector<LangIssue> issues;

    int32_t LineCount() const { return (int32_t)lineStarts.size(); }
    int32_t LineEnd(int32_t line) const;  // offset of the line's break, or the text's end
    // An editor's position (0-based line, UTF-16 column) of offset, and back; positions past a
    // line's end or the text's end are moved to it.
    void Position(int32_t offset, int32_t *line, int32_t *column) const;
    int32_t Offset(int32_t line, int32_t column) const;

    int SectionAt(int32_t offset) const;    // the section whose lines hold offset, -1 when none
    int StatementAt(int32_t offset) const;  // the statement whose text holds offset, -1 when none
    int IncludeAt(int32_t offset) const;    // the inclusion line holding offset, -1 when none
    // The section the loader reads for name: the one whose header is the first line of the
    // text that begins with it; -1 when that line is no header this map knows, or none begins.
    int FindSection(const char *name, size_t length) const;

    // The statements a scene reads from section, in reading order, inclusions read in place.
    // Cut short (without an error) where an inclusion would read a section already open or
    // pass the limits; the map's issues say so.
    void Expand(int section, std::vector<int> *out) const;
    // The sections whose reading reaches section's statements: the scenes (and sections nobody
    // includes) that read it, section itself when nothing includes it or it is a scene.
    std::vector<int> Readers(int section) const;
    // The statement that label names for a reader of section: the last one of that label in
    // the reading order of the first reader that has one; -1 when no reader has one.
    int Definition(int section, const std::string &label) const;
    // The labels every reader of section knows, each once, with the statement that defines it.
    std::vector<int> KnownStatements(int section) const;
    // Whether the reading orders asked for so far passed LANG_MAX_VISITS (and were cut short).
    bool Exhausted() const { return visits_ > LANG_MAX_VISITS; }

private:
    void MapStatement(int section, const char *joined, const int32_t *source, int32_t length, int32_t line);
    void CheckInclusions();
    void ExpandInto(int section, std::vector<int> *out, std::vector<int> *open, int *inclusions) const;
    void IndexLines();
    std::vector<std::vector<int>> includers_;  // per section: the sections that include it
    mutable int64_t visits_ = 0;
    // The lines sorted by their text (then by number), and a tree of the smallest line number
    // of each run of them (leaves n..2n-1, node i the smaller of 2i and 2i+1): the first line
    // that begins with a name is found in logarithmic time, however many inclusions look.
    std::vector<int32_t> sortedLines_;
    std::vector<int32_t> firstLine_;
};
