// The engine's folders are layers: a source or header includes its own folder and folders
// below it, never one above, so no two folders include each other, directly or through others.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Bottom to top, as the README's folder table lists them.
const char *const kLayers[] = {"platform", "base",   "video",   "png",   "intro3d",
                               "graph",    "values", "streams", "program", "tools"};

int LayerOf(const std::string &folder) {
    for (int i = 0; i < (int)(sizeof kLayers / sizeof kLayers[0]); i++)
        if (folder == kLayers[i]) return i;
    return -1;
}

}  // namespace

TEST(Layers, EveryFolderIncludesOnlyItselfAndFoldersBelow) {
    namespace fs = std::filesystem;
    const fs::path root = BRUM_SOURCE_DIR;
    std::vector<std::string> wrong;
    int files = 0;
    for (const char *layer : kLayers) {
        ASSERT_TRUE(fs::is_directory(root / layer)) << layer;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root / layer)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            files++;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); number++) {
                const std::string lead = "#include \"";
                if (line.compare(0, lead.size(), lead) != 0) continue;
                size_t slash = line.find('/', lead.size());
                if (slash == std::string::npos) continue;
                std::string target = line.substr(lead.size(), slash - lead.size());
                if (LayerOf(target) > LayerOf(layer) || LayerOf(target) < 0)
                    wrong.push_back(fs::relative(entry.path(), root).string() + ":" + std::to_string(number) +
                                    ": " + line);
            }
        }
    }
    EXPECT_GT(files, 100);
    for (const std::string &w : wrong) ADD_FAILURE() << w;
}
