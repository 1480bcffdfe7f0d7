// The loader that reads a section of the scene script into a list of statements
// (graph/statement.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "graph/statement.h"

// Reads the named section (and the sections it includes) and puts its statements in front of
// list; returns the new head.
PlugInEntry *lst_Load(const char *sectionName, PlugInEntry *list);
// Fills entry from one statement's text (graph/scanner.h says how it is split; the parameter
// text is kept as " " and its word with each ',' a blank) and puts it in front of list; returns
// entry. The text is not changed.
PlugInEntry *lst_Split(PlugInEntry *entry, const char *text, PlugInEntry *list);
void lst_SetRoot(PlugInEntry *entry, PlugInEntry *root);
void lst_Free(PlugInEntry *entry);

// The script file the loader reads; "brumtolin.plg" unless a test or tool points it elsewhere.
void lst_SetScript(const char *path);
const char *lst_Script(void);
// Reads the script from the length bytes at text instead of the file (an editor's unsaved
// buffer); nullptr goes back to the file. The text must stay unchanged while sections load.
// Per thread: each thread that loads sections chooses its own.
void lst_SetScriptText(const char *text, size_t length);
// The text set for this thread (nullptr: the file), and its length.
const char *lst_ScriptText(size_t *length);
// What section reads took: the running CRC-32 of their bytes and the count of them. Two reads
// that take the same bytes build the same scene, so this is what a build was made from, kept in
// a few bytes however much an outermost section reads (up to its 16 MiB).
struct LstReadSum {
    uint32_t crc = 0xFFFFFFFFu;
    uint64_t bytes = 0;
    bool operator==(const LstReadSum &other) const { return crc == other.crc && bytes == other.bytes; }
};
// From this call on, every line this thread's section reads take (each header found, and every
// line read after it, inclusions too) goes into *into; nullptr stops.
void lst_RecordReads(LstReadSum *into);
