// The timeline panel: the whole demo along the music, its blocks (title, black, intro, every
// scene with its key and section), the music's loudness beneath, where it plays, and the loop.
// A click seeks, a drag scrubs, a drag with shift or the right button marks the loop; buttons
// pause and play, jump to a scene, clear the loop. The music table's beats and bars are marked
// over the loudness; with "snap" (or Ctrl held) a seek, a scrub and a loop's ends land on the
// nearest beat.
#pragma once
#include <vector>

#include "tools/live/envelope.h"
#include "tools/live/panel_actions.h"
#include "tools/live/panel_blocks.h"
#include "tools/live/session.h"

struct TimelinePanel {
    MusicEnvelope envelope;
    std::vector<WbBlock> blocks;  // for blocksBps bytes a second of music
    int blocksBps = 0;
    bool scrubbing = false;
    float scrubX = -1;      // where the last seek of a scrub was asked, in pixels
    bool marking = false;   // a loop range is being dragged out
    double markFrom = 0;    // music seconds
    bool snap = false;      // seeks, scrubs and loops land on the music's beats
};

// The beat of table nearest to music second t; t itself without a table or beats.
double wb_SnapToBeat(const MusicTable *table, double t);

// The music byte a seek to t lands on: a whole sample frame (4 bytes) at or before it, or for a
// time snapped to a beat at or after it, so that the beat has begun there (a bar's phase is 0 on
// its first beat, not just short of 1).
int64_t wb_SeekBytes(double t, int bytesPerSecond, bool snapped);

void wb_DrawTimeline(const LiveSession &session, TimelinePanel *panel, WbActions *actions, float scale);
