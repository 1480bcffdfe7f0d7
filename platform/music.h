// Music playback: one MP3 stream, its position counted in bytes of decoded 16-bit PCM.
#pragma once

class AudioPlayer;

int mus_Open(const char *fileName);  // 1; on failure shows a message and ends with code 0
int mus_Play(void);
int mus_Position(void);              // bytes played, as a 32-bit value
int mus_Close(void);                 // does nothing when not open; safe from any thread
// Moves playback to a byte of the decoded stream (see AudioPlayer::Seek); the byte reached,
// or -1 when nothing is open or the player cannot seek.
int mus_Seek(int bytes);
void mus_Pause(int paused);             // non-zero pauses, 0 resumes; the position holds meanwhile
// Bytes of decoded PCM per second of the open track; 176 400 (44.1 kHz stereo) when unknown.
int mus_BytesPerSecond(void);

// The player used by mus_Open; nullptr restores the audio device (tests and capture).
void mus_SetPlayer(AudioPlayer *player);
