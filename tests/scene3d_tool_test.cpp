// The scene3d command: its listing of a scene, its rendering to a PPM, and its failures.
#include <gtest/gtest.h>

#include <string>

#include "support/fixtures.h"
#include "support/png_support.h"
#include "support/tds_writer.h"

using namespace tw;

namespace {

// Each test gets a fresh archive holding one small scene, a palette, three flat textures and an
// entry that is no scene, then runs the built command on it as a separate process and judges it by
// exit status, output text and written file.
class TdsToolTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string archive;
    void SetUp() override {
        // Vertices are in file order (x, z, y), so this square in the file's x-z plane stands
        // upright facing the default camera.
        Bytes quad = Mesh("quad", {Vertices({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}),
                                   Mappings({{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
                                   Faces({{0, 1, 2}, {0, 2, 3}}, {FaceMaterial("m1", {0, 1})}), IdentityMatrix()});
        // A mesh with no faces and no object node, so the listing has to show zeros for its node,
        // parent and keys.
        Bytes loose = Mesh("loose", {Vertices({{0, 0, 0}}), IdentityMatrix()});
        // Both position keys hold the origin: the listing counts two, yet the quad stays centred
        // at whichever frame is rendered.
        Bytes scene = SimpleScene({quad, loose}, {ObjectNode(4, "quad", 0xFFFF, {PosKey(0, 0, 0, 0), PosKey(9, 0, 0, 0)}, {RotKey(0, 0, 0, 0, 1)})});
        Bytes palette(768);
        // A grey ramp in 6-bit steps: index 200 gives 200 / 4 = 50 out of 63.
        for (int i = 0; i < 256; i++) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = (uint8_t)(i / 4);
        auto flat = [](int value) {
            PngPicture p;
            p.width = p.height = 256;
            p.sample = [value](uint32_t, uint32_t, int) { return value; };
            return pt_Png(p);
        };
        archive = dir / "a.dat";
        fx_WriteFile(archive, fx_ArchiveBytes({{"01/s.3ds", scene}, {"01/p.pal", palette},
                                               {"01/a.png", flat(40)}, {"01/b.png", flat(200)},
                                               {"01/c.png", flat(120)}, {"01/bad.3ds", Bytes(3, 1)}}));
    }
    static std::string Tool() { return std::string(BRUM_BINARY_DIR) + "/scene3d"; }
};

TEST_F(TdsToolTest, ListsTheScene) {
    std::string out;
    ASSERT_EQ(fx_Run(Tool() + " " + archive + " 01/s.3ds", &out), 0);
    EXPECT_EQ(out,
              "frames 0 100\n"
              "material m0\n"
              "material m1\n"
              "material m2\n"
              "mesh quad vertices 4 faces 2 node 4 parent 65535 poskeys 2 rotkeys 1\n"
              "mesh loose vertices 1 faces 0 node 0 parent 0 poskeys 0 rotkeys 0\n"
              "camera cam poskeys 1 targetkeys 1\n");
}

TEST_F(TdsToolTest, RendersAColourPicture) {
    std::string ppm = dir / "out.ppm";
    ASSERT_EQ(fx_Run(Tool() + " " + archive + " 01/s.3ds --render 3 " + ppm + " --pal 01/p.pal --tex 01/a.png,01/b.png,01/c.png"), 0);
    Bytes image = fx_ReadFile(ppm);
    const std::string header = "P6\n640 480\n255\n";
    ASSERT_EQ(image.size(), header.size() + 640 * 480 * 3);
    EXPECT_EQ(std::string(image.begin(), image.begin() + header.size()), header);
    // Reads the red byte only, which is enough because the palette is grey.
    auto pixel = [&](int x, int y) { return image[header.size() + (y * 640 + x) * 3]; };
    // The quad's material m1 takes the second texture, and a face square to the view keeps its
    // index, so 50 * 255 / 63 gives 202 in whole numbers.
    EXPECT_EQ(pixel(320, 240), 50 * 255 / 63);  // texture 1 (200) facing the camera: index 200
    // The quad reaches only about 58 pixels from the centre, so the corner keeps index 0, which is
    // black.
    EXPECT_EQ(pixel(5, 5), 0);
}

TEST_F(TdsToolTest, NamesTheFailure) {
    struct Case {
        std::string args;
        const char *message;
    } cases[] = {
        {dir / "none.dat" + " 01/s.3ds", "cannot open the archive"},
        {archive + " 01/x.3ds", "no entry '01/x.3ds'"},
        {archive + " 01/bad.3ds", "'01/bad.3ds' cannot be read as a 3DS scene"},
        {archive + " 01/s.3ds --render 0 " + dir / "o.ppm" + " --pal 01/none --tex 01/a.png,01/b.png,01/c.png", "no 768-byte palette"},
        {archive + " 01/s.3ds --render 0 " + dir / "o.ppm" + " --pal 01/p.pal --tex 01/a.png,01/b.png", "three comma-separated"},
        {archive + " 01/s.3ds --render 0 " + dir / "o.ppm" + " --pal 01/p.pal --tex 01/a.png,01/s.3ds,01/c.png", "texture '01/s.3ds' cannot be read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        // The error stream is folded into the captured text, so the message is found whichever
        // stream carries it.
        EXPECT_NE(fx_Run(Tool() + " " + c.args + " 2>&1", &out), 0);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

}  // namespace
