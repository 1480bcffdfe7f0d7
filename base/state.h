// The demo clock and the shared per-frame state that plug-ins read.
//
// The state is the thread's own: a tool that tries scenes on a thread of its own (the live
// editor's reloads) runs them on its own scene time, keys and fade, beside the shown scene.
#pragma once
#include <cstdint>

extern thread_local double timeNow;      // last clock reading, seconds since tim_Start
extern thread_local double sceneStart;   // clock value at which the current scene or phase began
extern thread_local double sceneSpeed;   // time factor of the current scene
extern thread_local int32_t fadeLevel;   // palette level of the scene output: 0 as stored, -64 black
extern thread_local uint8_t keyHit[256]; // 1 for the key taken in the previous loop iteration

void tim_Start(void);
double tim_Seconds(void);

// Scene time: (tim_Seconds() - sceneStart) * sceneSpeed, in seconds.
double tim_SceneTime(void);
