/*
 * Passes on the picture of one input stream, picked by a Switcher. The constructor asks type once
 * to fix the mode, has swi_Read fill choice with the keys or times, handing it ReadKey to parse
 * key parameters, and then looks up the inputs. Each GetStream call has swi_Select update the
 * choice and asks just the input at the index it returns.
 */
#include "streams/fork.h"

#include <cerrno>
#include <cstdlib>

#include "base/number.h"
#include "base/state.h"
#include "graph/inputs.h"
#include "graph/params.h"

// The constructor and forkSwitching index forkRows by these, so a row added or moved there must be
// added or moved here too.
enum {  // the rows of forkRows
    FORK_ROW_NUM, FORK_ROW_TYPE, FORK_ROW_TIME, FORK_ROW_S, FORK_ROW_IN,
    FORK_ROW_INC, FORK_ROW_DEC, FORK_ROW_K, FORK_ROW_KEY, FORK_ROW_T,
};
static const ParamRow forkRows[] = {
    {"num", PARAM_NUMBER, "0", "2..4096", "how many streams there are to choose from", {true, 2, 4096}},
    {"type", PARAM_VALUE, "0", "0..3", "how they are switched: 0 step keys, 1 a key each, 2 one cycling key, 3 a table of times", {true, 0, 3, PAR_CHOICES(par_SwitchChoices)}},
    {"time", PARAM_VALUE, "0", "seconds", "type 3: the time held against t1, t2, ..."},
    {"s<n>", PARAM_STREAM, "a blank canvas", "any stream", "stream n, for n from 1 to num, asked at the fork's own size"},
    {"in", PARAM_STREAM, "a blank canvas", "any stream", "looked up but never drawn (kept for old scripts)"},
    {"inc", PARAM_KEY, "0 (never)", "'c or 0..255", "type 0: the key that selects the next input", PAR_KEY_LIMITS},
    {"dec", PARAM_KEY, "0 (never)", "'c or 0..255", "type 0: the key that selects the previous input", PAR_KEY_LIMITS},
    {"k<n>", PARAM_KEY, "0 (never)", "'c or 0..255", "type 1: the key that selects input n", PAR_KEY_LIMITS},
    {"key", PARAM_KEY, "0 (never)", "'c or 0..255", "type 2: the one key that steps through the inputs, wrapping", PAR_KEY_LIMITS},
    {"t<n>", PARAM_NUMBER, "0", "seconds", "type 3: input n is selected once time= has passed this"},
};
const ParamTable Fork::params = {
    "One of several streams, switched by keys or by a table of times; only the chosen one is drawn.",
    forkRows, (int)(sizeof forkRows / sizeof forkRows[0])};

static const SwitchRows forkSwitching = {
    &forkRows[FORK_ROW_INC], &forkRows[FORK_ROW_DEC], &forkRows[FORK_ROW_K], &forkRows[FORK_ROW_KEY], &forkRows[FORK_ROW_T],
};

enum { FORK_MAX_KEY = 255 };

// A key parameter: a quote and a character, or a decimal number. Absent or without a number,
// it is key 0, which is never hit.
static int ReadKey(PlugIn *fork, PlugInEntry *entry, const ParamRow &row, int member) {
    const char *text = lst_String(entry, row, member);
    long key;
    if (text[0] == '\'') {
        // The signed cast gives the same result whether or not the platform's char is signed: 'a
        // is 97, a byte above 127 turns negative and is refused below, and a lone quote gives key
        // 0.
        key = (signed char)text[1];
    } else {
        errno = 0;
        key = strtol(text, nullptr, 10);
        if (errno == ERANGE) key = -1;
    }
    // Seen as unsigned, a negative key becomes huge, so one comparison refuses both ends: -1 and
    // 256 fail, 0 and 255 pass.
    if ((unsigned long)key > FORK_MAX_KEY) plg_Fail(fork, "scan code out of range");
    return (int)key;
}

Fork::Fork(PlugInEntry *entry, PlugIn *next) : Stream(entry, next), in(nullptr) {
    int num = num_Trunc(lst_Float(entry, forkRows[FORK_ROW_NUM]));
    time = lst_Value(entry, forkRows[FORK_ROW_TIME]);
    type = lst_Value(entry, forkRows[FORK_ROW_TYPE]);
    // The mode is fixed here, so a type value that changes later has no effect.
    swi_Read(&choice, this, entry, forkSwitching, num, num_Trunc(plg_Value(type)), ReadKey, SWI_NAN_PASSES_ALL);
    inputs.assign((size_t)num, nullptr);
    // Scripts count streams from 1 and the vector from 0: s1 goes to inputs[0].
    for (int i = 1; i <= num; i++) inputs[i - 1] = lst_Stream(entry, forkRows[FORK_ROW_S], i);
    in = lst_Stream(entry, forkRows[FORK_ROW_IN]);
}

IndexedImage *Fork::GetStream(int width, int height) {
    return plg_Stream(this, inputs[swi_Select(&choice, keyHit, time)], width, height);
}
