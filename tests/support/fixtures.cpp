/*
 * Builds the files and folders tests work on. Paired names and byte vectors become one archive
 * image, which is written to disk and then handed to dat_Init, so later archive reads see it. The
 * remaining helpers move whole files and command output in and out of memory.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/archive.h"
#include "program/plugin_types.h"

// Every test that builds a scene graph finds the program's plug-in types.
static const bool typesRegistered = (typ_Register(), true);

TempDir::TempDir() {
    // mkdtemp overwrites the X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/brumtest.XXXXXX";
    char *made = mkdtemp(pattern);
    if (!made) abort();
    path_ = made;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

Bytes fx_ArchiveBytes(const std::vector<std::pair<std::string, Bytes>> &entries) {
    Bytes out(4 + entries.size() * 20, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) out[at + i] = (uint8_t)(v >> (8 * i));
    };
    put32(0, (uint32_t)entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        // The current size is this entry's offset, so it must be stored before the data is
        // appended: entries of 3 and 5 bytes get offsets 44 and 47.
        put32(4 + i * 20, (uint32_t)out.size());
        memcpy(&out[4 + i * 20 + 4], entries[i].first.data(), std::min<size_t>(16, entries[i].first.size()));
        out.insert(out.end(), entries[i].second.begin(), entries[i].second.end());
    }
    return out;
}

void fx_OpenArchive(const std::string &path, const std::vector<std::pair<std::string, Bytes>> &entries) {
    fx_WriteFile(path, fx_ArchiveBytes(entries));
    ASSERT_EQ(dat_Init(path.c_str()), 1);
}

void fx_WriteFile(const std::string &path, const Bytes &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    fclose(f);
}

Bytes fx_ReadFile(const std::string &path) {
    Bytes out;
    FILE *f = fopen(path.c_str(), "rb");
    // A file that can't be opened gives the same empty result as an empty file.
    if (!f) return out;
    int c;
    while ((c = fgetc(f)) != EOF) out.push_back((uint8_t)c);
    fclose(f);
    return out;
}

Bytes fx_Text(const std::string &text) { return Bytes(text.begin(), text.end()); }

// Gives -1 when the command can't be started or ends by a signal; out is left untouched in the
// first case.
int fx_Run(const std::string &command, std::string *out) {
    FILE *p = popen(command.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    int status = pclose(p);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
