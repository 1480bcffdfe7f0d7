// Audio output: one MP3 stream decoded with libmpg123 and played through the SDL audio device.
// Its position counts bytes of decoded 16-bit PCM, at the stream's own rate and channel count
// (176 400 bytes per second for 44.1 kHz stereo), up to the sound being heard: what was handed
// to the device less what is still queued ahead of the speaker, advancing with the clock
// between the device's requests.
// SDL_AUDIODRIVER=dummy gives a silent device that still plays in real time.
#pragma once
#include <cstdint>

enum AudioResult { AUDIO_OK = 0, AUDIO_NO_DEVICE = 1, AUDIO_BAD_FILE = 2 };

// A player the music module drives; the capture tool and tests substitute their own.
class AudioPlayer {
public:
    virtual ~AudioPlayer() {}
    virtual AudioResult Open(const char *fileName) = 0;  // device and stream, not playing
    virtual void Play() = 0;                              // from the beginning
    virtual int64_t Position() = 0;                       // bytes heard; grows monotonically
    virtual void Close() = 0;                             // frees device and stream
    // Moves playback to a byte of the decoded stream (down to a whole sample frame, at most
    // the track's end); Position() then reads that byte and grows from it. Returns the byte
    // reached, or -1 when the player cannot seek.
    virtual int64_t Seek(int64_t) { return -1; }
    // Pauses (true) or resumes the sound; Position() stays still while paused.
    virtual void Pause(bool) {}
    // Bytes of decoded PCM per second of the open stream; 0 when unknown.
    virtual int64_t BytesPerSecond() { return 0; }
};

// The player over libmpg123 and SDL audio.
AudioPlayer *aud_DevicePlayer(void);

// Decodes a whole MP3 into 16-bit PCM (for the capture tool); false when unreadable.
struct PcmTrack {
    long rate = 0;
    int channels = 0;
    int16_t *samples = nullptr;  // interleaved, frames * channels values (malloc'ed)
    int64_t frames = 0;
};
bool aud_DecodeFile(const char *fileName, PcmTrack *track);
