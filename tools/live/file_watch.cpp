#include "tools/live/file_watch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// What editors and tools do to a file when they save, replace, remove or re-permit it. Plain
// writes are seen at the close, so a file is not read half written.
const uint32_t WATCHED = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB |
                         IN_DELETE_SELF | IN_MOVE_SELF;

std::string FolderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsLink(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

FileWatch::~FileWatch() {
    if (notify >= 0) close(notify);
}

FileWatch::Stamp FileWatch::Read(const std::string &path) {
    Stamp stamp;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return stamp;
    stamp.seconds = (long long)st.st_mtim.tv_sec;
    stamp.nanos = (long long)st.st_mtim.tv_nsec;
    stamp.size = (long long)st.st_size;
    stamp.inode = (long long)st.st_ino;
    stamp.mode = (long long)st.st_mode;
    return stamp;
}

void FileWatch::Add(const std::string &path) {
    if (!notifyTried) {
        notifyTried = true;
        notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notify >= 0 && inotify_add_watch(notify, FolderOf(path).c_str(), WATCHED) < 0) {
            close(notify);
            notify = -1;
        }
    }
    files.push_back({path, Read(path)});
}

// Marks the watched files that events name; false when the watch is gone (the folder itself was
// removed or moved), so the caller compares the status from then on.
bool FileWatch::ReadEvents(std::vector<bool> *touched) {
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        ssize_t n = read(notify, buffer, sizeof buffer);
        if (n <= 0) return true;  // nothing waits (EAGAIN), or the read failed: look again later
        for (char *p = buffer; p < buffer + n;) {
            const struct inotify_event *event = (const struct inotify_event *)p;
            p += sizeof(struct inotify_event) + event->len;
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW)) {
                touched->assign(files.size(), true);
                if (!(event->mask & IN_Q_OVERFLOW)) return false;
                continue;
            }
            if (event->len == 0) continue;
            for (size_t i = 0; i < files.size(); i++)
                if (strcmp(event->name, NameOf(files[i].first).c_str()) == 0) (*touched)[i] = true;
        }
    }
}

std::vector<std::string> FileWatch::Changed() {
    std::vector<std::string> changed;
    std::vector<bool> touched(files.size(), notify < 0);
    if (notify >= 0 && !ReadEvents(&touched)) {
        close(notify);
        notify = -1;
    }
    for (size_t i = 0; i < files.size(); i++) {
        // A link's target may lie in another folder, whose changes make no event here: its
        // status is compared at every look (one stat a frame).
        bool evented = touched[i] && notify >= 0;
        if (!touched[i] && !IsLink(files[i].first)) continue;
        Stamp now = Read(files[i].first);
        // An event is a change even when the status looks the same (a rewrite within the
        // clock's resolution); without events only a different status is.
        if (evented || now != files[i].second) changed.push_back(files[i].first);
        files[i].second = now;
    }
    return changed;
}
