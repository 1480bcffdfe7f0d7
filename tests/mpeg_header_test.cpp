// The first frame header of an MP3: files made by lame at several rates and channel counts,
// with and without an ID3v2 tag, and data with no header or a tag that runs past the end.
#include <gtest/gtest.h>

#include <string>

#include "platform/mpeg_header.h"
#include "support/fixtures.h"

namespace {

TEST(MpegHeader, RateAndChannelsOfEncodedFiles) {
    TempDir dir;
    struct Case { int rate, channels; const char *extra; } cases[] = {
        {44100, 2, ""}, {48000, 1, ""}, {22050, 2, ""}, {32000, 1, "--add-id3v2 --tt Title"},
        {11025, 1, "--add-id3v2 --ta Artist"}, {44100, 2, "--add-id3v2 --pad-id3v2-size 5000"},
    };
    for (const Case &c : cases) {
        std::string wav = dir / "t.wav", mp3 = dir / "t.mp3";
        std::string make = "ffmpeg -v error -y -f lavfi -i sine=f=440:d=0.3:r=" + std::to_string(c.rate) +
                           " -ac " + std::to_string(c.channels) + " " + wav;
        ASSERT_EQ(fx_Run(make), 0);
        ASSERT_EQ(fx_Run(std::string("lame --quiet ") + c.extra + " " + wav + " " + mp3), 0);
        Bytes bytes = fx_ReadFile(mp3);
        MpegFormat f{};
        ASSERT_EQ(mph_Read(bytes.data(), bytes.size(), &f), 1) << c.rate << " " << c.extra;
        EXPECT_EQ(f.rate, c.rate);
        EXPECT_EQ(f.channels, c.channels);
    }
}

TEST(MpegHeader, NothingToFind) {
    struct Case { const char *why; Bytes bytes; } cases[] = {
        {"empty", {}},
        {"no sync", Bytes(1000, 0x55)},
        {"sync with a reserved version", {0xFF, 0xE8, 0x90, 0x00}},
        {"sync with a bad bitrate", {0xFF, 0xFB, 0xF0, 0x00}},
        {"sync with a reserved rate", {0xFF, 0xFB, 0x9C, 0x00}},
        {"a tag longer than the file", {'I', 'D', '3', 4, 0, 0, 0, 0, 0x7F, 0x7F, 0xFF, 0xFB, 0x90, 0x00}},
        {"a header cut short", {0xFF, 0xFB, 0x90}},
    };
    for (const Case &c : cases) {
        MpegFormat f{};
        EXPECT_EQ(mph_Read(c.bytes.data(), c.bytes.size(), &f), 0) << c.why;
    }
    Bytes plain = {0, 0, 0xFF, 0xFB, 0x90, 0xC0};  // MPEG 1 layer III, 44.1 kHz, mono
    MpegFormat f{};
    ASSERT_EQ(mph_Read(plain.data(), plain.size(), &f), 1);
    EXPECT_EQ(f.rate, 44100);
    EXPECT_EQ(f.channels, 1);
}

}  // namespace
