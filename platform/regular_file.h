// Opening the files the program reads from outside (the archive, the script, the music) only
// when they are what they claim: a regular file of a bounded size. A folder, a device such as
// /dev/zero, a pipe or a file larger than the bound is refused with the reason, so that no read
// can run for ever or fill the memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The bounds, far above anything the demo's own files need (about 4 MB together).
const int64_t FILE_MAX_ARCHIVE = (int64_t)1 << 30;  // 1 GiB; entries are addressed in 32 bits
const int64_t FILE_MAX_SCRIPT = (int64_t)1 << 20;   // 1 MiB: tens of thousands of lines
const int64_t FILE_MAX_MUSIC = (int64_t)256 << 20;  // 256 MiB: hours of MP3

// Checks path: 1 when it is a regular file of at most maxBytes that can be read; else 0 with
// the reason in why: "does not exist", "is a folder", "is not a regular file", "cannot be read:
// permission denied", "is larger than N MiB".
int sys_CheckRegular(const char *path, int64_t maxBytes, char *why, size_t whySize);

// Opens path for reading ("rb") after the same checks, on the file descriptor that was checked,
// so that the file cannot be swapped in between; nullptr with the reason in why otherwise.
FILE *sys_OpenRegular(const char *path, int64_t maxBytes, char *why, size_t whySize);

// Reads the whole of path after the same checks; at most maxBytes, even when the file grows
// while it is read. False with the reason in why ("cannot be read" for a read that failed).
bool sys_ReadRegular(const char *path, int64_t maxBytes, std::string *text, char *why, size_t whySize);
