// The data archive's directory, read once, and entries opened by name.
#include "base/archive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/regular_file.h"

namespace {

struct DatEntry {
    uint32_t offset;
    uint32_t size;
    char name[DAT_NAME_SIZE + 1];  // always NUL-terminated, even when the file's field is not
};

std::string archivePath;
std::vector<DatEntry> directory;
char prefix[DAT_NAME_SIZE] = "";
char failure[200] = "";

uint32_t ReadLE32(const uint8_t *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void Lower(const char *name, char *out, size_t outSize) {
    size_t i = 0;
    for (; name[i] && i + 1 < outSize; i++) {
        char c = name[i];
        out[i] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    out[i] = 0;
}

const DatEntry *Find(const char *fullName) {
    for (const DatEntry &e : directory)
        if (strcmp(e.name, fullName) == 0) return &e;
    return nullptr;
}

const DatEntry *FindLowered(const char *name) {
    char lowered[256];
    if (strlen(name) >= sizeof lowered) return nullptr;
    Lower(name, lowered, sizeof lowered);
    return Find(lowered);
}

// An open entry: reads and seeks see the entry's bytes only, so a reader that runs past
// its entry meets the end of the stream, never the next entry's data.
struct EntryView {
    int archive;  // file descriptor, read with pread: no second buffer under the stream's own
    uint32_t offset, size;
    uint64_t position;  // within the entry; may lie past its end after a seek
};

ssize_t ViewRead(void *cookie, char *to, size_t n) {
    EntryView *v = (EntryView *)cookie;
    if (v->position >= v->size) return 0;
    uint64_t left = v->size - v->position;
    if (n > left) n = (size_t)left;
    ssize_t got;
    do got = pread(v->archive, to, n, (off_t)(v->offset + v->position));
    while (got < 0 && errno == EINTR);
    if (got > 0) v->position += (uint64_t)got;
    return got;
}

int ViewSeek(void *cookie, off64_t *at, int whence) {
    EntryView *v = (EntryView *)cookie;
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (int64_t)v->position : (int64_t)v->size;
    if (*at > INT64_MAX - base || *at < -base) return -1;  // before the entry, or overflowing
    v->position = (uint64_t)(base + *at);
    *at = (off64_t)v->position;
    return 0;
}

int ViewClose(void *cookie) {
    EntryView *v = (EntryView *)cookie;
    int result = close(v->archive);
    delete v;
    return result;
}

}  // namespace

const char *dat_Failure(void) { return failure; }

int dat_Init(const char *path) {
    FILE *f = sys_OpenRegular(path, FILE_MAX_ARCHIVE, failure, sizeof failure);
    if (!f) return 0;
    int ok = 0;
    std::vector<DatEntry> entries;
    uint8_t head[4];
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    if (size >= 4 && size <= 0x7FFFFFFFL && fseek(f, 0, SEEK_SET) == 0 && fread(head, 1, 4, f) == 4) {
        uint32_t count = ReadLE32(head);
        // The count must fit the file before anything is allocated for it.
        if ((uint64_t)count * DAT_RECORD_SIZE + 4 <= (uint64_t)size) {
            size_t rawSize = (size_t)count * DAT_RECORD_SIZE;
            std::unique_ptr<uint8_t[]> raw(new uint8_t[rawSize ? rawSize : 1]);
            if (rawSize == 0 || fread(raw.get(), 1, rawSize, f) == rawSize) {
                ok = 1;
                uint64_t dataStart = 4 + (uint64_t)count * DAT_RECORD_SIZE;
                entries.resize(count);
                for (uint32_t i = 0; i < count && ok; i++) {
                    const uint8_t *rec = raw.get() + (size_t)i * DAT_RECORD_SIZE;
                    DatEntry &e = entries[i];
                    e.offset = ReadLE32(rec);
                    memcpy(e.name, rec + 4, DAT_NAME_SIZE);
                    e.name[DAT_NAME_SIZE] = 0;
                    uint64_t end = (i + 1 < count) ? ReadLE32(rec + DAT_RECORD_SIZE) : (uint64_t)size;
                    if (e.offset < dataStart || e.offset > end || end > (uint64_t)size) ok = 0;
                    e.size = (uint32_t)(end - e.offset);
                }
            }
        }
    }
    fclose(f);
    if (!ok) {
        snprintf(failure, sizeof failure, "is damaged: its directory does not fit the file");
        return 0;
    }
    failure[0] = 0;
    archivePath = path;
    directory.swap(entries);
    prefix[0] = 0;
    return 1;
}

void dat_SetDir(const char *newPrefix) {
    strncpy(prefix, newPrefix, sizeof prefix - 1);
    prefix[sizeof prefix - 1] = 0;
}

static FILE *OpenEntry(const DatEntry *e);

FILE *dat_Open(const char *name) {
    char full[256 + DAT_NAME_SIZE];
    size_t prefixLength = strlen(prefix);
    if (strlen(name) >= 256) return nullptr;
    memcpy(full, prefix, prefixLength);
    Lower(name, full + prefixLength, sizeof full - prefixLength);
    return OpenEntry(Find(full));
}

FILE *dat_OpenRoot(const char *name) {
    if (strlen(name) >= 256) return nullptr;
    return OpenEntry(FindLowered(name));
}

static FILE *OpenEntry(const DatEntry *e) {
    if (!e) return nullptr;
    int fd = open(archivePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    EntryView *view = new EntryView{fd, e->offset, e->size, 0};
    static const cookie_io_functions_t io = {ViewRead, nullptr, ViewSeek, ViewClose};
    FILE *stream = fopencookie(view, "rb", io);
    if (!stream) ViewClose(view);
    return stream;
}

int dat_Size(const char *name) {
    const DatEntry *e = FindLowered(name);
    return e ? (int)e->size : 0;
}

int dat_Offset(const char *name) {
    const DatEntry *e = FindLowered(name);
    return e ? (int)e->offset : 0;
}

int dat_Count(void) { return (int)directory.size(); }
const char *dat_Name(int index) { return directory[index].name; }
uint32_t dat_EntryOffset(int index) { return directory[index].offset; }
uint32_t dat_EntrySize(int index) { return directory[index].size; }
