// Scene script statements and the loader that reads a section of the script into a list.
#pragma once
#include <cstdint>

class PlugIn;

struct PlugInEntry {
    PlugInEntry *next;   // the statement read before this one
    PlugIn *instance;    // most recent plug-in built from this statement
    PlugIn *inputs;      // anonymous plug-ins made for this statement's parameters
    int32_t binding;     // 0 none, 1 ':' (private), 2 '=' (shared)
    char *type;
    char *label;
    char *params;        // " name=value name=value ..."
    PlugInEntry *root;   // head of the scene list this entry belongs to
    int32_t building;    // non-zero while a plug-in for this statement is being constructed
    int32_t line;        // line of the script where the statement begins, 1 for the first; 0 unknown
};

// Reads the named section (and the sections it includes) and puts its statements in front of
// list; returns the new head.
PlugInEntry *lst_Load(const char *sectionName, PlugInEntry *list);
PlugInEntry *lst_Split(PlugInEntry *entry, char *text, PlugInEntry *list);
void lst_SetRoot(PlugInEntry *entry, PlugInEntry *root);
void lst_Free(PlugInEntry *entry);

// The script file the loader reads; "brumtolin.plg" unless a test or tool points it elsewhere.
void lst_SetScript(const char *path);
const char *lst_Script(void);
