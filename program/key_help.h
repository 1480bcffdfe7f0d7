// The keys of the demo and of live, one row a key or group of keys: the programs' --help, their
// manual pages and the manual's cheat sheet all print these rows, so they say the same.
#pragma once

struct KeyHelp {
    const char *keys;  // as a reader presses them: "Left, Right", "F11, Alt+Enter"
    const char *what;  // what they do, a few words
};

// The demo's keys while it plays.
extern const KeyHelp key_DemoKeys[];
extern const int key_DemoKeyCount;
// live's keys (the scenes get every other key, as in the demo).
extern const KeyHelp key_LiveKeys[];
extern const int key_LiveKeyCount;
