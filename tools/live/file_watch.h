// Watches a few files of one folder for changes. The folder is watched through inotify, so a
// change is seen as soon as the writer closes the file (in place, a new file renamed over the
// old one, a deletion, a change of permissions) at no cost between changes; where inotify
// cannot be had, the files' status (modification time, size, inode, mode) is compared at each
// look instead. A file that is a symbolic link has its status compared at each look as well:
// its target may be in another folder, which sends no events here.
#pragma once
#include <string>
#include <vector>

class FileWatch {
public:
    FileWatch() = default;
    ~FileWatch();
    FileWatch(const FileWatch &) = delete;
    FileWatch &operator=(const FileWatch &) = delete;

    // Starts watching path from its present state. Every path must be in the same folder.
    void Add(const std::string &path);
    // The paths changed since the last call (or since Add), in the order added; never waits.
    std::vector<std::string> Changed();
    bool UsesInotify() const { return notify >= 0; }

private:
    struct Stamp {
        long long seconds = -1, nanos = 0, size = -1, inode = 0, mode = 0;  // seconds -1: absent
        bool operator!=(const Stamp &o) const {
            return seconds != o.seconds || nanos != o.nanos || size != o.size || inode != o.inode ||
                   mode != o.mode;
        }
    };
    static Stamp Read(const std::string &path);
    bool ReadEvents(std::vector<bool> *touched);
    std::vector<std::pair<std::string, Stamp>> files;
    int notify = -1;        // the inotify descriptor; -1 when the status is compared instead
    bool notifyTried = false;
};
