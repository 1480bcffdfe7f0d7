// Music playback: one MP3 stream, its position counted in bytes of decoded 16-bit PCM.
#pragma once

int mus_Open(const char *fileName);  // 1; on failure shows a message and ends with code 0
int mus_Play(void);
int mus_Position(void);
int mus_Close(void);                 // does nothing when not open; safe from any thread
