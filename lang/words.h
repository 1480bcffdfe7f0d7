// The program's messages (graph/words.h) written out for the language service.
#pragma once
#include <string>

// The printf format filled in, whatever its length.
std::string lang_Words(const char *format, ...) __attribute__((format(printf, 1, 2)));
// message, followed by the "did you mean" of hint when there is one (nullptr: none).
std::string lang_WithHint(const std::string &message, const char *hint);
