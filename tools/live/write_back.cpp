#include "tools/live/write_back.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graph/scanner.h"
#include "platform/regular_file.h"

enum { WB_NUMBER_SIZE = 32 };

std::string wb_FormatNumber(float value) {
    if (!std::isfinite(value)) return "";
    char text[WB_NUMBER_SIZE];
    // 9 significant digits always read back as the same float; fewer usually do.
    int digits = 1;
    for (; digits < 9; digits++) {
        snprintf(text, sizeof text, "%.*g", digits, (double)value);
        if (strtof(text, nullptr) == value) break;
    }
    // Whole digits are not cut into an exponent below a billion: 1000, not 1e+03.
    double magnitude = std::fabs((double)value);
    int whole = 0;
    for (double m = magnitude; m >= 1 && whole < 9; m /= 10) whole++;
    if (whole > digits && magnitude < 1e9) digits = whole;
    snprintf(text, sizeof text, "%.*g", digits, (double)value);
    return text;
}

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the number at text[at] as the script reader takes it: optional sign, digits with
// an optional point, an optional exponent; 0 when no digit is there.
static size_t NumberLength(const std::string &text, size_t at) {
    size_t i = at, n = text.size(), digits = 0;
    if (i < n && (text[i] == '+' || text[i] == '-')) i++;
    while (i < n && IsDigit(text[i])) i++, digits++;
    if (i < n && text[i] == '.') {
        i++;
        while (i < n && IsDigit(text[i])) i++, digits++;
    }
    if (digits == 0) return 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) j++;
        if (j < n && IsDigit(text[j])) {
            while (j < n && IsDigit(text[j])) j++;
            i = j;
        }
    }
    return i - at;
}

// Where the parameter's value starts in the statement beginning on line; npos when absent.
static size_t FindParameter(const std::string &text, int line, const char *name, int item) {
    const size_t npos = std::string::npos;
    size_t nameLength = strlen(name);
    if (line < 1 || nameLength < 2 || name[nameLength - 1] != '=') return npos;
    size_t at = 0;
    for (int l = 1; l < line; l++) {
        at = text.find('\n', at);
        if (at == npos) return npos;
        at++;
    }
    // The statement begins on its line: a line number that points at a blank or comment line is
    // one of a script that changed since it was read.
    size_t first = at;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) first++;
    if (first >= text.size() || text[first] == '\n' || text[first] == '\r' || text[at] == '#') return npos;
    // The statement's lines joined as the loader joins them, up to the line of its ';'. A
    // statement too long to load has no number the workbench could have changed.
    ScanJoin join;
    scn_StartJoin(&join);
    for (int32_t number = line; at < text.size() && !scn_Complete(&join); number++) {
        size_t end = text.find('\n', at);
        size_t next = end == npos ? text.size() : end + 1;
        if (!scn_IsComment(text.data() + at, next - at) &&
            !scn_JoinLine(&join, text.data() + at, next - at, number, (int32_t)at))
            return npos;
        at = next;
    }
    ScanStatement parts;
    scn_Statement(join.text, (size_t)join.length, &parts);
    const char *params = join.text + parts.params.start;
    ScanParams scan;
    scn_StartParams(&scan, params, (size_t)parts.params.length);
    ScanParam param;
    // The first parameter of that name outside [expressions], as the statement's reader sees it.
    while (scn_NextParam(&scan, &param)) {
        if (param.inExpression || !param.named || (size_t)param.name.length != nameLength - 1 ||
            memcmp(params + param.name.start, name, nameLength - 1) != 0)
            continue;
        // The list's later numbers are the words after it that have no name.
        for (int i = 0; i < item; i++)
            if (!scn_NextParam(&scan, &param) || param.named || param.inExpression) return npos;
        if (param.value.length == 0) return npos;
        return (size_t)join.source[parts.params.start + param.value.start];
    }
    return npos;
}

bool wb_ReplaceNumber(std::string *text, int line, const char *name, float newValue, int item) {
    std::string number = wb_FormatNumber(newValue);
    if (number.empty() || item < 0) return false;
    size_t value = FindParameter(*text, line, name, item);
    if (value == std::string::npos) return false;
    size_t length = NumberLength(*text, value);
    if (length == 0) return false;
    text->replace(value, length, number);
    return true;
}

static bool ReadWhole(const std::string &path, std::string *text, std::string *why) {
    char reason[200];
    if (sys_ReadRegular(path.c_str(), FILE_MAX_SCRIPT, text, reason, sizeof reason)) return true;
    *why = path + " " + reason;
    return false;
}

// Where a write of path must go: the file a symbolic link (or a chain of them) leads to, so
// that the link stays a link; path itself when it is no link.
static bool Target(const std::string &path, std::string *target, std::string *why) {
    char *resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return *why = "cannot find " + path + ": " + strerror(errno), false;
    *target = resolved;
    free(resolved);
    return true;
}

static const char CHANGED_ON_DISK[] =
    " changed on disk since the scenes were built from it (saved in an editor?): nothing written; "
    "the numbers stay to be written after the reload";

bool wb_WriteScript(const std::string &path, const std::vector<WbTweak> &tweaks, const std::string *expected,
                    std::string *written, std::string *why) {
    written->clear();
    std::string target, text;
    if (!Target(path, &target, why) || !ReadWhole(target, &text, why)) return false;
    if (expected && text != *expected) return *why = path + CHANGED_ON_DISK, false;
    const std::string before = text;
    for (const WbTweak &t : tweaks) {
        if (!wb_ReplaceNumber(&text, t.line, t.name.c_str(), t.value, t.item)) {
            *why = "no number after '" + t.name + "' in the statement of line " + std::to_string(t.line);
            return false;
        }
    }
    struct stat info;
    if (stat(target.c_str(), &info) != 0) return *why = "cannot look at " + target, false;
    std::string temporary = target + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0) return *why = "cannot write beside " + target + ": " + strerror(errno), false;
    bool ok = fchmod(fd, info.st_mode & 07777) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += (size_t)n;
    }
    ok = close(fd) == 0 && ok;
    if (!ok) {
        *why = "cannot write " + target + ": " + strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    // Looked at again just before the rename: an editor's save while the copy was written is
    // kept too. (A save between this look and the rename is the one the rename can still lose.)
    std::string now, unread;
    if (expected && (!ReadWhole(target, &now, &unread) || now != before)) {
        unlink(temporary.c_str());
        return *why = path + CHANGED_ON_DISK, false;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        *why = "cannot write " + target + ": " + strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    *written = text;
    return true;
}
