// The engine's folders are layers: a source or header includes its own folder and folders
// below it, never one above, so no two folders include each other, directly or through others.
// Inside the folders, files do not include each other in circles either.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Bottom to top, as the README's folder table lists them.
const char *const kLayers[] = {"platform", "base",   "video",   "png",   "intro3d",
                               "graph",    "values", "streams", "program", "lang",    "tools"};

int LayerOf(const std::string &folder) {
    for (int i = 0; i < (int)(sizeof kLayers / sizeof kLayers[0]); i++)
        if (folder == kLayers[i]) return i;
    return -1;
}

// Every .h and .cpp of the layers, by its path from the source root, with the files it includes
// ("..." includes, as the root-relative path or one relative to the including file's folder).
// A header also leads to its own .cpp: whoever includes it depends on what that file defines,
// so a header and its .cpp that includes it are a circle of two, the one circle allowed.
std::map<std::string, std::vector<std::string>> IncludeGraph() {
    namespace fs = std::filesystem;
    const fs::path root = BRUM_SOURCE_DIR;
    std::map<std::string, std::vector<std::string>> graph;
    for (const char *layer : kLayers)
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root / layer)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".cpp" || ext == ".h") graph[fs::relative(entry.path(), root).generic_string()];
        }
    for (auto &[file, edges] : graph) {
        std::ifstream in(root / file);
        std::string line;
        const std::string lead = "#include \"";
        while (std::getline(in, line)) {
            if (line.compare(0, lead.size(), lead) != 0) continue;
            size_t close = line.find('"', lead.size());
            if (close == std::string::npos) continue;
            const std::string name = line.substr(lead.size(), close - lead.size());
            const std::string local = (fs::path(file).parent_path() / name).lexically_normal().generic_string();
            if (graph.count(name)) edges.push_back(name);
            else if (graph.count(local)) edges.push_back(local);
        }
        if (file.size() > 2 && file.compare(file.size() - 2, 2, ".h") == 0) {
            const std::string source = file.substr(0, file.size() - 2) + ".cpp";
            if (graph.count(source)) edges.push_back(source);
        }
    }
    return graph;
}

// The strongly connected components of more than two files (Tarjan's algorithm, with an explicit
// stack so that a long chain of includes cannot run the test out of stack).
std::vector<std::vector<std::string>> Circles(const std::map<std::string, std::vector<std::string>> &graph) {
    std::map<std::string, int> index, low;
    std::set<std::string> onStack;
    std::vector<std::string> stack;
    std::vector<std::vector<std::string>> circles;
    int counter = 0;
    struct Frame {
        std::string file;
        size_t next;
    };
    for (const auto &start : graph) {
        if (index.count(start.first)) continue;
        std::vector<Frame> frames{{start.first, 0}};
        index[start.first] = low[start.first] = counter++;
        stack.push_back(start.first);
        onStack.insert(start.first);
        while (!frames.empty()) {
            Frame &at = frames.back();
            const std::vector<std::string> &edges = graph.at(at.file);
            if (at.next < edges.size()) {
                const std::string &to = edges[at.next++];
                if (!index.count(to)) {
                    index[to] = low[to] = counter++;
                    stack.push_back(to);
                    onStack.insert(to);
                    frames.push_back({to, 0});
                } else if (onStack.count(to)) {
                    low[at.file] = std::min(low[at.file], index[to]);
                }
                continue;
            }
            const std::string file = at.file;
            frames.pop_back();
            if (!frames.empty()) low[frames.back().file] = std::min(low[frames.back().file], low[file]);
            if (low[file] != index[file]) continue;
            std::vector<std::string> component;
            std::string member;
            do {
                member = stack.back();
                stack.pop_back();
                onStack.erase(member);
                component.push_back(member);
            } while (member != file);
            if (component.size() > 2) {
                std::sort(component.begin(), component.end());
                circles.push_back(component);
            }
        }
    }
    return circles;
}

std::string Join(const std::vector<std::string> &files) {
    std::string out;
    for (const std::string &f : files) out += (out.empty() ? "" : " ") + f;
    return out;
}

}  // namespace

TEST(Layers, NoFilesIncludeEachOtherInACircleOfMoreThanTwo) {
    const std::map<std::string, std::vector<std::string>> graph = IncludeGraph();
    EXPECT_GT(graph.size(), 100u);
    for (const std::vector<std::string> &circle : Circles(graph)) {
        ADD_FAILURE() << "include circle of " << circle.size() << " files: " << Join(circle);
    }
}

// The circle finder itself, on small graphs: what it must find and what it must let pass.
TEST(Layers, CircleFinderFindsComponentsOfMoreThanTwo) {
    struct Case {
        const char *why;
        std::map<std::string, std::vector<std::string>> graph;
        std::vector<std::vector<std::string>> expect;
    } cases[] = {
        {"a header and its source", {{"a.h", {"a.cpp"}}, {"a.cpp", {"a.h"}}}, {}},
        {"a chain", {{"a", {"b"}}, {"b", {"c"}}, {"c", {}}}, {}},
        {"three in a ring", {{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}}, {{"a", "b", "c"}}},
        {"two rings joined by one edge",
         {{"a", {"b"}}, {"b", {"c"}}, {"c", {"a", "d"}}, {"d", {"e"}}, {"e", {"f"}}, {"f", {"d"}}},
         {{"d", "e", "f"}, {"a", "b", "c"}}},
        {"a ring through a header and its source",
         {{"x.h", {"x.cpp"}}, {"x.cpp", {"x.h", "y.h"}}, {"y.h", {"x.h"}}},
         {{"x.cpp", "x.h", "y.h"}}},
    };
    for (const Case &c : cases) EXPECT_EQ(Circles(c.graph), c.expect) << c.why;
}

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
