// Passes on the value of one of several inputs, switched by keys (step keys, one key per input,
// one cycling key) or by a table of switching times. Only the selected input is requested.
#pragma once

#include <memory>

#include "graph/plugin.h"

enum SelectorMode {
    SEL_STEP_KEYS = 0,
    SEL_DIRECT_KEYS = 1,
    SEL_CYCLE_KEY = 2,
    SEL_TIME_TABLE = 3
};

enum { SEL_MAX_INPUTS = 4096 };  // inputs a selector or fork may have

class Selector : public Value {
public:
    std::unique_ptr<PlugIn *[]> inputs;  // num references (the plug-ins are not owned)
    PlugIn *type;     // requested once at construction for the mode
    PlugIn *time;     // time source of the time table
    int32_t mode;
    int32_t num;
    int32_t current;  // index of the selected input
    int32_t incKey;
    int32_t decKey;
    std::unique_ptr<int32_t[]> keys;  // direct keys only
    std::unique_ptr<float[]> times;   // time table only

    Selector(PlugInEntry *entry, PlugIn *next);
    float GetValue() override;
};
