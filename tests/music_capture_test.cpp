// A scene that flashes on the music's beats, captured: its brightest frames are those of the
// music table's beats, when the scene comes by the demo's own switches and when its key starts
// it in the middle of a beat alike (the values follow the music, not the scene's clock).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/archive.h"
#include "support/fixtures.h"
#include "support/stream_scene.h"
#include "values/music_table.h"

namespace fs = std::filesystem;

namespace {

const std::string build = BRUM_BINARY_DIR;

// The default content with scene06 (key 3) replaced by a flash: white kept in the share int/256
// of the beat pulse, black the rest, through a palette that runs from black to white.
struct FlashFolder {
    TempDir dir;
    std::string path = dir.path();
    FlashFolder() {
        std::string stage = dir / "stage";
        EXPECT_EQ(fx_Run(build + "/datpack extract " + build + "/brumtolin.dat " + stage + " >/dev/null"), 0);
        Bytes ramp(768);
        for (int i = 0; i < 768; i++) ramp[i] = (uint8_t)(i / 3 * 63 / 255);
        fx_WriteFile(stage + "/06/ramp.pal", ramp);
        fx_WriteFile(stage + "/06/white.png", sfx_Png(640, 480, PNG_COLOR_TYPE_PALETTE, std::vector<uint8_t>(640 * 480, 255)));
        fx_WriteFile(stage + "/06/black.png", sfx_Png(640, 480, PNG_COLOR_TYPE_PALETTE, std::vector<uint8_t>(640 * 480, 0)));
        EXPECT_EQ(fx_Run(build + "/datpack create " + path + "/brumtolin.dat " + stage + " >/dev/null"), 0);
        fs::create_symlink(build + "/brumtolin.mp3", dir / "brumtolin.mp3");
        Bytes script = fx_ReadFile(build + "/brumtolin.plg");
        std::string text(script.begin(), script.end());
        size_t from = text.find("scene06.plg {"), to = text.find("\n}", from);
        text.replace(from, to - from,
                     "scene06.plg {\n"
                     "pulse = music(what=4,decay=10);\n"
                     "white = texture(in=white.png);\n"
                     "black = texture(in=black.png);\n"
                     "fresh = shift(tex=white,type=0,x1=0,x2=0);\n"  // a mixer draws into its in=
                     "flash = mixer(in=fresh,tex=black,op=4,int=[pulse*256]);\n"
                     "output = screen(xres=640,yres=480,pal=ramp.pal,in=flash);");
        fx_WriteFile(dir / "brumtolin.plg", Bytes(text.begin(), text.end()));
    }
};

// The mean grey of every frame the capture wrote, in order; -1 for a frame of another scene
// (in colour: the flash's palette has only greys).
std::vector<double> Brightness(const std::string &frames) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(frames)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    std::vector<double> out;
    for (const std::string &name : names) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, name.c_str())) return {};
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
        double sum = 0;
        bool grey = true;
        for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
            sum += pixels[i];
            grey = grey && pixels[i] == pixels[i + 1] && pixels[i + 1] == pixels[i + 2];
        }
        out.push_back(grey ? sum / (double)(pixels.size() / 3) : -1);
    }
    return out;
}

// The frames where the flash begins: brighter than the frame before by a good step (a fade
// brightens by far less a frame), both frames of the flash's scene.
std::vector<int> Flashes(const std::vector<double> &b) {
    std::vector<int> at;
    for (size_t i = 1; i < b.size(); i++)
        if (b[i - 1] >= 0 && b[i] > b[i - 1] + 40) at.push_back((int)i);
    return at;
}

// Each flash comes with the first frame at or after a table beat: frame i of a capture at fps
// that starts at music second start is music second start + i / fps.
void ExpectFlashesOnTheBeats(const std::vector<int> &flashes, const MusicTable &table, double fps, double start) {
    ASSERT_GE(flashes.size(), 4u);
    for (int frame : flashes) {
        double music = start + frame / fps;
        // The last beat at or before the frame (a little slack for the clock's rounding).
        double beat = -1;
        for (uint32_t b : table.beats)
            if (b / 1e6 <= music + 0.002) beat = b / 1e6;
        EXPECT_LE(music - beat, 1.0 / fps + 0.002) << "the flash of frame " << frame << " (music " << music
                                                   << " s) is " << (music - beat) * 1000 << " ms after its beat";
    }
}

TEST(MusicCapture, FlashesFallOnTheTablesBeats) {
    if (!fs::exists(build + "/brumtolin.dat") || !fs::exists(build + "/capture") || !fs::exists(build + "/datpack"))
        GTEST_SKIP() << "no default content in " << build;
    FlashFolder folder;
    ASSERT_EQ(dat_Init((folder.path + "/brumtolin.dat").c_str()), 1);
    std::string why;
    std::shared_ptr<const MusicTable> table = mt_Load(&why);
    ASSERT_TRUE(table) << why;
    struct Case {
        const char *how, *options;
    } cases[] = {
        {"by its key in the middle of a beat", "--from 30 --to 34 --key 30.9:3"},
        {"by its key at another moment", "--from 30 --to 34 --key 31.13:3"},
        {"alone, by its key as the first scene begins", "--scene 3 --seconds 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        std::string frames = folder.dir / "frames";
        fs::remove_all(frames);
        std::string said;
        ASSERT_EQ(fx_Run(build + "/capture --dir " + folder.path + " " + c.options + " --fps 60 --out " + frames +
                         " 2>&1 >/dev/null | tail -1",
                         &said),
                  0);
        // "capture: N frames at 60 fps written to DIR (music from S s)": the first frame's music second.
        size_t at = said.find("(music from ");
        ASSERT_NE(at, std::string::npos) << said;
        double start = atof(said.c_str() + at + 12);
        std::vector<double> brightness = Brightness(frames);
        ASSERT_FALSE(brightness.empty());
        ExpectFlashesOnTheBeats(Flashes(brightness), *table, 60, start);
    }
}

}  // namespace
