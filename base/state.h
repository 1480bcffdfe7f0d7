// The demo clock and the shared per-frame state that plug-ins read.
//
// The state is the thread's own: a tool that tries scenes on a thread of its own (the live
// editor's reloads) runs them on its own scene time, keys and fade, beside the shown scene.
// __thread rather than thread_local: plain per-thread storage that other files reach directly,
// without the wrapper calls C++ makes for a thread_local defined elsewhere.
#pragma once
#include <cstdint>

extern __thread double timeNow;      // last clock reading, seconds since tim_Start
extern __thread double sceneStart;   // clock value at which the current scene or phase began
extern __thread double sceneSpeed;   // time factor of the current scene
extern __thread int32_t fadeLevel;   // palette level of the scene output: 0 as stored, -64 black
extern __thread uint8_t keyHit[256]; // 1 for the key taken in the previous loop iteration
extern __thread double frameMusic;   // seconds of music heard as the frame began (the player sets it)

void tim_Start(void);
double tim_Seconds(void);

// While held, every reading of the calling thread's clock gives `seconds` (a paused player's
// frame: drawn at exactly the paused moment, however long its work takes); a negative value
// lets the clock run again.
void tim_Hold(double seconds);

// Scene time: (tim_Seconds() - sceneStart) * sceneSpeed, in seconds.
double tim_SceneTime(void);
