// The position of the sound being heard, from the audio callbacks and a monotonic clock.
//
// Each callback hands the device one buffer; when it runs, that buffer is still queued ahead
// of the speaker, so the sound heard at that moment is
//     heard = handedTotal - bufferBytes.
// Past the end of the track a buffer is only partly the track (the rest is silence), so what
// is queued of the track is at most what this callback added: heard is never below the count
// handed at the callback before.
// Between callbacks the position advances with the clock at the stream's byte rate
// (rate x channels x 2 bytes per second), from the heard value at the last callback, by at
// most one buffer and never past the bytes handed: a late callback makes it wait at the
// bytes handed instead of guessing beyond them, and after the end of the track (the handed
// count stops growing) it runs up to the last byte and stays there. It never goes backwards
// and is aligned down to whole sample frames.
//
// Pure arithmetic on the caller's clock (nanoseconds of any monotonic clock); one thread
// calls both methods, so the audio callback only has to publish what it handed and when.
#pragma once
#include <cstdint>

class HeardPosition {
public:
    HeardPosition() {}
    // bytesPerSecond = rate x channels x 2; frameBytes = channels x 2 (the alignment unit).
    HeardPosition(int64_t bytesPerSecond, int frameBytes);

    // A callback at nowNanos has handed handedTotal bytes so far, bufferBytes of them still
    // queued ahead of the speaker.
    void OnCallback(int64_t handedTotal, int64_t bufferBytes, int64_t nowNanos);

    // The stream jumped to byte at (a seek): reads at until the next callback, whose buffer
    // starts there. Called while no callback runs.
    void Restart(int64_t at);

    // Bytes heard at nowNanos; 0 until the first callback. Remembers what it reported so the
    // next answer is never smaller.
    int64_t At(int64_t nowNanos);

private:
    int64_t bytesPerSecond = 0;
    int64_t frameBytes = 1;
    bool started = false;      // a callback has been seen
    int64_t handed = 0;        // bytes handed at the last callback: never reported beyond
    int64_t base = 0;          // heard at the last callback
    int64_t baseNanos = 0;     // when the last callback ran
    int64_t bufferBytes = 0;   // how far the clock may carry the position past base
    int64_t reported = 0;      // the last answer, for monotonicity
};
