// Writing numbers changed in the workbench back into the script: the text edit that puts one
// number in its place, and the file rewrite (a temporary file beside the script, renamed over
// it, so that a reader never sees half a script).
#pragma once
#include <string>
#include <vector>

// One number changed in the workbench: the first line of its statement (1 = the file's first),
// the parameter's name with its '=' and without the leading space ("x="), the new value.
struct WbTweak {
    int line;
    std::string name;
    float value;
};

// The shortest "%g" text that reads back as exactly value at float precision ("0.25", "-3.5",
// "1e-07"), whole numbers below a billion with all their digits ("1000000"); "" for infinities
// and NaN, which the script cannot hold.
std::string wb_FormatNumber(float value);

// In the statement that begins on line (1 = the first) of text, replaces the number written
// after the parameter name (e.g. "x=") with newValue. The parameter is looked for as the script
// reader sees it: after the statement's opening parenthesis, at the start of a parameter (just
// after '(' or ',', lines of the statement joined without their line breaks and trailing
// blanks, comment lines left out), outside [expressions], up to the statement's ';'. Only the
// number's own characters change. False, text unchanged, when line is blank or a comment (no
// statement begins there: the script changed since it was read), when the name or a number
// after it is missing, or newValue is not finite.
bool wb_ReplaceNumber(std::string *text, int line, const char *name, float newValue);

// Applies every tweak to the script at path and puts the result in its place: written to a
// temporary file in the same folder with the script's permissions, then renamed over it.
// *written receives the exact bytes written. False with the reason in *why (the file is then
// unchanged) when the script cannot be read or written or a tweak finds no number to replace.
bool wb_WriteScript(const std::string &path, const std::vector<WbTweak> &tweaks, std::string *written,
                    std::string *why);
