#include "streams/fork.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/number.h"
#include "base/state.h"
#include "graph/params.h"

enum { FORK_PARAM_SIZE = 32, FORK_MAX_KEY = 255 };

// A key parameter: a quote and a character, or a decimal number. Absent or without a number,
// it is key 0, which is never hit.
static int ReadKey(PlugIn *fork, PlugInEntry *entry, const char *name) {
    const char *text = lst_String(entry, name);
    long key;
    if (text[0] == '\'') {
        key = (signed char)text[1];
    } else {
        errno = 0;
        key = strtol(text, nullptr, 10);
        if (errno == ERANGE) key = -1;
    }
    if ((unsigned long)key > FORK_MAX_KEY) plg_Fail(fork, "scan code out of range");
    return (int)key;
}

Fork::Fork(PlugInEntry *entry, PlugIn *next) : Stream(entry, next), in(nullptr) {
    char name[FORK_PARAM_SIZE];
    int num = num_Trunc(lst_Float(entry, " num=", 0));
    time = lst_Value(entry, " time=", 0);
    type = lst_Value(entry, " type=", 0);
    swi_Read(&choice, this, entry, num, num_Trunc(type->GetValue()), ReadKey, SWI_NAN_PASSES_ALL);
    inputs.assign((size_t)num, nullptr);
    for (int i = 1; i <= num; i++) {
        snprintf(name, sizeof name, " s%d=", i);
        inputs[i - 1] = lst_Stream(entry, name);
    }
    in = lst_Stream(entry, " in=");
}

IndexedImage *Fork::GetStream(int width, int height) {
    return plg_Stream(this, inputs[swi_Select(&choice, keyHit, time)], width, height);
}
