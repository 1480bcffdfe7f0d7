// Test fixtures shared by the test files: temporary folders and archives built in memory.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A fresh folder below the system's temporary folder, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Archive bytes: count, directory records (offset, 16-byte name) and the entries in order.
Bytes fx_ArchiveBytes(const std::vector<std::pair<std::string, Bytes>> &entries);
// Writes the archive to path and opens it with dat_Init (prefix reset to empty).
void fx_OpenArchive(const std::string &path, const std::vector<std::pair<std::string, Bytes>> &entries);

void fx_WriteFile(const std::string &path, const Bytes &bytes);
Bytes fx_ReadFile(const std::string &path);
Bytes fx_Text(const std::string &text);

// Runs a shell command, returns its exit code and puts its standard output in out.
int fx_Run(const std::string &command, std::string *out = nullptr);

// A 64-bit FNV-1a hash of n bytes, going on from h (several pieces hash as one): recorded
// checksums of whole frames.
const uint64_t FX_HASH_START = 1469598103934665603ull;
inline uint64_t fx_Hash(const uint8_t *bytes, size_t n, uint64_t h = FX_HASH_START) {
    for (size_t i = 0; i < n; i++) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// Runs body with a loop's portable form forced and with the processor's own choice, restoring
// the setting afterwards; plainOnly sets it and returns the one before.
template <class Body>
void fx_OnPlainAndBest(bool (*plainOnly)(bool), Body body) {
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "portable form" : "processor's choice");
        bool was = plainOnly(plain);
        body();
        plainOnly(was);
    }
}
