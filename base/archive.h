// The data archive: a count, a directory of (offset, 16-byte name) records and the entries'
// bytes. Entries open as read-only streams of their own bytes: positioned at the first,
// ending after the last (offsets, seeks and the end are the entry's own).
#pragma once
#include <cstdint>
#include <cstdio>

enum { DAT_NAME_SIZE = 16, DAT_RECORD_SIZE = 20 };

// 1 on success; 0 when the file is no regular file of at most FILE_MAX_ARCHIVE bytes, cannot
// be read or is inconsistent, with the reason (to follow the file's name) in dat_Failure.
int dat_Init(const char *path);
const char *dat_Failure(void);
void dat_SetDir(const char *prefix);  // directory prefix for dat_Open (at most 15 characters)
FILE *dat_Open(const char *name);     // prefix + lowered name; nullptr when absent
FILE *dat_OpenRoot(const char *name); // lowered name, no prefix (the archive's own files)
int dat_Size(const char *name);       // exact lowered name, no prefix; 0 when absent
int dat_Offset(const char *name);     // exact lowered name, no prefix; 0 when absent

// Directory access for tools: number of entries, and entry i's name (NUL-terminated copy),
// offset and size. Valid after a successful dat_Init.
int dat_Count(void);
const char *dat_Name(int index);
uint32_t dat_EntryOffset(int index);
uint32_t dat_EntrySize(int index);
