// Watches a few files for changes by their status (modification time, size, inode): cheap
// enough to poll a few times a second, and it sees every way editors save (in place, or a new
// file renamed over the old one).
#pragma once
#include <string>
#include <vector>

class FileWatch {
public:
    // Starts watching path from its present state.
    void Add(const std::string &path);
    // The paths whose status differs from the last call (or from Add), in the order added.
    std::vector<std::string> Changed();

private:
    struct Stamp {
        long long seconds = -1, nanos = 0, size = -1, inode = 0;  // seconds -1: absent
        bool operator!=(const Stamp &o) const {
            return seconds != o.seconds || nanos != o.nanos || size != o.size || inode != o.inode;
        }
    };
    static Stamp Read(const std::string &path);
    std::vector<std::pair<std::string, Stamp>> files;
};
