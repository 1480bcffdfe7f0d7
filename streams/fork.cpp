#include "streams/fork.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "driver/state.h"
#include "graph/number.h"
#include "graph/params.h"

enum { FORK_PARAM_SIZE = 32, FORK_MAX_KEY = 255 };

// A key parameter: a quote and a character, or a decimal number. Absent or without a number,
// it is key 0, which is never hit.
static int ReadKey(Fork *fork, PlugInEntry *entry, const char *name) {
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

Fork::Fork(PlugInEntry *entry, PlugIn *next)
    : Stream(entry, next), in(nullptr), current(0), incKey(0), decKey(0) {
    char name[FORK_PARAM_SIZE];
    num = num_Trunc(lst_Float(entry, " num=", 0));
    time = lst_Value(entry, " time=", 0);
    type = lst_Value(entry, " type=", 0);
    mode = num_Trunc(type->GetValue());
    if (num < 2) plg_Fail(this, "number of forked streams must be grater then 1");
    inputs.assign((size_t)num, nullptr);
    switch (mode) {
    case FORK_DIRECT_KEYS:
        keys.resize((size_t)num);
        for (int i = 1; i <= num; i++) {
            snprintf(name, sizeof name, " k%d=", i);
            keys[i - 1] = ReadKey(this, entry, name);
        }
        break;
    case FORK_STEP_KEYS:
        incKey = ReadKey(this, entry, " inc=");
        decKey = ReadKey(this, entry, " dec=");
        break;
    case FORK_CYCLE_KEY:
        incKey = ReadKey(this, entry, " key=");
        break;
    case FORK_TIME_TABLE:
        times.resize((size_t)num);
        for (int i = 1; i <= num; i++) {
            snprintf(name, sizeof name, " t%d=", i);
            times[i - 1] = lst_Float(entry, name, 0);
        }
        break;
    default:
        plg_Fail(this, "unknown type");
    }
    for (int i = 1; i <= num; i++) {
        snprintf(name, sizeof name, " s%d=", i);
        inputs[i - 1] = lst_Stream(entry, name);
    }
    in = lst_Stream(entry, " in=");
}

IndexedImage *Fork::GetStream(int width, int height) {
    if (keyHit[FORK_RESET_KEY] && mode != FORK_TIME_TABLE) current = 0;
    switch (mode) {
    case FORK_STEP_KEYS:
        if (keyHit[decKey]) current--;
        if (keyHit[incKey]) current++;
        break;
    case FORK_CYCLE_KEY:
        if (keyHit[incKey]) current++;
        break;
    case FORK_DIRECT_KEYS:
        for (int i = 0; i < num; i++)
            if (keyHit[keys[i]]) current = i;
        break;
    case FORK_TIME_TABLE:
        for (int i = 0; i < num; i++)
            if (!(time->GetValue() <= times[i])) current = i;  // a NaN time passes too
        break;
    }
    if (current < 0) current = num - 1;
    if (current >= num) current = 0;
    return inputs[current]->GetStream(width, height);
}
