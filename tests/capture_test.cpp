// The capture tool on the default content: the same range twice gives the same frames, a
// range of d seconds at r frames per second gives d * r frames, each kind of video decodes
// to those frames with the music beside them (the lossless one to the very pixels), and the
// upload video is in the format sharing sites ask for.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

const std::string build = BRUM_BINARY_DIR;

// The sanitizer build makes no content; the optimised build always does.
#define SKIP_WITHOUT_CONTENT()                                                    \
    if (!fs::exists(build + "/brumtolin.dat") || !fs::exists(build + "/capture")) \
    GTEST_SKIP() << "no default content in " << build

std::vector<Bytes> Frames(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    std::vector<Bytes> frames;
    for (const std::string &n : names) frames.push_back(fx_ReadFile(n));
    return frames;
}

TEST(Capture, SameRangeTwiceGivesIdenticalFrames) {
    SKIP_WITHOUT_CONTENT();
    TempDir dir;
    struct Case { const char *range; size_t frames; } cases[] = {
        {"--from 20 --to 21 --fps 30", 30},    // the 3D intro
        {"--from 30 --to 30.5 --fps 24", 12},  // the first scene
    };
    for (const Case &c : cases) {
        std::string a = dir / "a", b = dir / "b";
        fs::remove_all(a);
        fs::remove_all(b);
        std::string cmd = build + "/capture --dir " + build + " " + c.range + " --out ";
        ASSERT_EQ(fx_Run(cmd + a + " 2>/dev/null"), 0) << c.range;
        ASSERT_EQ(fx_Run(cmd + b + " 2>/dev/null"), 0) << c.range;
        std::vector<Bytes> fa = Frames(a), fb = Frames(b);
        EXPECT_EQ(fa.size(), c.frames) << c.range;
        EXPECT_TRUE(fa == fb) << c.range;
        ASSERT_FALSE(fa.empty());
        EXPECT_NE(fa.front(), fa.back()) << c.range << ": the picture should move";
    }
}

// The title's pause is the program waiting with nothing new to show: the display seam tells the
// capture, which writes the held picture once per frame of the rate, and the pause ends on time.
TEST(Capture, TheTitlesPauseIsOneHeldFrameAtEveryStep) {
    SKIP_WITHOUT_CONTENT();
    TempDir dir;
    ASSERT_EQ(fx_Run(build + "/capture --dir " + build + " --from 9.5 --to 13 --fps 10 --out " + (dir / "p") +
                     " 2>/dev/null"), 0);
    std::vector<Bytes> frames = Frames(dir / "p");
    ASSERT_EQ(frames.size(), 35u);
    for (const Bytes &f : frames) EXPECT_TRUE(f == frames.front());
    // Past the pause the title fades: the picture changes again.
    fs::remove_all(dir / "p");
    ASSERT_EQ(fx_Run(build + "/capture --dir " + build + " --from 13 --to 14 --fps 10 --out " + (dir / "p") +
                     " 2>/dev/null"), 0);
    frames = Frames(dir / "p");
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_NE(frames.front(), frames.back());
}

TEST(Capture, OneSceneByItsKey) {
    SKIP_WITHOUT_CONTENT();
    TempDir dir;
    ASSERT_EQ(fx_Run(build + "/capture --dir " + build + " --scene 5 --seconds 0.5 --fps 20 --out " +
                     (dir / "s") + " 2>/dev/null"), 0);
    EXPECT_EQ(Frames(dir / "s").size(), 10u);
    // A key that is no scene's would wait for a scene that never comes: refused at once.
    EXPECT_EQ(fx_Run(build + "/capture --dir " + build + " --scene x --out " + (dir / "x") + " 2>/dev/null"), 2);
}

// ffprobe's answer for one stream entry of the file, "" when there is none.
std::string Probe(const std::string &file, const char *stream, const char *entry) {
    std::string out;
    fx_Run(std::string("ffprobe -v error -count_frames -select_streams ") + stream + " -show_entries stream=" +
               entry + " -of default=nokey=1:noprint_wrappers=1 " + file,
           &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

TEST(Capture, VideosDecodeToTheFramesWithTheMusic) {
    SKIP_WITHOUT_CONTENT();
    if (fx_Run("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffprobe";
    TempDir dir;
    struct Case { const char *option, *width, *height, *pixels; } cases[] = {
        {"", "640", "480", "yuv444p"},
        {"--compatible", "1280", "960", "yuv420p"},
        {"--lossless", "640", "480", "gbrp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        std::string video = dir / "v.mp4";
        ASSERT_EQ(fx_Run(build + "/capture --dir " + build + " --from 30 --to 31.5 --fps 30 " + c.option +
                         " --video " + video + " 2>/dev/null"), 0);
        EXPECT_EQ(Probe(video, "v:0", "nb_read_frames"), "45");
        EXPECT_EQ(Probe(video, "v:0", "width"), c.width);
        EXPECT_EQ(Probe(video, "v:0", "height"), c.height);
        EXPECT_EQ(Probe(video, "v:0", "pix_fmt"), c.pixels);
        EXPECT_NEAR(atof(Probe(video, "v:0", "duration").c_str()), 1.5, 0.05);
        EXPECT_EQ(Probe(video, "a:0", "codec_type"), "audio");
        EXPECT_NEAR(atof(Probe(video, "a:0", "duration").c_str()), 1.5, 0.05);
    }
    // The lossless video holds exactly the frames written as pictures.
    std::string video = dir / "l.mp4", frames = dir / "f";
    ASSERT_EQ(fx_Run(build + "/capture --dir " + build + " --from 30 --to 30.2 --fps 30 --lossless --video " +
                     video + " 2>/dev/null"), 0);
    ASSERT_EQ(fx_Run(build + "/capture --dir " + build + " --from 30 --to 30.2 --fps 30 --out " + frames +
                     " 2>/dev/null"), 0);
    std::string fromVideo = dir / "v.rgb", fromPictures = dir / "p.rgb";
    ASSERT_EQ(fx_Run("ffmpeg -v error -i " + video + " -vsync 0 -f rawvideo -pix_fmt rgb24 " + fromVideo), 0);
    ASSERT_EQ(fx_Run("ffmpeg -v error -i " + frames + "/frame%06d.png -f rawvideo -pix_fmt rgb24 " + fromPictures), 0);
    Bytes a = fx_ReadFile(fromVideo), b = fx_ReadFile(fromPictures);
    EXPECT_EQ(a.size(), (size_t)6 * 640 * 480 * 3);
    EXPECT_TRUE(a == b);
}

// ffprobe's key=value answer for the entries of one stream.
std::map<std::string, std::string> Stream(const std::string &file, const char *stream, const char *entries) {
    std::string out;
    fx_Run(std::string("ffprobe -v error -select_streams ") + stream + " -show_entries stream=" + entries +
               " -of default=noprint_wrappers=1 " + file,
           &out);
    std::map<std::string, std::string> values;
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = out.substr(start, end - start);
        size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

TEST(Capture, UploadVideoIsUhdSixtyFramesBt709WithAacAt48kHz) {
    SKIP_WITHOUT_CONTENT();
    if (fx_Run("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffprobe";
    TempDir dir;
    std::string video = dir / "u.mp4";
    ASSERT_EQ(fx_Run(build + "/capture --dir " + build + " --from 30 --to 31 --upload " + video + " 2>/dev/null"), 0);
    std::map<std::string, std::string> v = Stream(video, "v:0",
        "codec_name,profile,width,height,pix_fmt,r_frame_rate,nb_frames,color_range,color_space,color_transfer,"
        "color_primaries");
    const std::pair<const char *, const char *> wantVideo[] = {
        {"codec_name", "h264"}, {"profile", "High"}, {"width", "3840"}, {"height", "2160"},
        {"pix_fmt", "yuv420p"}, {"r_frame_rate", "60/1"}, {"nb_frames", "60"}, {"color_range", "tv"},
        {"color_space", "bt709"}, {"color_transfer", "bt709"}, {"color_primaries", "bt709"},
    };
    for (const auto &w : wantVideo) EXPECT_EQ(v[w.first], w.second) << w.first;
    std::map<std::string, std::string> a = Stream(video, "a:0", "codec_name,profile,sample_rate,channels,duration");
    const std::pair<const char *, const char *> wantAudio[] = {
        {"codec_name", "aac"}, {"profile", "LC"}, {"sample_rate", "48000"}, {"channels", "2"},
    };
    for (const auto &w : wantAudio) EXPECT_EQ(a[w.first], w.second) << w.first;
    EXPECT_NEAR(atof(a["duration"].c_str()), 1.0, 0.05);
    // +faststart: the index (moov) ahead of the media data (mdat), so playback and processing
    // can begin before the whole file has arrived.
    Bytes file = fx_ReadFile(video);
    std::string head(file.begin(), file.begin() + std::min<size_t>(file.size(), 4096));
    size_t moov = head.find("moov"), mdat = std::string(file.begin(), file.end()).find("mdat");
    EXPECT_NE(moov, std::string::npos);
    EXPECT_LT(moov, mdat);
}

}  // namespace
