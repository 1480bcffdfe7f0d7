#include "tools/capture/frame_writer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/screen_keys.h"
#include "platform/audio.h"
#include "tools/capture/yuv_frame.h"
#include "video/frame_convert.h"

extern char **environ;

namespace {


void ToRgb(const uint8_t *indices, const uint8_t *palette, uint8_t *rgb) {
    uint8_t lut[768];
    for (int i = 0; i < 768; i++) lut[i] = cvt_Expand6(palette[i]);
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i++) memcpy(rgb + i * 3, lut + indices[i] * 3, 3);
}

void Put32(std::string &s, uint32_t v) {
    for (int i = 3; i >= 0; i--) s.push_back((char)(v >> (8 * i)));
}

void Chunk(std::string &png, const char *type, const std::string &data) {
    Put32(png, (uint32_t)data.size());
    std::string body = std::string(type, 4) + data;
    png += body;
    Put32(png, (uint32_t)crc32(0, (const Bytef *)body.data(), (uInt)body.size()));
}

bool WriteAll(int fd, const void *data, size_t n) {
    const uint8_t *p = (const uint8_t *)data;
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k, n -= (size_t)k;
    }
    return true;
}

// Starts a program (no shell: names are never interpreted); with a pipe to its input if asked.
pid_t Spawn(const std::vector<std::string> &args, int *stdinFd) {
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (stdinFd) {
        if (pipe(fds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    }
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (stdinFd) {
        close(fds[0]);
        *stdinFd = fds[1];
    }
    return rc == 0 ? pid : -1;
}

int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PngFolder : public FrameWriter {
public:
    explicit PngFolder(const std::string &dir) : dir(dir) {
        mkdir(dir.c_str(), 0777);
        struct stat st;
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) error = "cannot make the folder '" + dir + "'";
    }
    bool Write(const uint8_t *indices, const uint8_t *palette) override {
        ToRgb(indices, palette, rgb);
        char name[32];
        snprintf(name, sizeof name, "/frame%06ld.png", count++);
        std::string path = dir + name;
        std::string png = fw_EncodePng(rgb, SCREEN_WIDTH, SCREEN_HEIGHT);
        FILE *f = fopen(path.c_str(), "wb");
        bool ok = f && fwrite(png.data(), 1, png.size(), f) == png.size();
        if (f && fclose(f) != 0) ok = false;
        if (!ok) error = "cannot write '" + path + "'";
        return ok;
    }
    bool Finish(const PcmTrack *, double) override { return Ok(); }

private:
    std::string dir;
    long count = 0;
    uint8_t rgb[SCREEN_WIDTH * SCREEN_HEIGHT * 3];
};

YuvLayout LayoutFor(VideoQuality quality) {
    switch (quality) {
    case VIDEO_COMPATIBLE: return {2, false};
    case VIDEO_UPLOAD: return YUV_UPLOAD;
    default: return {1, true};
    }
}

// How the frames' colours are to be read: BT.709 for the UHD upload, as players assume at that
// size; BT.601 for the smaller ones. Limited range either way; the tags spare players a guess.
std::vector<std::string> ColourArgs(VideoQuality quality) {
    if (quality == VIDEO_UPLOAD)
        return {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"};
    return {"-colorspace", "bt470bg", "-color_primaries", "bt470bg", "-color_trc", "smpte170m", "-color_range", "tv"};
}

// ffmpeg's options for the music and the container. Sharing sites ask for AAC-LC at 48 kHz in
// stereo and for the mp4's index at the front (+faststart), so processing starts while uploading.
std::vector<std::string> MuxArgs(VideoQuality quality) {
    if (quality == VIDEO_UPLOAD)
        return {"-c:v", "copy", "-c:a", "aac", "-profile:a", "aac_low", "-b:a", "320k", "-ar", "48000", "-ac", "2",
                "-shortest", "-movflags", "+faststart"};
    return {"-c:v", "copy", "-c:a", "aac", "-b:a", "192k", "-shortest"};
}

// Frames go to ffmpeg in the encoder's own format, so it converts nothing: planar YUV made by a
// table per palette (see yuv_frame.h), or for a lossless video the true colours as RGB.
class Video : public FrameWriter {
public:
    Video(const std::string &file, int fps, VideoQuality quality)
        : file(file), fps(fps), silent(file + ".video.mkv"), quality(quality), lossless(quality == VIDEO_LOSSLESS),
          layout(LayoutFor(quality)) {
        if (!lossless && yuv_Check(layout)) {
            error = std::string("bad frame layout: ") + yuv_Check(layout);
            return;
        }
        std::string size = lossless ? std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT)
                                    : std::to_string(yuv_Width(layout)) + "x" + std::to_string(yuv_Height(layout));
        std::vector<std::string> args = {"ffmpeg", "-y", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt",
                                         lossless ? "rgb24" : layout.fullChroma ? "yuv444p" : "yuv420p",
                                         "-s", size, "-r", std::to_string(fps)};
        if (!lossless)
            for (const std::string &a : ColourArgs(quality)) args.push_back(a);
        args.push_back("-i");
        args.push_back("-");
        for (const std::string &a : fw_EncoderArgs(quality)) args.push_back(a);
        args.push_back(silent);
        buffer.resize(lossless ? (size_t)SCREEN_WIDTH * SCREEN_HEIGHT * 3 : yuv_FrameBytes(layout));
        if (!lossless) yuv_FillBlack(layout, buffer.data());  // the border stays: frames write the picture only
        pid = Spawn(args, &pipeFd);
        if (pid < 0) error = "cannot start ffmpeg (is it installed?)";
    }
    bool Write(const uint8_t *indices, const uint8_t *palette) override {
        if (lossless)
            ToRgb(indices, palette, buffer.data());
        else
            yuv_Convert(indices, palette, layout, buffer.data());
        if (!WriteAll(pipeFd, buffer.data(), buffer.size())) {
            error = "ffmpeg stopped taking frames";
            return false;
        }
        frames++;
        return true;
    }
    bool Finish(const PcmTrack *track, double offset) override {
        close(pipeFd);
        if (Wait(pid) != 0) return Fail("ffmpeg could not encode the frames");
        std::string wav = file + ".music.wav";
        if (!track || !WriteWav(wav, *track, offset)) {
            if (rename(silent.c_str(), file.c_str()) != 0) return Fail("cannot write '" + file + "'");
            return true;
        }
        std::vector<std::string> args = {"ffmpeg", "-y", "-loglevel", "error", "-i", silent, "-i", wav};
        for (const std::string &a : MuxArgs(quality)) args.push_back(a);
        args.push_back(file);
        pid_t mux = Spawn(args, nullptr);
        bool ok = mux >= 0 && Wait(mux) == 0;
        remove(wav.c_str());
        remove(silent.c_str());
        return ok ? true : Fail("ffmpeg could not add the music");
    }

private:
    bool Fail(const std::string &message) {
        error = message;
        return false;
    }
    // The music under the frames: silence before it starts, cut where the frames end.
    bool WriteWav(const std::string &path, const PcmTrack &track, double offset) {
        if (track.frames <= 0 || track.rate <= 0) return false;
        int64_t total = (int64_t)((double)frames / fps * track.rate);
        int64_t shift = (int64_t)llround(offset * track.rate);
        int channels = track.channels;
        uint32_t dataBytes = (uint32_t)(total * channels * 2);
        std::string h = "RIFF";
        auto le = [&](uint32_t v, int n) {
            for (int i = 0; i < n; i++) h.push_back((char)(v >> (8 * i)));
        };
        le(36 + dataBytes, 4);
        h += "WAVEfmt ";
        le(16, 4), le(1, 2), le((uint32_t)channels, 2), le((uint32_t)track.rate, 4);
        le((uint32_t)(track.rate * channels * 2), 4), le((uint32_t)(channels * 2), 2), le(16, 2);
        h += "data";
        le(dataBytes, 4);
        FILE *f = fopen(path.c_str(), "wb");
        if (!f) return false;
        bool ok = fwrite(h.data(), 1, h.size(), f) == h.size();
        std::vector<int16_t> block(4096 * (size_t)channels);
        for (int64_t s = 0; s < total && ok; s += 4096) {
            int64_t n = std::min<int64_t>(4096, total - s);
            for (int64_t i = 0; i < n; i++) {
                int64_t src = s + i - shift;
                for (int c = 0; c < channels; c++)
                    block[(size_t)(i * channels + c)] =
                        (src >= 0 && src < track.frames) ? track.samples[src * channels + c] : 0;
            }
            ok = fwrite(block.data(), 2 * (size_t)channels, (size_t)n, f) == (size_t)n;
        }
        return fclose(f) == 0 && ok;
    }

    std::string file;
    int fps;
    std::string silent;
    pid_t pid = -1;
    int pipeFd = -1;
    long frames = 0;
    VideoQuality quality;
    bool lossless;
    YuvLayout layout;
    std::vector<uint8_t> buffer;  // one frame as ffmpeg takes it
};

// A PNG of 8-bit samples, channels to a pixel, of the colour type given; a PLTE chunk when
// palette is not empty.
std::string EncodePng(const uint8_t *pixels, int width, int height, int channels, char colourType,
                      const std::string &palette) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    Put32(ihdr, (uint32_t)width);
    Put32(ihdr, (uint32_t)height);
    ihdr += std::string("\x08", 1) + colourType + std::string("\x00\x00\x00", 3);  // 8-bit, no interlace
    Chunk(png, "IHDR", ihdr);
    if (!palette.empty()) Chunk(png, "PLTE", palette);
    const size_t rowBytes = (size_t)width * channels;
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * height);
    for (int y = 0; y < height; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels + y * rowBytes, pixels + (y + 1) * rowBytes);
    }
    uLongf size = compressBound((uLong)raw.size());
    std::string z(size, '\0');
    compress2((Bytef *)&z[0], &size, raw.data(), (uLong)raw.size(), 1);
    z.resize(size);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", "");
    return png;
}

}  // namespace

std::string fw_EncodePng(const uint8_t *rgb, int width, int height) {
    return EncodePng(rgb, width, height, 3, 2, "");
}

std::string fw_EncodeIndexedPng(const uint8_t *indices, int width, int height, const uint8_t *rgb768) {
    if (!rgb768) return EncodePng(indices, width, height, 1, 0, "");
    return EncodePng(indices, width, height, 1, 3, std::string((const char *)rgb768, 768));
}

FrameWriter *fw_PngFolder(const std::string &dir) { return new PngFolder(dir); }
FrameWriter *fw_Video(const std::string &file, int fps, VideoQuality quality) { return new Video(file, fps, quality); }

// Measured on the whole demo (2 cores): 4:4:4 at crf 14 "veryfast" encodes at about 2.9 times
// real time; the doubled 4:2:0 picture needs "superfast" to stay near 1.8 times.
// The upload follows what sharing sites ask for 2160p60: High profile with CABAC, two B-frames,
// a closed GOP of half a second, 53-68 Mbit/s. "superfast" is the quickest preset that keeps
// CABAC, B-frames and the 8x8 transform (so High); on 2 cores it makes about 13-15 frames a
// second against 7-8 for "veryfast", at the same bitrate, which bounds quality here.
std::vector<std::string> fw_EncoderArgs(VideoQuality quality) {
    switch (quality) {
    case VIDEO_LOSSLESS: return {"-c:v", "libx264rgb", "-preset", "ultrafast", "-qp", "0"};
    case VIDEO_COMPATIBLE: return {"-c:v", "libx264", "-preset", "superfast", "-crf", "16"};
    case VIDEO_UPLOAD:
        return {"-c:v", "libx264", "-preset", "superfast", "-profile:v", "high", "-b:v", "60M", "-maxrate", "68M",
                "-bufsize", "120M", "-g", "30", "-bf", "2"};
    default: return {"-c:v", "libx264", "-preset", "veryfast", "-crf", "14"};
    }
}
