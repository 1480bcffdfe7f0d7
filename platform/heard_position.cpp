#include "platform/heard_position.h"

namespace {
const int64_t kNanosPerSecond = 1000000000;
}

HeardPosition::HeardPosition(int64_t bytesPerSecond, int frameBytes)
    : bytesPerSecond(bytesPerSecond > 0 ? bytesPerSecond : 0),
      frameBytes(frameBytes > 0 ? frameBytes : 1) {}

void HeardPosition::OnCallback(int64_t handedTotal, int64_t bufferBytes, int64_t nowNanos) {
    if (bufferBytes < 0) bufferBytes = 0;
    int64_t queued = handedTotal - handed;  // what this callback added to the track
    if (queued > bufferBytes) queued = bufferBytes;
    if (queued < 0) queued = 0;
    handed = handedTotal;
    base = handedTotal - queued;
    baseNanos = nowNanos;
    this->bufferBytes = bufferBytes;
    started = true;
}

void HeardPosition::Restart(int64_t at) {
    if (at < 0) at = 0;
    at -= at % frameBytes;
    started = false;
    handed = base = reported = at;
}

int64_t HeardPosition::At(int64_t nowNanos) {
    if (!started) return reported;
    int64_t elapsed = nowNanos > baseNanos ? nowNanos - baseNanos : 0;
    // The clock carries the position at most one buffer past base. Past the time one buffer
    // takes to play the advance is that buffer, which also keeps elapsed x bytesPerSecond
    // within 64 bits however long the gap since the last callback.
    int64_t advance = bytesPerSecond > 0 ? bufferBytes : 0;
    if (bytesPerSecond > 0 && elapsed <= bufferBytes * kNanosPerSecond / bytesPerSecond)
        advance = elapsed * bytesPerSecond / kNanosPerSecond;
    int64_t heard = base + advance;
    if (heard > handed) heard = handed;
    heard -= heard % frameBytes;
    if (heard < reported) heard = reported;
    reported = heard;
    return heard;
}
