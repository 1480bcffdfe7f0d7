// The scenes' running order as tables: each scene's key, archive folder, script section and
// speed, and the music positions at which the scene on screen gives way to the next. The one
// table of what a scene key is; the player (program/player.h) runs them.
#pragma once
#include <cstdint>

struct SceneRow {
    int key;                // character code of the scene's key
    const char *directory;  // archive directory prefix of its files
    const char *section;    // its section of the script
    double speed;           // time factor of its scene time
};
enum { SEQ_SCENES = 11, SEQ_SWITCHES = 10 };
extern const SceneRow seq_SceneTable[SEQ_SCENES];

struct SwitchRow {
    int32_t threshold;  // music position in bytes that must be passed
    int scene;          // key of the scene that must be on screen
    int target;         // key of the scene to switch to
};
extern const SwitchRow seq_SwitchTable[SEQ_SWITCHES];
enum { SEQ_END_POSITION = 17000000 };

// The row of the scene of key; nullptr for a key that is no scene's (lower-case 't' is none).
const SceneRow *seq_Row(int key);
bool seq_IsSceneKey(int key);
// The scene key a tool takes a typed key for: lower-case 't' stands for 'T' (which the program
// itself takes only as typed); 0 for a key that is no scene's.
int seq_SceneKey(int typed);
// The key of the scene the switch table brings on after the scene of key; 0 for none.
int seq_NextScene(int key);

// The key the switch table presses at a music position with `current` on screen and `pending`
// coming (the last row that holds: position strictly past its threshold, its scene on screen,
// its target not already coming); `key` when no row holds.
int seq_TableKey(int32_t position, int current, int pending, int key);
