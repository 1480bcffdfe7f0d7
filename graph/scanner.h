// The one reader of a statement's text. Everything that looks into a statement goes through it:
// the loader (lines joined into a statement, the statement split into label, binding, type and
// parameter text), the parameter lookups, the name check, the live tool's tree of statements and
// its write-back of numbers into the script.
//
// It only reads: every part it finds is a span (offset and length) of the text it was given,
// and it never reads past the length it was given, whatever the text holds (no NUL needed).
//
// A statement, as the loader joins it: "label = type(name=value,name=value);". Its words are
// split at blanks, at ';', at the first ':' or '=' (the binding mark), at the first '(' and at
// the last ')'. The first word is the label, the second the type, the third the parameter text;
// anything further is ignored. The parameter text is split at ',' (and at blanks, which the
// loader puts in place of the commas) into words "name=value"; a word without '=' is the rest
// of a list. Inside a value "[...]" is an expression; words that begin inside one are marked.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
    SCN_STATEMENT_SIZE = 256,  // a joined statement, each line with its line break, NUL included
};

struct ScanSpan {
    int32_t start = 0;
    int32_t length = 0;
};

// The lines of one statement joined as the loader reads them: comment lines ('#' in the first
// column) left out, each line without its trailing line breaks, carriage returns and spaces.
struct ScanJoin {
    char text[SCN_STATEMENT_SIZE];        // the joined text, NUL-terminated
    int32_t source[SCN_STATEMENT_SIZE];   // each character's offset in the source it came from
    int32_t length;                       // characters in text
    int32_t line;                         // line of the first piece kept; 0 while empty
};

// Empties join.
void scn_StartJoin(ScanJoin *join);

// Whether the line is a comment, which a statement leaves out.
bool scn_IsComment(const char *piece, size_t length);

// Appends one piece of a line, with its line break when it ends one: length counts it. line is
// the piece's line (kept as the statement's when it is the first piece), sourceOffset where the
// piece starts in its source. False, join unchanged, when the statement with the whole piece
// would not fit: length + the joined length >= SCN_STATEMENT_SIZE.
bool scn_JoinLine(ScanJoin *join, const char *piece, size_t length, int32_t line, int32_t sourceOffset);

// Whether the joined text holds a ';', which ends the statement at the end of its line.
bool scn_Complete(const ScanJoin *join);

// Whether the line is a section's header: a name (no blank and none of "=:(),;[]<>{}#") at its
// start, then blanks, '{' and nothing more but blanks and its line break. Inside a section such
// a line is the sign that the section before has lost its '}'.
bool scn_IsSectionHeader(const char *piece, size_t length);

// What one line (or piece of a line) of a section's body is, the line joined into statement
// where it belongs to one. Every reader of sections walks them with this (the loader, the
// language service's map), so they all end a section, include another and split statements
// where the demo does.
enum ScanLineKind {
    SCN_LINE_PART,       // joined (or blank): the statement goes on
    SCN_LINE_COMMENT,    // a comment line, left out
    SCN_LINE_HEADER,     // another section's header: this section lacks its '}', or the open
                         // statement its ';' or a bracket (statement unchanged)
    SCN_LINE_TOO_LONG,   // the statement with the line would not fit (statement unchanged)
    SCN_LINE_END,        // the section's '}'
    SCN_LINE_INCLUDE,    // "<name>": *include is the span of statement's text the loader looks
                         // for (the name less the line's last two characters, "<name>;")
    SCN_LINE_STATEMENT,  // a statement is complete in statement
};
// After SCN_LINE_END, SCN_LINE_INCLUDE and SCN_LINE_STATEMENT the caller starts the next
// statement (scn_StartJoin) once it has taken what it needs.
ScanLineKind scn_SectionLine(ScanJoin *statement, const char *piece, size_t length, int32_t line,
                             int32_t sourceOffset, ScanSpan *include);

// The bracket a joined statement leaves open, where that changes what it means: '[' when an
// expression's '[' has no ']' and a ',' or a ')' the expression did not open follows it (the
// words after it, further parameters or list items, or the parameters' own ')', became part of
// the expression: "int=[a%99);" lost its ']'), else '(' when a '(' outside expressions has no
// ')'; 0 when none. An expression open up to the statement's end with neither is no error: it
// ends there, as the expression reader takes it. A ']' or ')' with nothing open is passed over
// (the last ')' of a statement is dropped whatever comes before it).
char scn_Unclosed(const char *text, size_t length);

// The parts of one statement's text.
struct ScanStatement {
    int32_t binding;  // 0 none, 1 ':' (private), 2 '=' (shared)
    ScanSpan label, type, params;  // empty when the statement has fewer words
};

// Splits the length characters of text into its parts.
void scn_Statement(const char *text, size_t length, ScanStatement *statement);

// One word of a parameter text.
struct ScanParam {
    ScanSpan word;      // the whole word
    ScanSpan name;      // before its first '='; empty when it has none
    ScanSpan value;     // after its first '=', or the whole word when it has none
    bool named;         // the word has a '='
    bool inExpression;  // it begins inside an expression's [ ] opened by an earlier word
};

// Reads a parameter text word by word.
struct ScanParams {
    const char *text;
    int32_t length;
    int32_t position;
    int32_t depth;  // '[' not yet closed before position
};

void scn_StartParams(ScanParams *scan, const char *text, size_t length);
// The next word; false at the end of the text.
bool scn_NextParam(ScanParams *scan, ScanParam *param);

// The next identifier at or after *position and before end of an expression's text that stands
// for a statement: letters, digits and '_' after a letter or '_'. A name followed by '(' is a
// function and is passed over; digits and points run on through letters (1e3 is a number, not
// e). *position moves past it; false when none is left.
bool scn_NextIdentifier(const char *text, int32_t end, int32_t *position, ScanSpan *name);

// Whether c may begin an identifier: a letter or '_'.
bool scn_IsIdentifierStart(char c);

// Whether the span of text is a parameter name a script may write: a letter, then letters,
// digits and '_'.
bool scn_IsName(const char *text, ScanSpan name);
