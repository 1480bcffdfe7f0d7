// The demo's timeline, worked out in one place: the title picture, one second of black as the
// music starts, the 3D intro, the scenes switched by the music's position, and the end
// picture once the music passes its last position. The program runs it; the tools ask it
// where the demo is at a music position or a demo time, and how long the whole demo lasts.
//
// Demo time counts seconds from the title's first frame; the music starts when the title has
// gone, so music positions count from the black that follows it. The lengths are the nominal
// ones: a run at a frame rate adds at most a frame to each still picture's loops, and a scene
// switch by the table fades out for a few frames before the next scene comes on.
#pragma once
#include <cstdint>

enum DemoPhase { DEMO_STARTING, DEMO_TITLE, DEMO_BLANK, DEMO_INTRO, DEMO_SCENES, DEMO_END, DEMO_DONE };

// After the title the music starts with this much black, then the 3D intro (at this many
// keyframes per second), then the first scene.
const double DEMO_BLANK_SECONDS = 1.0, DEMO_INTRO_SECONDS = 10.0, DEMO_INTRO_FRAMES_PER_SECOND = 10.0;

struct DemoPoint {
    DemoPhase phase;    // DEMO_TITLE to DEMO_DONE
    int scene;          // key of the scene on screen in DEMO_SCENES, else 0
    double phaseTime;   // seconds since the phase began
    double sceneTime;   // in DEMO_SCENES the scene's own time (phaseTime since the scene came
                        // on, times the scene's speed); elsewhere phaseTime
};

// Where the demo is at a music position (bytes of decoded PCM since the music started).
DemoPoint tml_AtPosition(int64_t bytes, int bytesPerSecond);
// Where the demo is at a demo time.
DemoPoint tml_AtTime(double seconds, int bytesPerSecond);

// The music byte at which the scene of key comes on: the first scene after the black and the
// intro, the others the first whole sample frame past the table's position for them (4 bytes:
// 16-bit stereo, and a whole number of 16-bit mono frames), so a seek there lands past it.
// -1 for a key that is no scene's.
int64_t tml_SceneStart(int key, int bytesPerSecond);
// The music seconds the scene of key runs over: from its start to the next scene's, the last
// scene to the music's last position. False (nothing set) for a key that is no scene's.
bool tml_SceneSpan(int key, int bytesPerSecond, double *from, double *to);
// The scene the table has on screen at a music byte past the first scene's start.
int tml_SceneAt(int64_t bytes);

double tml_TitleSeconds(void);                   // the title picture, revealed, held and faded
double tml_EndSeconds(void);                     // the end picture's cover
double tml_DemoSeconds(int bytesPerSecond);      // from the title's first frame to the end
