// Where captured frames go: a folder of PNG pictures, or a video made by ffmpeg with the music.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PcmTrack;

class FrameWriter {
public:
    virtual ~FrameWriter() {}
    bool Ok() const { return error.empty(); }
    const std::string &Error() const { return error; }
    // One 640 x 480 frame of palette indices, shown through a 256-entry palette of 0..63.
    virtual bool Write(const uint8_t *indices, const uint8_t *palette768) = 0;
    // Ends the output; a video gets the track, starting offset seconds after its first frame
    // (negative: the track's first part is cut).
    virtual bool Finish(const PcmTrack *track, double offset) = 0;

protected:
    std::string error;
};

FrameWriter *fw_PngFolder(const std::string &dir);
enum VideoQuality { VIDEO_VIEWING, VIDEO_LOSSLESS };
FrameWriter *fw_Video(const std::string &file, int fps, VideoQuality quality);
// ffmpeg's encoder options for the quality.
std::vector<std::string> fw_EncoderArgs(VideoQuality quality);

// Encodes an RGB picture as a PNG file's bytes (for the folder writer and tests).
std::string fw_EncodePng(const uint8_t *rgb, int width, int height);
