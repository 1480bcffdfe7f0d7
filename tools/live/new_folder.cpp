#include "tools/live/new_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

const char *const FILES[] = {"brumtolin.plg", "brumtolin.dat", "brumtolin.mp3"};

}  // namespace

int live_NewFolder(const std::string &from, const std::string &dir, const char *toolName, FILE *out, FILE *err) {
    std::error_code ec;
    // Everything is looked at before anything is made: a refusal leaves no half-made folder.
    for (const char *name : FILES) {
        fs::path source = fs::path(from) / name;
        if (!fs::is_regular_file(source, ec)) {
            fprintf(err, "%s: %s is missing: there is nothing to copy from\n", toolName, source.string().c_str());
            return SYS_END_START_FAILED;
        }
        fs::path target = fs::path(dir) / name;
        if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) {
            fprintf(err, "%s: %s is already there; it is left as it is and nothing is copied\n", toolName,
                    target.string().c_str());
            return SYS_END_START_FAILED;
        }
    }
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
        fprintf(err, "%s: %s is there and is not a folder\n", toolName, dir.c_str());
        return SYS_END_START_FAILED;
    }
    fs::create_directories(dir, ec);
    if (ec) {
        fprintf(err, "%s: cannot make %s: %s\n", toolName, dir.c_str(), ec.message().c_str());
        return SYS_END_START_FAILED;
    }
    fprintf(out, "%s: copied from %s:\n", toolName, from.c_str());
    for (const char *name : FILES) {
        fs::path target = fs::path(dir) / name;
        // The copy is the maker's to edit, whatever the permissions of an installed original.
        if (!fs::copy_file(fs::path(from) / name, target, fs::copy_options::none, ec)) {
            fprintf(err, "%s: cannot copy %s to %s: %s\n", toolName, name, dir.c_str(), ec.message().c_str());
            return SYS_END_START_FAILED;
        }
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
        fprintf(out, "  %s\n", target.string().c_str());
    }
    fprintf(out,
            "Next:\n"
            "  %s --dir %s --scene 5     watch scene 5 while you edit %s/brumtolin.plg\n"
            "  %s --check --dir %s       build every scene and list its problems\n"
            "The manual's tutorial (docs/tutorial.md) goes on from here.\n",
            toolName, dir.c_str(), dir.c_str(), toolName, dir.c_str());
    return SYS_END_NORMAL;
}
