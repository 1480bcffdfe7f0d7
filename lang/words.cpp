#include "lang/words.h"

#include <cstdarg>
#include <cstdio>

#include "graph/words.h"

std::string lang_Words(const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(length > 0 ? (size_t)length : 0, '\0');
    if (length > 0) vsnprintf(&out[0], (size_t)length + 1, format, again);
    va_end(again);
    return out;
}

std::string lang_WithHint(const std::string &message, const char *hint) {
    return hint ? message + lang_Words(WORDS_DID_YOU_MEAN, hint) : message;
}
