// Whether the archive's music table belongs to the track beside it: a table made from another
// MP3 would put the beats where that track has them. live and live --check say so; live then
// remakes the table from the track in memory (values/music_table.h's stand-in) until the
// archive gets a new one.
#pragma once
#include <string>

// "" when the open archive's music.tbl was made from the file at mp3Path (same size and
// CRC-32), when the archive has no table, or the track cannot be read (the music's own open
// says why); else the warning, naming both tracks.
std::string live_MusicTableMismatch(const std::string &mp3Path);
