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
// VIDEO_VIEWING: H.264 at 640 x 480 with full-resolution chroma (4:4:4) and a low CRF, so
//   palette art keeps its sharp colour edges; desktop players (mpv, VLC, ffplay) play it.
// VIDEO_COMPATIBLE: the picture doubled to 1280 x 960 in H.264 4:2:0, which every player and
//   browser plays; each source pixel still has a chroma sample of its own. Larger and slower.
// VIDEO_LOSSLESS: H.264 RGB at qp 0, every pixel exact, for archiving.
// VIDEO_UPLOAD: for video-sharing sites, which re-encode and blur a small picture: every pixel a
//   4 x 4 block centred in a 3840 x 2160 frame (YUV_UPLOAD), 4:2:0 in BT.709, H.264 High at the
//   bitrate they ask for 2160p60, AAC-LC 48 kHz stereo, the index at the front of the mp4.
enum VideoQuality { VIDEO_VIEWING, VIDEO_COMPATIBLE, VIDEO_LOSSLESS, VIDEO_UPLOAD };
FrameWriter *fw_Video(const std::string &file, int fps, VideoQuality quality);
// ffmpeg's encoder options for the quality.
std::vector<std::string> fw_EncoderArgs(VideoQuality quality);

// Encodes an RGB picture as a PNG file's bytes (for the folder writer and tests).
std::string fw_EncodePng(const uint8_t *rgb, int width, int height);
// Encodes a picture of palette indices: a palette PNG through rgb768 (256 entries of red,
// green, blue 0..255), or with rgb768 null a grey one whose levels are the indices.
std::string fw_EncodeIndexedPng(const uint8_t *indices, int width, int height, const uint8_t *rgb768);
