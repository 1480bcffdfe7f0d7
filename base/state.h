// The demo clock and the shared per-frame state that plug-ins read.
#pragma once
#include <cstdint>

extern double timeNow;      // last clock reading, seconds since tim_Start
extern double sceneStart;   // clock value at which the current scene or phase began
extern double sceneSpeed;   // time factor of the current scene
extern int32_t fadeLevel;   // palette level of the scene output: 0 as stored, -64 black
extern uint8_t keyHit[256]; // 1 for the key taken in the previous loop iteration

void tim_Start(void);
double tim_Seconds(void);

// Scene time: (tim_Seconds() - sceneStart) * sceneSpeed, in seconds.
double tim_SceneTime(void);
