// Writing numbers changed in the workbench back into the script: the text edit that puts one
// number in its place, and the file rewrite (a temporary file beside the script, renamed over
// it, so that a reader never sees half a script).
#pragma once
#include <string>
#include <vector>

// One number changed in the workbench: the first line of its statement (1 = the file's first),
// the parameter's name with its '=' and without the leading space ("x="), which number of the
// list it heads (0 the one after '=', 1 the next word, as in y=0,20,40), the new value.
struct WbTweak {
    int line;
    std::string name;
    float value;
    int item = 0;
};

// The shortest "%g" text that reads back as exactly value at float precision ("0.25", "-3.5",
// "1e-07"), whole numbers below a billion with all their digits ("1000000"); "" for infinities
// and NaN, which the script cannot hold.
std::string wb_FormatNumber(float value);

// In the statement that begins on line (1 = the first) of text, replaces the number written
// after the parameter name (e.g. "x=") with newValue; with item n > 0, the nth word after it
// instead, each a number without a name (a list such as a path's y=0,20,40). The statement is read as the script loader
// reads it (graph/scanner.h): its lines joined up to the one with its ';', comment lines left
// out; the parameter is the first word of its parameter text with that name, outside
// [expressions]. Only the number's own characters change. False, text unchanged, when line is
// blank or a comment (no statement begins there: the script changed since it was read), when the
// statement is too long to load, when the name or a number after it is missing (or the list
// ends before item), or newValue is not finite.
bool wb_ReplaceNumber(std::string *text, int line, const char *name, float newValue, int item = 0);

// Applies every tweak to the script at path and puts the result in its place. A symbolic link
// is followed: its target is rewritten and the link stays. The result is written to a temporary
// file in the target's folder with the target's permissions, then renamed over it.
//
// expected is the script's text the numbers were read from: the text the running scenes were
// built from. When the file on disk differs from it (an editor saved the script since that
// build), nothing is written: the scene maker's edit is never overwritten, and the tweaks stay
// with the caller for after the reload. nullptr writes without that check.
//
// *written receives the exact bytes written. False with the reason in *why (the file is then
// unchanged) when the script cannot be read or written, changed on disk, or a tweak finds no
// number to replace.
bool wb_WriteScript(const std::string &path, const std::vector<WbTweak> &tweaks, const std::string *expected,
                    std::string *written, std::string *why);
