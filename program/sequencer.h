// The scene sequencer: the scene table, the automatic switch table, and the main loop that
// draws the current scene once per iteration, fades between scenes through the palette and
// ends with the end picture or Escape.
#pragma once
#include <cstdint>

#include "base/image.h"

class PlugIn;
struct PlugInEntry;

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

struct Sequencer {
    PlugInEntry *lists[256];  // each scene's statement list
    PlugIn *outputs[256];     // each scene's output; a key selects a scene only when set
    double speeds[256];
    int current;    // key of the scene on screen
    int pending;    // key of the scene being switched to (current when none)
    int fadingOut;  // set while the screen fades out before a switch
    int frameKey;   // key taken in this iteration
    const IndexedImage *endPicture;
    const Palette *endPalette;
    IndexedImage *frame;
};

enum SeqEnd { SEQ_ESCAPE = 0, SEQ_END_OF_MUSIC = 1 };

// Shows the first scene's first frame unseen and starts its clock (no fade before it).
void seq_Begin(Sequencer *seq, int firstKey);
// Puts the scene of key on screen at once, fading in from black as after a switch (tools that
// jump around the music); the caller sets sceneStart.
void seq_Jump(Sequencer *seq, int key);

// One iteration of the main loop in two halves, for loops of their own (the live tool):
// seq_Frame moves the fade on a step, draws the current scene and, once faded out, switches
// to the pending one; seq_Input takes the key read after the frame (0 for none) with the music
// position, applies the automatic switch table, and starts a switch for a scene key. It
// returns 0 when the music has passed its last position (the end picture is then due), else 1.
void seq_Frame(Sequencer *seq);
int seq_Input(Sequencer *seq, int key, int32_t position);

// Runs the main loop until Escape, or until the music passes its last position and the end
// picture has run.
SeqEnd seq_Run(Sequencer *seq);
