// Scene script loader: finds a section of the script, joins the lines of each statement and
// splits every statement into label, binding mark, type name and parameter text.
//
// Limits: a statement, counting each of its lines with its line break, fits in
// LST_STATEMENT_SIZE - 1 characters; lines are read in pieces of at most LST_STATEMENT_SIZE - 1
// characters. Sections may include other sections, but never one that is already being read.
// The script is a regular file of at most FILE_MAX_SCRIPT bytes, and one outermost section
// reads at most LST_MAX_READ bytes of it, its inclusions counted.
#include "graph/entry.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "graph/failure.h"
#include "graph/plugin.h"
#include "graph/scanner.h"
#include "graph/words.h"
#include "platform/regular_file.h"
#include "png/checksum.h"

enum {
    LST_STATEMENT_SIZE = SCN_STATEMENT_SIZE,  // statement buffer, terminating NUL included
    LST_MAX_NESTING = 64,      // sections being read at once (one per open inclusion)
    LST_MAX_INCLUSIONS = 4096  // inclusions read for one section, however deep
};
// Every inclusion reads the script again from its start to the included section's header, so
// a large script that includes often reads for minutes (a 1 MiB script with 4 000 inclusions:
// 4 GB); the bytes read for one outermost section are bounded instead.
static const size_t LST_MAX_READ = (size_t)16 << 20;

static const char *scriptPath = "brumtolin.plg";

void lst_SetScript(const char *path) { scriptPath = path ? path : "brumtolin.plg"; }

const char *lst_Script(void) { return scriptPath; }

// Per thread: a tool builds from an editor's text on one thread while another reads the file.
static thread_local const char *scriptText = nullptr;
static thread_local size_t scriptTextLength = 0;

void lst_SetScriptText(const char *text, size_t length) {
    scriptText = text;
    scriptTextLength = length;
}

const char *lst_ScriptText(size_t *length) {
    if (length) *length = scriptTextLength;
    return scriptText;
}

static thread_local LstReadSum *recording = nullptr;

void lst_RecordReads(LstReadSum *into) { recording = into; }

static void Record(const char *piece) {
    if (!recording) return;
    size_t n = strlen(piece);
    recording->crc = crc_Update(recording->crc, (const uint8_t *)piece, n);
    recording->bytes += n;
}

// The script as a stream: the text given, or the file, which must be a regular file of a
// bounded size (a folder, a device or a pipe is refused at once).
static FILE *OpenScript(void) {
    if (scriptText) {
        // A stream over no bytes at all is refused by some C libraries; one line break reads
        // the same as an empty script.
        static char emptyScript[] = "\n";
        if (scriptTextLength == 0) return fmemopen(emptyScript, 1, "r");
        return fmemopen((void *)scriptText, scriptTextLength, "r");
    }
    char why[200];
    FILE *file = sys_OpenRegular(scriptPath, FILE_MAX_SCRIPT, why, sizeof why);
    if (!file) err_CannotLoad(scriptPath, why);
    return file;
}

// Line counting of one open read of the script: a piece that fgets returns ends a line when it
// ends in a line break (a longer line comes in several pieces).
struct LineCount {
    int32_t line = 1;  // the line the next piece starts on
    void After(const char *piece) {
        size_t n = strlen(piece);
        if (n > 0 && piece[n - 1] == '\n') line++;
    }
};

// File offsets of the header lines of the sections being read, outermost first: an inclusion
// that finds one of these again would read forever.
static thread_local long openSections[LST_MAX_NESTING];
static thread_local int openCount = 0;
// Inclusions read since the outermost section began: a section that includes another twice,
// which includes another twice, and so on, reads the file an exponential number of times.
static thread_local int inclusionCount = 0;
static thread_local size_t bytesRead = 0;
static thread_local const char *outermostSection = "";

// Counts a line read for the outermost section; false once past LST_MAX_READ.
static bool CountRead(const char *line) {
    bytesRead += strlen(line);
    return bytesRead <= LST_MAX_READ;
}

[[noreturn]] static void FailRead(void) {
    lst_Fatal(nullptr, "lst_Load(): more than %d MiB of the script read for section '%s'",
              (int)(LST_MAX_READ >> 20), outermostSection);
}

// One section being read: its file stays open and its header stays registered until the read
// ends. When a script error ends the read by unwinding (a test's exit hook) the statements it
// had added are taken back, so the caller's list stays whole.
struct OpenSection {
    FILE *file;
    PlugInEntry *list;
    PlugInEntry *const before;
    const int unwinding;
    OpenSection(FILE *f, long header, PlugInEntry *list)
        : file(f), list(list), before(list), unwinding(std::uncaught_exceptions()) {
        openSections[openCount++] = header;
    }
    ~OpenSection() {
        openCount--;
        fclose(file);
        if (std::uncaught_exceptions() > unwinding) {
            while (list != before) {
                PlugInEntry *added = list;
                list = added->next;
                added->next = nullptr;
                lst_Free(added);
            }
        }
    }
};

// A section's header inside the section being read: the section lacks its '}', or a statement
// still open lacks its ';'. Named where it breaks: the open statement's first line, or the
// header's line (the '}' belongs just before it).
[[noreturn]] static void FailHeaderInside(const ScanJoin &statement, const char *section, const char *header,
                                          int32_t headerLine) {
    char name[LST_STATEMENT_SIZE];
    size_t n = strcspn(header, " \t{");
    snprintf(name, sizeof name, "%.*s", (int)n, header);
    PlugInEntry where = {};
    if (statement.length > 0) {
        ScanStatement parts;
        scn_Statement(statement.text, (size_t)statement.length, &parts);
        char label[LST_STATEMENT_SIZE];
        snprintf(label, sizeof label, "%.*s", (int)parts.label.length, statement.text + parts.label.start);
        where.label = label;
        where.line = statement.line;
        char open = scn_Unclosed(statement.text, (size_t)statement.length);
        if (open) {
            lst_Fatal(&where, LST_WORDS_UNCLOSED_BEFORE, open, label,
                      name);
        }
        lst_Fatal(&where, LST_WORDS_NO_SEMICOLON, label, name);
    }
    where.line = headerLine;
    lst_Fatal(&where, LST_WORDS_NO_BRACE, section, name);
}

// Reads the section body after its header.
static void ReadSection(FILE *file, const char *sectionName, const char *headerName, PlugInEntry *&list,
                        LineCount &lines) {
    ScanJoin statement;
    char line[LST_STATEMENT_SIZE];
    scn_StartJoin(&statement);
    while (fgets(line, sizeof line, file)) {
        if (!CountRead(line)) FailRead();
        Record(line);
        int32_t lineNumber = lines.line;
        lines.After(line);
        // The whole line goes into the statement buffer before it is trimmed, so it must fit
        // there with its line break; a comment is dropped before it is ever joined.
        ScanSpan include;
        switch (scn_SectionLine(&statement, line, strlen(line), lineNumber, 0, &include)) {
        case SCN_LINE_PART:
        case SCN_LINE_COMMENT: continue;
        case SCN_LINE_HEADER: FailHeaderInside(statement, headerName, line, lineNumber);
        case SCN_LINE_TOO_LONG: lst_Fatal(nullptr, LST_WORDS_TOO_LONG, LST_STATEMENT_SIZE - 1, sectionName);
        case SCN_LINE_END: return;
        case SCN_LINE_INCLUDE:
            statement.text[include.start + include.length] = '\0';
            list = lst_Load(statement.text + include.start, list);
            scn_StartJoin(&statement);
            continue;
        case SCN_LINE_STATEMENT: {
            list = lst_Split(new PlugInEntry, statement.text, list);
            list->line = statement.line;
            char open = scn_Unclosed(statement.text, (size_t)statement.length);
            if (open) lst_Fatal(list, LST_WORDS_UNCLOSED, open, list->label);
            scn_StartJoin(&statement);
            continue;
        }
        }
    }
}

PlugInEntry *lst_Load(const char *sectionName, PlugInEntry *list) {
    FILE *file = OpenScript();
    if (!file) err_CannotLoad("the script text", "cannot be read");
    char line[LST_STATEMENT_SIZE];
    size_t nameLength = strlen(sectionName);
    long header = ftell(file);
    bool found = false;
    if (openCount == 0) {
        bytesRead = 0;
        outermostSection = sectionName;
    }
    LineCount lines;
    while (fgets(line, sizeof line, file)) {
        if (!CountRead(line)) {
            fclose(file);
            FailRead();
        }
        lines.After(line);
        if (strncmp(line, sectionName, nameLength) == 0) {
            found = true;
            Record(line);
            break;
        }
        header = ftell(file);
    }
    if (!found) {
        fclose(file);
        return list;
    }
    for (int i = 0; i < openCount; i++) {
        if (openSections[i] == header) {
            fclose(file);
            lst_Fatal(nullptr, LST_WORDS_INCLUDES_ITSELF, sectionName);
        }
    }
    if (openCount == 0) {
        inclusionCount = 0;
    } else if (++inclusionCount > LST_MAX_INCLUSIONS) {
        fclose(file);
        lst_Fatal(nullptr, "lst_Load(): more than %d inclusions reading section '%s'",
                  LST_MAX_INCLUSIONS, outermostSection);
    }
    if (openCount == LST_MAX_NESTING) {
        fclose(file);
        lst_Fatal(nullptr, "lst_Load(): sections included more than %d deep at '%s'",
                  LST_MAX_NESTING, sectionName);
    }
    // The section as its header names it, for messages: an inclusion's name may be cut short.
    char headerName[LST_STATEMENT_SIZE];
    snprintf(headerName, sizeof headerName, "%.*s", (int)strcspn(line, " \t{\r\n"), line);
    OpenSection open(file, header, list);
    ReadSection(file, sectionName, headerName, open.list, lines);
    return open.list;
}

// A copy of the span of text, cut to at most LST_STATEMENT_SIZE - 1 characters after lead.
static char *CopySpan(const char *lead, const char *text, ScanSpan span) {
    size_t kept = span.length < LST_STATEMENT_SIZE - 1 ? (size_t)span.length : LST_STATEMENT_SIZE - 1;
    size_t leadLength = strlen(lead);
    char *copy = new char[leadLength + kept + 1];
    memcpy(copy, lead, leadLength);
    memcpy(copy + leadLength, text + span.start, kept);
    copy[leadLength + kept] = '\0';
    return copy;
}

PlugInEntry *lst_Split(PlugInEntry *entry, const char *text, PlugInEntry *list) {
    ScanStatement parts;
    scn_Statement(text, strlen(text), &parts);
    entry->next = list;
    entry->instance = nullptr;
    entry->inputs = nullptr;
    entry->binding = parts.binding;
    entry->root = nullptr;
    entry->building = 0;
    entry->line = 0;
    entry->type = CopySpan("", text, parts.type);
    entry->label = CopySpan("", text, parts.label);
    // The parameter text begins with a blank, so that every name in it follows one.
    entry->params = CopySpan(" ", text, parts.params);
    for (char *p = entry->params; *p; p++) {
        if (*p == ',') *p = ' ';
    }
    return entry;
}

void lst_SetRoot(PlugInEntry *entry, PlugInEntry *root) {
    for (; entry; entry = entry->next) entry->root = root;
}

void lst_Free(PlugInEntry *entry) {
    while (entry) {
        PlugInEntry *next = entry->next;
        delete entry->instance;
        delete entry->inputs;
        delete[] entry->type;
        delete[] entry->label;
        delete[] entry->params;
        delete entry;
        entry = next;
    }
}
