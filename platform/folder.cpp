/*
 * Finds folders by gathering candidate paths in a list and testing them in turn, so the order of
 * the appends is the order of preference.
 */
#include "platform/folder.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

std::string sys_ProgramFolder(void) {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    std::string file(path, (size_t)n);
    size_t slash = file.rfind('/');
    if (slash == std::string::npos) return std::string();
    // "/opt/demo" gives "/opt", while "/demo" keeps its slash and gives "/".
    return slash == 0 ? std::string("/") : file.substr(0, slash);
}

static bool Holds(const std::string &folder, const char *file) {
    struct stat st;
    return stat((folder + "/" + file).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string sys_DataFolder(const char *file, const char *name) {
    std::vector<std::string> places = {"."};
    std::string program = sys_ProgramFolder();
    if (!program.empty()) {
        places.push_back(program);
        places.push_back(program + "/../share/" + name);
    }
    const char *dirs = getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share/:/usr/share/";
    // With "/a::/b" start goes 0, 3, 4: the empty entry is skipped, and the last end, 6, moves
    // start to 7, past the size.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(start, end - start);
        if (!dir.empty()) places.push_back(dir + "/" + name);
        start = end + 1;
    }
    for (const std::string &place : places)
        if (Holds(place, file)) return place;
    return std::string();
}
