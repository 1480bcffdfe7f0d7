#include "tools/music/command.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/archive.h"
#include "platform/regular_file.h"
#include "tools/music/analysis.h"

const char *const ANA_MAKE_SYNOPSIS = "%1$s music IN.mp3 OUT.tbl [--bpm N] [--first-beat SECONDS] [--bar BEATS]";
const char *const ANA_MAKE_HELP =
    "Analyses the MP3 once (aubio tracks its beats and onsets; its loudness and four\n"
    "bands are measured every 1/100 s) and writes the music table the music values\n"
    "read. Put it in the archive's top folder as music.tbl. --bpm lays the beats on a\n"
    "grid of that tempo instead of the tracked ones, --first-beat starts the grid\n"
    "there (with the tracked tempo when --bpm is not given), --bar sets the beats a\n"
    "bar (4). Prints the tempo and the counts it found.\n";
const char *const ANA_SHOW_SYNOPSIS = "%1$s music-show IN.tbl|IN.dat";
const char *const ANA_SHOW_HELP =
    "Prints a music table (a .tbl file, or an archive's music.tbl): the track it was\n"
    "made from, its tempo, counts and first beats.\n";

namespace {

int Fail(const char *toolName, const std::string &why) {
    fprintf(stderr, "%s: %s\n", toolName, why.c_str());
    return 1;
}

bool Number(const char *text, double *out) {
    char *end = nullptr;
    errno = 0;
    *out = strtod(text, &end);
    return end != text && *end == 0 && errno == 0 && std::isfinite(*out);
}

void Summary(const MusicTable &t, const std::string &name) {
    printf("%s: a track of %u bytes (CRC-32 %08x)\n", name.c_str(), t.trackSize, t.trackCrc);
    printf("  %zu beats at %.2f beats a minute", t.beats.size(), t.bpm);
    if (!t.beats.empty()) printf(", the first at %.3f s", t.beats[0] / 1e6);
    printf("\n  %zu bars, %zu onsets, %zu steps of loudness and %d bands (%d a second)\n", t.bars.size(),
           t.onsets.size(), t.Steps(), t.bands, t.stepRate);
    printf("  first beats:");
    for (size_t i = 0; i < t.beats.size() && i < 8; i++) printf(" %.3f", t.beats[i] / 1e6);
    printf("\n");
}

}  // namespace

int ana_MakeCommand(int argc, char **argv, const char *toolName) {
    if (argc < 2) return Fail(toolName, "music takes IN.mp3 and OUT.tbl");
    // The options come after the two files, each with its value.
    MusicOptions options;
    for (int i = 2; i < argc; i += 2) {
        double value = 0;
        bool hasValue = i + 1 < argc && Number(argv[i + 1], &value);
        if (strcmp(argv[i], "--bpm") == 0 && hasValue && value > 0 && value < 1000) {
            options.bpm = value;
        } else if (strcmp(argv[i], "--first-beat") == 0 && hasValue && value >= 0 && value < 4000) {
            options.firstBeat = value;
        } else if (strcmp(argv[i], "--bar") == 0 && hasValue && value >= 1 && value <= 64 && value == (int)value) {
            options.beatsPerBar = (int)value;
        } else {
            return Fail(toolName, std::string("music: '") + argv[i] +
                                      "' is no option here (--bpm 1..999, --first-beat SECONDS, --bar 1..64)");
        }
    }
    MusicTable table;
    std::string why;
    fprintf(stderr, "%s: analysing %s...\n", toolName, argv[0]);
    if (!ana_Analyse(argv[0], options, &table, &why)) return Fail(toolName, std::string(argv[0]) + " " + why);
    std::vector<uint8_t> bytes = mt_Bytes(table);
    FILE *f = fopen(argv[1], "wb");
    if (!f) return Fail(toolName, std::string("cannot write '") + argv[1] + "': " + strerror(errno));
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (fclose(f) != 0 || !ok) return Fail(toolName, std::string("cannot write '") + argv[1] + "'");
    Summary(table, argv[1]);
    return 0;
}

int ana_ShowCommand(int argc, char **argv, const char *toolName) {
    if (argc != 1) return Fail(toolName, "music-show takes IN.tbl or IN.dat");
    std::string path = argv[0], bytes, why;
    char reason[200];
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".dat") == 0) {
        if (!dat_Init(path.c_str())) return Fail(toolName, path + " " + dat_Failure());
        std::shared_ptr<const MusicTable> table = mt_Load(&why);
        if (!table) return Fail(toolName, path + ": " + why);
        Summary(*table, path + ":" + MT_ENTRY);
        return 0;
    }
    if (!sys_ReadRegular(path.c_str(), MT_MAX_SIZE, &bytes, reason, sizeof reason)) return Fail(toolName, path + " " + reason);
    MusicTable table;
    if (!mt_Parse((const uint8_t *)bytes.data(), bytes.size(), &table, &why)) return Fail(toolName, path + " " + why);
    Summary(table, path);
    return 0;
}
