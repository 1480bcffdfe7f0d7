// Passes on the value of one of several inputs, switched by keys (step keys, one key per input,
// one cycling key) or by a table of switching times. Only the selected input is requested.
#pragma once

#include <memory>

#include "graph/plugin.h"
#include "values/switcher.h"

class Selector : public Value {
public:
    static const ParamTable params;  // what it reads from its statement
    std::unique_ptr<PlugIn *[]> inputs;  // num references (the plug-ins are not owned)
    PlugIn *type;     // requested once at construction for the mode
    PlugIn *time;     // time source of the time table
    Switcher choice;  // mode, keys or times, and the selected input

    Selector(PlugInEntry *entry, PlugIn *next);
    float GetValue() override;
};
