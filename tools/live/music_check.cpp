#include "tools/live/music_check.h"

#include <cstdio>

#include "platform/regular_file.h"
#include "values/music_table.h"

std::string live_MusicTableMismatch(const std::string &mp3Path) {
    std::string why, bytes;
    std::shared_ptr<const MusicTable> table = mt_LoadArchive(&why);
    char reason[200];
    if (!table || !sys_ReadRegular(mp3Path.c_str(), FILE_MAX_MUSIC, &bytes, reason, sizeof reason)) return "";
    uint32_t crc = mt_TrackCrc((const uint8_t *)bytes.data(), bytes.size());
    if (table->trackSize == bytes.size() && table->trackCrc == crc) return "";
    char text[320];
    snprintf(text, sizeof text,
             "%s was made from another track (%u bytes, CRC-32 %08x) than brumtolin.mp3 (%zu bytes, CRC-32 %08x): "
             "the music values would follow that track's beats; make it again with datpack music",
             MT_ENTRY, table->trackSize, table->trackCrc, bytes.size(), crc);
    return text;
}
