#include "tools/live/file_watch.h"

#include <sys/stat.h>

FileWatch::Stamp FileWatch::Read(const std::string &path) {
    Stamp stamp;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return stamp;
    stamp.seconds = (long long)st.st_mtim.tv_sec;
    stamp.nanos = (long long)st.st_mtim.tv_nsec;
    stamp.size = (long long)st.st_size;
    stamp.inode = (long long)st.st_ino;
    return stamp;
}

void FileWatch::Add(const std::string &path) { files.push_back({path, Read(path)}); }

std::vector<std::string> FileWatch::Changed() {
    std::vector<std::string> changed;
    for (auto &file : files) {
        Stamp now = Read(file.first);
        if (now != file.second) {
            changed.push_back(file.first);
            file.second = now;
        }
    }
    return changed;
}
