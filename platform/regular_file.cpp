/*
 * Opens files by path and lets them through only after the open descriptor passes checks of type
 * and size. OpenChecked does this for the three public functions: sys_CheckRegular closes the
 * descriptor again, sys_OpenRegular wraps it in a FILE that the caller must close, and
 * sys_ReadRegular drains that FILE into a string. The reasons are phrases without a subject, to be
 * put after a file name.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Opens without blocking (a pipe or a device could wait for ever in open) and checks what was
// opened; the descriptor, or -1 with the reason.
int OpenChecked(const char *path, int64_t maxBytes, char *why, size_t whySize) {
    // O_NOCTTY keeps a terminal opened by this path from becoming the controlling one; O_CLOEXEC
    // closes the descriptor on exec.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            snprintf(why, whySize, "does not exist");
        else if (e == EACCES || e == EPERM)
            snprintf(why, whySize, "cannot be read: permission denied");
        else
            snprintf(why, whySize, "cannot be opened: %s", strerror(e));
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        snprintf(why, whySize, "cannot be examined: %s", strerror(errno));
    } else if (S_ISDIR(st.st_mode)) {
        snprintf(why, whySize, "is a folder");
    } else if (!S_ISREG(st.st_mode)) {
        snprintf(why, whySize, "is not a regular file");
    } else if ((int64_t)st.st_size > maxBytes) {
        // The shift turns bytes into whole MiB: 268435456 is shown as 256.
        snprintf(why, whySize, "is larger than %lld MiB", (long long)(maxBytes >> 20));
    } else {
        // Regular files never block; reads from here on are the usual blocking ones.
        int flags = fcntl(fd, F_GETFL);
        if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        return fd;
    }
    close(fd);
    return -1;
}

}  // namespace

int sys_CheckRegular(const char *path, int64_t maxBytes, char *why, size_t whySize) {
    int fd = OpenChecked(path, maxBytes, why, whySize);
    if (fd < 0) return 0;
    close(fd);
    return 1;
}

FILE *sys_OpenRegular(const char *path, int64_t maxBytes, char *why, size_t whySize) {
    int fd = OpenChecked(path, maxBytes, why, whySize);
    if (fd < 0) return nullptr;
    // On success the FILE owns the descriptor, so only the failure branch closes it.
    FILE *f = fdopen(fd, "rb");
    if (!f) {
        snprintf(why, whySize, "cannot be opened: %s", strerror(errno));
        close(fd);
    }
    return f;
}

bool sys_ReadRegular(const char *path, int64_t maxBytes, std::string *text, char *why, size_t whySize) {
    text->clear();
    FILE *f = sys_OpenRegular(path, maxBytes, why, whySize);
    if (!f) return false;
    char buffer[16384];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0 && (int64_t)text->size() < maxBytes;)
        text->append(buffer, n);
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before fclose.
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) snprintf(why, whySize, "cannot be read");
    return !failed;
}
