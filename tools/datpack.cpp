// datpack: makes, lists and unpacks the demo's data archive.
//
//   datpack create OUT.dat DIR        pack every file below DIR under its lower-cased
//                                     relative path, sorted by name
//   datpack list IN.dat               one line per entry: name offset size
//   datpack extract IN.dat DIR        write every entry below DIR
//   datpack view IN.dat NAME OUT.pgm|OUT.png [--pal PALNAME]
//                                     what the engine makes of a picture entry: its palette
//                                     indices as a PGM or grey PNG, or through a palette entry
//                                     of the same archive as a PPM or palette PNG
//   datpack anim-text {IN.dat NAME | FILE.ani} [OUT.txt]
//                                     an animation file as text a scene maker can edit
//   datpack anim-make IN.txt OUT.ani  the animation file of such a text, byte for byte
//   datpack music IN.mp3 OUT.tbl [...]  the music table of a track (tools/music/)
//   datpack music-show IN.tbl|IN.dat    a music table's summary
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/archive.h"
#include "base/image.h"
#include "platform/regular_file.h"
#include "png/inflate.h"
#include "png/png.h"
#include "tools/capture/frame_writer.h"
#include "tools/datpack/ani_file.h"
#include "tools/datpack/ani_text.h"
#include "tools/music/command.h"
#include "tools/tool_name.h"

namespace fs = std::filesystem;

// Each command: its synopsis and what it does (%1$s is the tool's name as it was run).
struct Command {
    // The synopsis is handed to printf as a format with the tool's name as its one argument, and
    // Usage also cuts off its first five characters, so it must begin with '%1$s ' and hold no
    // other conversion. The help text is printed through '%s', so a percent sign in it is plain
    // text.
    const char *name, *synopsis, *help;
};
// The help loop in main and Usage both walk this table, but the dispatch in main compares command
// names on its own. A new command needs an entry here and a branch there.
static const Command commands[] = {
    {"create", "%1$s create OUT.dat DIR",
     "Packs every file below DIR under its relative path, lower-cased, sorted by\n"
     "name. Names are at most 15 characters.\n"},
    {"list", "%1$s list IN.dat", "Prints one line per entry: name offset size.\n"},
    {"extract", "%1$s extract IN.dat DIR", "Writes every entry below DIR; refuses names that would leave DIR.\n"},
    {"view", "%1$s view IN.dat NAME OUT.pgm|OUT.png [--pal PALNAME]",
     "Writes what the engine's PNG loader makes of the picture entry NAME: a binary\n"
     "PGM of its palette indices, or with --pal a binary PPM through the palette\n"
     "entry PALNAME (768 bytes, components 0..63 scaled to 0..255). When OUT ends in\n"
     ".png it is a PNG instead: grey levels of the indices, or with --pal a palette\n"
     "PNG holding the indices and that palette. Exits non-zero naming the failure\n"
     "when the picture cannot be loaded.\n"},
    {"anim-text", "%1$s anim-text {IN.dat NAME | FILE.ani} [OUT.txt]",
     "Prints the animation entry NAME of IN.dat, or the animation file FILE.ani, as\n"
     "text to edit: a header 'animation NAME frames F sprites S', then for each\n"
     "sprite a line 'sprite PICTURE start X Y' and one line 'FRAME X Y ANGLE HIDE'\n"
     "per frame ('#' starts a comment). Writes OUT.txt, or standard output without\n"
     "it. Exits non-zero naming the fault when the bytes are not exactly one\n"
     "animation, or hold a value the text cannot (infinite, not a number).\n"},
    {"anim-make", "%1$s anim-make IN.txt OUT.ani",
     "Writes the animation file of the text IN.txt (as anim-text prints it):\n"
     "anim-text's text gives back the file's exact bytes. A fault in the text is\n"
     "named with its line, as 'IN.txt:12: x 'abc' is not a number', and nothing is\n"
     "written; numbers out of their field's range (frames, sprites and start\n"
     "positions 0..65535, hide 0..255, x, y and angle within a float's) are refused.\n"},
    {"music", ANA_MAKE_SYNOPSIS, ANA_MAKE_HELP},
    {"music-show", ANA_SHOW_SYNOPSIS, ANA_SHOW_HELP},
};
// Set from argv[0] at the start of main, before anything can fail, because Fail and Usage both
// print it.
static const char *toolName = "datpack";

// The synopsis of every command (with each one's description when full), as --help prints it.
static void Usage(FILE *to, bool full) {
    fprintf(to, "Makes, lists, unpacks and inspects the demo's data archive.\n\n");
    for (size_t i = 0; i < sizeof commands / sizeof commands[0]; i++) {
        // Both prefixes are seven characters wide, so the synopses line up in one column.
        fprintf(to, i == 0 ? "Usage: " : "  or:  ");
        fprintf(to, commands[i].synopsis, toolName);
        fputc('\n', to);
    }
    if (full) {
        fprintf(to, "\nCommands:\n");
        for (const Command &c : commands) {
            // The skipped prefix is the tool name's placeholder. What remains goes through '%s',
            // not as a format, so it is printed as it stands.
            fprintf(to, "  %s\n", c.synopsis + strlen("%1$s "));
            // Each line of the description indented under its command.
            for (const char *line = c.help; *line;) {
                // A last line without a newline runs to the end of the string, and then nothing is
                // added to step over a newline, so the loop stops exactly on the terminating zero.
                const char *end = strchr(line, '\n');
                size_t n = end ? (size_t)(end - line) : strlen(line);
                fprintf(to, "         %.*s\n", (int)n, line);
                line += n + (end ? 1 : 0);
            }
        }
    } else {
        fprintf(to, "Run '%s COMMAND --help' for one command, '%s --help' for all.\n", toolName, toolName);
    }
}

// Returns 1, the exit status of a failed command, so that callers can report and leave in one
// statement. Usage errors that reach the end of main give 2 instead.
static int Fail(const std::string &message) {
    fprintf(stderr, "%s: %s\n", toolName, message.c_str());
    return 1;
}

// Writes size bytes to path through a file beside it that is then renamed, so that a failure
// never leaves a partial file.
static int WriteWhole(const std::string &path, const void *data, size_t size) {
    // The temporary file lies in the same folder as the target, so the rename stays within one
    // file system and needs no copying. Until then a file already at path keeps its old contents.
    std::string temporary = path + ".tmp";
    FILE *f = fopen(temporary.c_str(), "wb");
    if (!f) return Fail("cannot write '" + temporary + "': " + strerror(errno));
    bool ok = fwrite(data, 1, size, f) == size;
    // fclose comes first in the condition so that it runs even after a short write. Its result
    // counts too, since buffered bytes may only reach the disk, and fail, at this point.
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        remove(temporary.c_str());
        return Fail("cannot write '" + path + "'");
    }
    return 0;
}

// Replaces the contents of out, so one buffer can serve many files. After a read error it returns
// false with the bytes read so far still in out; an empty file is a success with out empty.
static bool ReadFile(const fs::path &path, std::vector<uint8_t> &out) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// Overwrites four bytes in place, lowest first: 0x01020304 becomes 04 03 02 01. The vector must
// already reach at + 4, as it is not grown here.
static void PutLE32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) out[at + i] = (uint8_t)(v >> (8 * i));
}

// Works in two passes: the names are gathered first, since the header's size, and with it the
// first entry's offset, depends on their number. The archive is built in memory and written only
// at the end, so a failure on the way leaves an existing output untouched.
static int Create(const std::string &outPath, const std::string &dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return Fail("'" + dir + "' is not a directory");
    std::map<std::string, fs::path> files;  // archive name -> file, sorted by name
    fs::recursive_directory_iterator it(dir, ec), end;
    if (ec) return Fail("cannot read '" + dir + "': " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) return Fail("cannot read '" + dir + "': " + ec.message());
        // Directories get no entry of their own, but the iterator still descends into them, so
        // their files are found. An empty directory therefore leaves no trace in the archive.
        if (!it->is_regular_file(ec)) continue;
        // The generic form has forward slashes on every platform. With DIR 'data', the file
        // data/Gfx/Logo.PNG gives 'Gfx/Logo.PNG' here and is stored as 'gfx/logo.png', 12
        // characters long.
        std::string name = fs::relative(it->path(), dir, ec).generic_string();
        std::string lowered = name;
        for (char &c : lowered)
            if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        // One byte of the name field is kept for the terminating zero.
        if (lowered.size() > DAT_NAME_SIZE - 1)
            return Fail("'" + name + "': name longer than 15 characters");
        // When the key is taken, emplace inserts nothing and slot points to the earlier file, so
        // the message can name both. 'Logo.png' and 'logo.png' in one folder collide this way.
        auto [slot, added] = files.emplace(lowered, it->path());
        if (!added)
            return Fail("'" + name + "' and '" + fs::relative(slot->second, dir).generic_string() +
                        "' have the same lower-case name");
    }
    // The file starts with a four-byte count, then one record per entry, then the data without
    // gaps. Filling the header with zeros now also provides the padding and terminator after each
    // name.
    size_t headerSize = 4 + files.size() * DAT_RECORD_SIZE;
    std::vector<uint8_t> archive(headerSize, 0);
    PutLE32(archive, 0, (uint32_t)files.size());
    size_t index = 0;
    std::vector<uint8_t> data;
    for (const auto &[name, path] : files) {
        if (!ReadFile(path, data)) return Fail("cannot read '" + path.string() + "'");
        // Tested before the offset is stored, so the offset fits its 32-bit field without loss,
        // and also a signed 32-bit one.
        if (archive.size() + data.size() > 0x7FFFFFFF) return Fail("archive larger than 2 GiB");
        size_t record = 4 + index * DAT_RECORD_SIZE;
        // The current end of the archive is where this entry's data will start, so the record must
        // be filled before the data is appended. The first entry's offset equals the header size.
        // Only offset and name are written; no size goes into the record.
        PutLE32(archive, record, (uint32_t)archive.size());
        memcpy(&archive[record + 4], name.c_str(), name.size());
        archive.insert(archive.end(), data.begin(), data.end());
        index++;
    }
    return WriteWhole(outPath, archive.data(), archive.size());
}

// Makes path the current archive. The dat_ functions and png_LoadImage are given no archive, only
// names or indices, so this has to succeed before they are used. Like Fail it returns non-zero on
// failure.
static int Open(const std::string &path) {
    if (!dat_Init(path.c_str())) return Fail("'" + path + "' is missing or not an archive");
    return 0;
}

static int List(const std::string &path) {
    if (Open(path)) return 1;
    for (int i = 0; i < dat_Count(); i++)
        printf("%s %u %u\n", dat_Name(i), dat_EntryOffset(i), dat_EntrySize(i));
    return 0;
}

// An entry name may only name a place inside the target folder.
static bool SafeName(const std::string &name) {
    if (name.empty() || name[0] == '/') return false;
    size_t start = 0;
    // The test is <= so that a name ending in a slash gets one more round: for 'a/' start becomes
    // 2, the size, and the empty last part is refused. 'a//b' fails in the same way on its middle
    // part.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

// Entries are written one by one straight to their targets, so those done before a failure stay on
// disk. Offsets and sizes come from the dat_ index, while the bytes are read through a separate
// handle on the same file.
static int Extract(const std::string &path, const std::string &dir) {
    if (Open(path)) return 1;
    FILE *in = fopen(path.c_str(), "rb");
    if (!in) return Fail("cannot read '" + path + "'");
    int result = 0;
    for (int i = 0; i < dat_Count() && result == 0; i++) {
        std::string name = dat_Name(i);
        if (!SafeName(name)) {
            result = Fail("entry '" + name + "' would be written outside '" + dir + "'");
            break;
        }
        fs::path target = fs::path(dir) / name;
        std::error_code ec;
        // The error code is not looked at here: if the folder could not be made, opening the
        // target below fails and is reported.
        fs::create_directories(target.parent_path(), ec);
        // An entry of size 0 still produces an empty file. The tests for empty data further down
        // skip fread and fwrite, as an empty vector's pointer may be null.
        std::vector<uint8_t> data(dat_EntrySize(i));
        if (fseek(in, (long)dat_EntryOffset(i), SEEK_SET) != 0 ||
            (!data.empty() && fread(data.data(), 1, data.size(), in) != data.size())) {
            result = Fail("cannot read entry '" + name + "'");
            break;
        }
        FILE *out = fopen(target.c_str(), "wb");
        if (!out) {
            result = Fail("cannot write '" + target.string() + "'");
            break;
        }
        bool ok = data.empty() || fwrite(data.data(), 1, data.size(), out) == data.size();
        // fclose stands first so that the file is closed even when the write failed. There is no
        // break, since the loop condition ends the loop once result is set.
        if (fclose(out) != 0 || !ok) result = Fail("cannot write '" + target.string() + "'");
    }
    fclose(in);
    return result;
}


// Why png_LoadImage gave nothing: the entry is read once more to get the reader's code.
static std::string LoadFailure(const std::string &name) {
    FILE *f = dat_Open(name.c_str());
    if (!f) return "no entry '" + name + "' in the archive";
    PngInfo info;
    int code = png_Read(f, &info);
    fclose(f);
    // Only a successful read leaves something to free. Code 0 here means that the file itself
    // decodes and that the failure came later, while png_LoadImage was making its picture.
    if (code == 0) png_FreeInfo(&info);
    const char *why;
    std::string damage;  // the decompressor's own account
    switch (code) {
    case 0: why = "the picture could not be made (out of memory?)"; break;
    case PNG_NO_MEMORY: why = "out of memory"; break;
    case PNG_SHORT_READ: why = "the file ends too early"; break;
    case PNG_BAD_FORMAT: why = "not a PNG file, or a chunk with bad values"; break;
    case PNG_BAD_RECORD: why = "no usable picture (size 0 or no pixels)"; break;
    case PNG_TOO_LARGE: why = "decoded data larger than 1 MiB per pass"; break;
    case PNG_NO_IMAGE: why = "no image data before IEND"; break;
    case PNG_BAD_ZLIB: why = "image data with a bad zlib header"; break;
    default:
        // The text is kept in damage, declared outside the switch, because why only points into it
        // and is used after the switch.
        damage = "damaged image data";
        if (inf_Failure(code)) damage += std::string(": ") + inf_Failure(code);
        why = damage.c_str();
        break;
    }
    return "'" + name + "': " + why + " (code " + std::to_string(code) + ")";
}

// Only s is folded to lower case, so tail must be given in lower case: '.png' matches 'OUT.PNG',
// but a tail of '.PNG' would match nothing.
static bool EndsWith(const std::string &s, const char *tail) {
    size_t n = strlen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (tolower((unsigned char)s[s.size() - n + i]) != tail[i]) return false;
    return true;
}

static int View(const std::string &path, const std::string &name, const std::string &outPath,
                const std::string &paletteName) {
    if (Open(path)) return 1;
    // The palette's components 0..63 as 0..255, as the display shows them.
    uint8_t rgb[768];
    if (!paletteName.empty()) {
        FILE *f = dat_Open(paletteName.c_str());
        if (!f) return Fail("no palette entry '" + paletteName + "' in the archive");
        // Exactly the first 768 bytes are used; a longer entry is accepted and its rest ignored.
        bool whole = fread(rgb, 1, sizeof rgb, f) == sizeof rgb;
        fclose(f);
        if (!whole) return Fail("palette '" + paletteName + "' is shorter than 768 bytes");
        // The division rounds down: 63 gives 255, 32 gives 129 and 0 stays 0. Values above 63 are
        // clamped first, as 64 would already give 259 and wrap round in a byte.
        for (uint8_t &v : rgb) v = (uint8_t)(v > 63 ? 255 : v * 255 / 63);
    }
    IndexedImage *image = png_LoadImage(name.c_str());
    if (!image) return Fail(LoadFailure(name));
    // A null palette selects the grey form in both output branches, and rgb, which is not filled
    // in that case, is then never read.
    const uint8_t *palette = paletteName.empty() ? nullptr : rgb;
    std::string out;
    if (EndsWith(outPath, ".png")) {
        out = fw_EncodeIndexedPng(image->pixels, image->width, image->height, palette);
    } else {
        // The binary Netpbm header: P6 is followed by three bytes per pixel, P5 by one. The
        // maximum is 255 in both, so an index is stored in the PGM unchanged and not stretched to
        // the range in use.
        out = (palette ? "P6\n" : "P5\n") + std::to_string(image->width) + " " + std::to_string(image->height) +
              "\n255\n";
        size_t count = (size_t)image->width * image->height;
        for (size_t i = 0; i < count; i++) {
            uint8_t index = image->pixels[i];
            if (palette)
                out.append((const char *)palette + index * 3, 3);
            else
                out.push_back((char)index);
        }
    }
    // The picture is no longer needed once out holds the encoded bytes, and freeing it before the
    // write spares a second release on the failure path.
    img_Destroy(image);
    return WriteWhole(outPath, out.data(), out.size());
}

// The bytes of an animation: the archive entry NAME of IN.dat, or with no NAME the file IN.
// label names it in messages.
static int ReadAnimation(const std::string &in, const std::string &name, std::vector<uint8_t> *bytes,
                         std::string *label) {
    const std::string tooLarge = " is larger than " + std::to_string(ANI_FILE_MAX_BYTES >> 20) + " MiB";
    std::string data;
    if (name.empty()) {
        *label = in;
        char why[256];
        if (!sys_ReadRegular(in.c_str(), ANI_FILE_MAX_BYTES, &data, why, sizeof why))
            return Fail("'" + in + "' " + why);
    } else {
        if (Open(in)) return 1;
        *label = "'" + name + "' in " + in;
        FILE *f = dat_Open(name.c_str());
        if (!f) return Fail("no entry '" + name + "' in " + in);
        char buffer[65536];
        size_t n;
        // The size is tested before each read, so an oversized entry is given up at most one
        // buffer past the limit, and data.size() then shows that it was too large.
        while (data.size() <= ANI_FILE_MAX_BYTES && (n = fread(buffer, 1, sizeof buffer, f)) > 0)
            data.append(buffer, n);
        bool failed = ferror(f) != 0;
        fclose(f);
        if (failed) return Fail("cannot read " + *label);
        if (data.size() > ANI_FILE_MAX_BYTES) return Fail(*label + tooLarge);
    }
    bytes->assign(data.begin(), data.end());
    return 0;
}

static int AnimText(const std::string &in, const std::string &name, const std::string &outPath) {
    std::vector<uint8_t> bytes;
    std::string label, why, text;
    if (ReadAnimation(in, name, &bytes, &label)) return 1;
    AniFile animation;
    // The || stops at the first failure, so ant_Write sees only an animation that was read
    // successfully, and why comes from the step that failed.
    if (!anf_Read(bytes.data(), bytes.size(), &animation, &why) || !ant_Write(animation, &text, &why))
        return Fail(label + ": " + why);
    if (!outPath.empty()) return WriteWhole(outPath, text.data(), text.size());
    // The flush brings out errors of buffered output, such as a full disk, while they can still
    // change the exit status.
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || fflush(stdout) != 0)
        return Fail("cannot write the text");
    return 0;
}

static int AnimMake(const std::string &in, const std::string &outPath) {
    char reason[256];
    std::string text, why;
    if (!sys_ReadRegular(in.c_str(), ANI_TEXT_MAX_BYTES, &text, reason, sizeof reason))
        return Fail("'" + in + "' " + reason);
    AniFile animation;
    // The message is passed on without a label, because ant_Read was given the file's name to put
    // in front of the line number itself.
    if (!ant_Read(text, in, &animation, &why)) return Fail(why);
    std::vector<uint8_t> bytes = anf_Bytes(animation);
    return WriteWhole(outPath, bytes.data(), bytes.size());
}

// Looks at every argument, so help wins wherever it stands: 'datpack create a.dat dir -h' prints
// the help and packs nothing.
static bool WantsHelp(int argc, char **argv) {
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) return true;
    return false;
}

int main(int argc, char **argv) {
    toolName = tool_Name(argv[0]);
    std::string command = argc > 1 ? argv[1] : "";
    for (const Command &c : commands) {
        // Only a known command with a help option is handled here. A bare --help is itself the
        // command and is answered further down, and an unknown command ends at the short usage
        // with status 2.
        if (command != c.name || !WantsHelp(argc, argv)) continue;
        printf("Usage: ");
        printf(c.synopsis, toolName);
        printf("\n%s", c.help);
        return 0;
    }
    if (command == "create") {
        if (argc != 4) return Fail("create takes OUT.dat and DIR");
        return Create(argv[2], argv[3]);
    }
    if (command == "list") {
        if (argc != 3) return Fail("list takes IN.dat");
        return List(argv[2]);
    }
    if (command == "extract") {
        if (argc != 4) return Fail("extract takes IN.dat and DIR");
        return Extract(argv[2], argv[3]);
    }
    if (command == "view") {
        std::string paletteName;
        if (argc == 7 && strcmp(argv[5], "--pal") == 0) {
            paletteName = argv[6];
            // View takes an empty palette name to mean no palette, so an empty argument is refused
            // here; otherwise the option would silently have no effect.
            if (paletteName.empty()) return Fail("--pal takes a palette entry name");
        } else if (argc != 5) {
            return Fail("view takes IN.dat, NAME and OUT.pgm, and optionally --pal PALNAME");
        }
        return View(argv[2], argv[3], argv[4], paletteName);
    }
    if (command == "anim-text") {
        // A loose file is told from an archive by its extension, so that both forms may take
        // an output file.
        bool loose = argc >= 3 && EndsWith(argv[2], ".ani");
        // The number of arguments, program and command included, without the output file, which is
        // also the index the output file has when given: 'anim-text a.ani b.txt' has argv[3],
        // 'anim-text in.dat name b.txt' has argv[4]. The count is checked before argv[3] is read.
        int required = loose ? 3 : 4;
        if (argc != required && argc != required + 1)
            return Fail("anim-text takes IN.dat and NAME, or FILE.ani, and optionally OUT.txt");
        return AnimText(argv[2], loose ? "" : argv[3], argc > required ? argv[required] : "");
    }
    if (command == "anim-make") {
        if (argc != 4) return Fail("anim-make takes IN.txt and OUT.ani");
        return AnimMake(argv[2], argv[3]);
    }
    // The music commands check their own arguments and get only those after the command word. argc
    // is at least 2 here, since the command came from argv[1].
    if (command == "music") return ana_MakeCommand(argc - 2, argv + 2, toolName);
    if (command == "music-show") return ana_ShowCommand(argc - 2, argv + 2, toolName);
    if (command == "--help" || command == "-h") {
        Usage(stdout, true);
        return 0;
    }
    if (command == "--version") return tool_PrintVersion(toolName);
    // Reached with no command or an unknown one. The text goes to standard error, so it does not
    // mix with output a script is collecting.
    Usage(stderr, false);
    return 2;
}
