// The stream format of an MP3 file from its first frame header: sample rate and channels, so a
// player that decodes elsewhere (the browser) can count the position in bytes of 16-bit PCM at
// the track's own rate, as the native player does.
//
// An ID3v2 tag at the start is skipped (its size from its header, plus the footer when flagged).
// The first frame is the first 11-bit sync whose header has a valid version, layer, bitrate and
// sample rate; the search gives up after MPH_MAX_SEARCH bytes past the tag.
#pragma once
#include <cstddef>
#include <cstdint>

enum { MPH_MAX_SEARCH = 65536 };

struct MpegFormat {
    int rate;      // samples per second per channel
    int channels;  // 1 or 2
};

// 1 and the format when a frame header is found, 0 otherwise.
int mph_Read(const uint8_t *data, size_t size, MpegFormat *format);
