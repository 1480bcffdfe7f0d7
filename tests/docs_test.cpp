// The scene makers' manual in docs/: the page of types is what the types' tables make now,
// every type and parameter is in it, every ```plg example builds and draws with the default
// content without an error or a warning, and the gallery has its pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/archive.h"
#include "base/state.h"
#include "graph/entry.h"
#include "graph/factory.h"
#include "graph/failure.h"
#include "graph/param_check.h"
#include "graph/plugin.h"
#include "platform/clock.h"
#include "program/demo.h"
#include "program/plugin_types.h"
#include "support/fakes.h"
#include "support/fixtures.h"
#include "tools/live/reference.h"
#include "video/screen.h"

namespace fs = std::filesystem;

namespace {

const fs::path docs = fs::path(BRUM_SOURCE_DIR) / "docs";
const std::string build = BRUM_BINARY_DIR;

std::string Read(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Example {
    std::string page, text;
    int line;
};

// Every ```plg block of every page.
std::vector<Example> Examples() {
    std::vector<Example> out;
    for (const auto &entry : fs::directory_iterator(docs)) {
        if (entry.path().extension() != ".md") continue;
        std::istringstream page(Read(entry.path()));
        std::string line, block;
        int number = 0, start = 0;
        bool inside = false;
        while (std::getline(page, line)) {
            number++;
            if (!inside && line == "```plg") {
                inside = true, block.clear(), start = number;
            } else if (inside && line == "```") {
                inside = false;
                out.push_back({entry.path().filename().string(), block, start});
            } else if (inside) {
                block += line + "\n";
            }
        }
    }
    return out;
}

TEST(Docs, TheTypesPageIsWhatTheTablesMake) {
    std::string page = Read(docs / "types.md");
    EXPECT_EQ(page, live_ReferenceMarkdown(Read(docs / "types" / "examples.plg")))
        << "run cmake --build build --target docs";
    int count = 0;
    const PlugInType *types = typ_Table(&count);
    for (int t = 0; t < count; t++) {
        size_t at = page.find(std::string("\n## ") + types[t].name + "\n");
        ASSERT_NE(at, std::string::npos) << types[t].name;
        size_t end = page.find("\n## ", at + 1);
        std::string section = page.substr(at, end == std::string::npos ? std::string::npos : end - at);
        for (int i = 0; i < types[t].params->count; i++)
            EXPECT_NE(section.find(std::string("`") + types[t].params->rows[i].name + "`"), std::string::npos)
                << types[t].name << " " << types[t].params->rows[i].name;
        EXPECT_NE(section.find("```plg"), std::string::npos) << types[t].name << " has no example";
    }
}

TEST(Docs, TheCheatSheetIsWhatTheTablesMake) {
    EXPECT_EQ(Read(docs / "cheatsheet.md"), live_CheatSheetMarkdown()) << "run cmake --build build --target cheatsheet";
    // The printable page holds the same rows.
    std::string html = live_CheatSheetHtml();
    int count = 0;
    const PlugInType *types = typ_Table(&count);
    for (int t = 0; t < count; t++)
        EXPECT_NE(html.find(std::string("<code>") + types[t].name + "</code>"), std::string::npos) << types[t].name;
    EXPECT_NE(html.find("@media print"), std::string::npos);
}

// A page names no type that scripts cannot use: a word right after a backtick or a statement's
// mark and followed by "(" with something inside (a statement or a call, not a helper's
// "ramp()") is a type, an expression function or the syntax's own placeholder "type"; and a
// list of backticked words that names two or more types names types only.
TEST(Docs, EveryTypeThePagesNameIsAType) {
    int count = 0;
    const PlugInType *types = typ_Table(&count);
    std::set<std::string> typeNames, known = {"sin", "cos", "log", "type"};
    for (int t = 0; t < count; t++) typeNames.insert(types[t].name), known.insert(types[t].name);
    const std::regex call("(?:`|[=:] *)([a-z]+)\\((?!\\))");
    const std::regex list("`[a-z]+`(?:(?:, | and | or |, and |, or )`[a-z]+`)+");
    const std::regex word("`([a-z]+)`");
    int pages = 0;
    for (const auto &entry : fs::directory_iterator(docs)) {
        if (entry.path().extension() != ".md") continue;
        pages++;
        std::string page = Read(entry.path()), name = entry.path().filename().string();
        for (std::sregex_iterator m(page.begin(), page.end(), call), end; m != end; ++m)
            EXPECT_TRUE(known.count((*m)[1].str())) << name << ": " << (*m)[0] << " names no type";
        for (std::sregex_iterator m(page.begin(), page.end(), list), end; m != end; ++m) {
            std::string text = (*m)[0];
            std::vector<std::string> words;
            for (std::sregex_iterator w(text.begin(), text.end(), word); w != end; ++w) words.push_back((*w)[1]);
            int typed = (int)std::count_if(words.begin(), words.end(), [&](const std::string &w) { return typeNames.count(w) > 0; });
            if (typed >= 2) {
                EXPECT_EQ(typed, (int)words.size()) << name << ": " << text << " lists a word that is no type";
            }
        }
    }
    EXPECT_GE(pages, 5);
}

int64_t virtualNanos = 0;
int64_t VirtualClock(void) { return virtualNanos; }
std::vector<std::string> warnings;
void Collect(const PlugInEntry *, const char *message) { warnings.push_back(message); }

// Each example as a section of its own, in the archive folder its first line names ("# archive
// folder 08/"; 02/ otherwise), built as a scene and asked for frames at 0, 1 and 5 seconds.
TEST(Docs, EveryExampleBuildsAndDrawsWithoutAWord) {
    if (!fs::exists(build + "/brumtolin.dat")) GTEST_SKIP() << "no default content in " << build;
    std::vector<Example> examples = Examples();
    EXPECT_GE(examples.size(), 10u);
    ASSERT_EQ(dat_Init((build + "/brumtolin.dat").c_str()), 1);
    TempDir dir;
    std::string script = dir / "docs.plg";
    NoScreen screen;
    gfx_SetSink(&screen);
    clk_SetSource(VirtualClock);
    err_SetWarningHook(Collect);
    lst_SetScript(script.c_str());
    const std::regex folderLine("^# archive folder (\\d\\d/)\n");
    for (const Example &e : examples) {
        SCOPED_TRACE(e.page + ":" + std::to_string(e.line));
        std::smatch folder;
        std::string where = std::regex_search(e.text, folder, folderLine) ? folder[1].str() : "02/";
        std::string text = "example {\n" + e.text + "}\n";
        fx_WriteFile(script, Bytes(text.begin(), text.end()));
        SceneRow row = {'1', where.c_str(), "example", 1.0};
        warnings.clear();
        ScriptTrap trap;
        PlugInEntry *list = nullptr;
        try {
            virtualNanos = 0;
            tim_Start();
            PlugIn *output = demo_BuildScene(row, &list);
            par_CheckNames(list);
            fadeLevel = 0;
            sceneSpeed = 1;
            sceneStart = tim_Seconds();
            for (double t : {0.0, 1.0, 5.0}) {
                virtualNanos = (int64_t)(t * 1e9);
                output->GetStream(256, 256);
            }
        } catch (const ScriptError &error) {
            ADD_FAILURE() << "-> Error: " << error.message << " ! (statement '" << error.label << "')\n" << e.text;
        }
        lst_Free(list);
        EXPECT_TRUE(warnings.empty()) << warnings.front() << "\n" << e.text;
    }
    err_SetWarningHook(nullptr);
    clk_SetSource(nullptr);
    gfx_SetSink(nullptr);
    lst_SetScript(nullptr);
}

TEST(Docs, TheGalleryHasEveryPicture) {
    std::istringstream shots(Read(docs / "gallery" / "shots.txt"));
    std::string gallery = Read(docs / "gallery.md"), line;
    int pictures = 0;
    while (std::getline(shots, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::string section = line.substr(0, line.find(' '));
        EXPECT_TRUE(fs::exists(docs / "gallery" / (section + ".png"))) << section;
        EXPECT_NE(gallery.find("(gallery/" + section + ".png)"), std::string::npos) << section;
        pictures++;
    }
    EXPECT_GE(pictures, 25);
    // Every picture a page shows is there.
    const std::regex image("!\\[[^\\]]*\\]\\(([^)]+)\\)");
    for (const auto &entry : fs::directory_iterator(docs)) {
        if (entry.path().extension() != ".md") continue;
        std::string page = Read(entry.path());
        for (std::sregex_iterator m(page.begin(), page.end(), image), end; m != end; ++m)
            EXPECT_TRUE(fs::exists(docs / (*m)[1].str())) << entry.path().filename() << ": " << (*m)[1];
    }
}

// A WebP file's chunks: the canvas of its VP8X header and its animation frames (ANMF), or
// frames -1 when the file is not a well-formed animated WebP.
struct WebP {
    int frames = -1, width = 0, height = 0;
};

WebP ReadWebP(const std::string &bytes) {
    auto u32 = [&](size_t at) { return (uint32_t)(uint8_t)bytes[at] | (uint32_t)(uint8_t)bytes[at + 1] << 8 |
                                       (uint32_t)(uint8_t)bytes[at + 2] << 16 | (uint32_t)(uint8_t)bytes[at + 3] << 24; };
    auto u24 = [&](size_t at) { return u32(at) & 0xffffff; };
    WebP out;
    if (bytes.size() < 30 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WEBP") != 0 ||
        u32(4) + 8 != bytes.size())
        return out;
    bool animated = false, anim = false;
    int frames = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        std::string kind = bytes.substr(at, 4);
        size_t size = u32(at + 4);
        if (at + 8 + size > bytes.size()) return out;
        if (kind == "VP8X" && size >= 10) {
            animated = (bytes[at + 8] & 0x02) != 0;
            out.width = (int)u24(at + 12) + 1;
            out.height = (int)u24(at + 15) + 1;
        }
        if (kind == "ANIM") anim = true;
        if (kind == "ANMF") frames++;
        at += 8 + size + (size & 1);
    }
    if (animated && anim) out.frames = frames;
    return out;
}

// The moving pictures of the pages: each line of a table of shots (its first field the
// picture's name, field `length` how long its moving picture runs: "-" or 0 for a still only)
// has its still; one that moves has an animated WebP of 320 x 240 of at most 300 KB with more
// than one frame, shown on its page; one that does not has none left over.
TEST(Docs, EveryMovingPictureIsShownAndSmall) {
    struct Table {
        const char *folder, *page;
        size_t length;
    };
    const Table tables[] = {{"gallery", "gallery.md", 4}, {"recipes", "recipes.md", 1}};
    const uintmax_t most = 300000;
    for (const Table &t : tables) {
        SCOPED_TRACE(t.folder);
        std::istringstream shots(Read(docs / t.folder / "shots.txt"));
        std::string page = Read(docs / t.page), line;
        int moving = 0;
        while (std::getline(shots, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line.substr(0, line.find('|')));
            std::vector<std::string> field;
            for (std::string f; fields >> f;) field.push_back(f);
            ASSERT_GT(field.size(), t.length) << line;
            const std::string name = field[0], length = field[t.length];
            const fs::path webp = docs / t.folder / (name + ".webp");
            EXPECT_TRUE(fs::exists(docs / t.folder / (name + ".png"))) << name << " has no still";
            if (length == "-" || std::stod(length) == 0) {
                EXPECT_FALSE(fs::exists(webp)) << name << ": a moving picture of a still";
                continue;
            }
            moving++;
            EXPECT_NE(page.find("(" + std::string(t.folder) + "/" + name + ".webp)"), std::string::npos)
                << t.page << " does not show " << name << ".webp";
            ASSERT_TRUE(fs::exists(webp)) << name << ": run cmake --build build --target docs";
            EXPECT_LE(fs::file_size(webp), most) << name;
            WebP w = ReadWebP(Read(webp));
            EXPECT_GT(w.frames, 1) << name << ".webp is not an animated WebP that moves";
            EXPECT_EQ(w.width, 320) << name;
            EXPECT_EQ(w.height, 240) << name;
        }
        EXPECT_GT(moving, 0);
    }
}

// Each recipe is a "## How do I" section of recipes.md with one plg example whose first line
// names its archive folder, and a picture recipes/NAME.webp or .png listed in recipes/shots.txt.
TEST(Docs, EveryRecipeHasItsSceneAndPicture) {
    std::string page = Read(docs / "recipes.md"), shots = Read(docs / "recipes" / "shots.txt");
    EXPECT_NE(Read(docs / "README.md").find("(recipes.md)"), std::string::npos);
    const std::regex picture("\\]\\(recipes/(\\w+)\\.(webp|png)\\)");
    const std::regex example("```plg\n# archive folder \\d\\d/\n[^`]*```");
    std::vector<std::string> names;
    size_t at = page.find("\n## ");
    ASSERT_NE(at, std::string::npos);
    while (at != std::string::npos) {
        size_t end = page.find("\n## ", at + 1);
        std::string section = page.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        std::string title = section.substr(0, section.find('\n'));
        SCOPED_TRACE(title);
        EXPECT_EQ(title.rfind("## How do I ", 0), 0u);
        auto examples = std::distance(std::sregex_iterator(section.begin(), section.end(), example), std::sregex_iterator());
        EXPECT_EQ(examples, 1) << "one plg example, its first line '# archive folder NN/'";
        std::smatch shown;
        if (std::regex_search(section, shown, picture)) {
            std::string name = shown[1];
            EXPECT_EQ(std::find(names.begin(), names.end(), name), names.end()) << name << " shown twice";
            names.push_back(name);
            EXPECT_NE(shots.find("\n" + name + " "), std::string::npos) << name << " is not in recipes/shots.txt";
        } else {
            ADD_FAILURE() << "no picture";
        }
        at = end;
    }
}

}  // namespace
