// One statement of a scene script as the loader keeps it: what it names, the text of its
// parameters, where it begins, and the plug-ins built from it. Every part of graph/ that reads
// or builds statements includes this alone; the loader that fills the record is graph/entry.h.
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
