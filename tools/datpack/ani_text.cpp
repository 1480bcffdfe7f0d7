/*
 * Prints an AniFile as editable text and parses such text back. ant_Write puts out the header,
 * then each sprite line with its frame lines, and picks for each float a decimal that strtof turns
 * back into the same bits. ant_Read goes line by line: Split cuts a line into tokens, and Reader,
 * which remembers how far the text has come, checks them against what may follow and fills the
 * AniFile. Faults travel up as false with a message, to which ant_Read adds the source and line.
 * Reader::End has to run after the last line, because a text that stops short shows only there.
 */
#include "tools/datpack/ani_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// These forms are quoted in the messages only; the checks in Header, Sprite and Frame are written
// separately and must be kept in step with them.
const char *const HEADER_FORM = "'animation NAME frames F sprites S'";
const char *const SPRITE_FORM = "'sprite PICTURE start X Y'";
const char *const FRAME_FORM = "'FRAME X Y ANGLE HIDE'";

const char *const PREAMBLE =
    "# An animation for the blender: 'datpack anim-make THIS.txt OUT.ani' makes the file.\n"
    "# Under each sprite line (its picture, NAME.png beside the animation, and a start position\n"
    "# the demo does not use) comes one line per frame: the frame's number, x and y of the\n"
    "# top-left corner of the sprite's square, its angle (256 to a turn) and hide (1 hides it).\n";

// ---- Writing

// Bytes a name may hold without quotes: visible ASCII but the quote and the comment sign.
bool BareByte(uint8_t c) { return c > 0x20 && c < 0x7f && c != '"' && c != '#'; }

// A name field without its trailing zero bytes: bare when it can be, else quoted.
std::string NameText(const uint8_t *field) {
    size_t n = ANI_NAME_SIZE;
    while (n > 0 && field[n - 1] == 0) n--;
    // An empty name has to be quoted: written bare it would leave no token, and the line would be
    // one field short.
    bool bare = n > 0;
    for (size_t i = 0; i < n; i++) bare = bare && BareByte(field[i]);
    if (bare) return std::string((const char *)field, n);
    std::string out = "\"";
    for (size_t i = 0; i < n; i++) {
        uint8_t c = field[i];
        // A backslash alone does not force quotes, since Split takes it literally in a bare word:
        // a\b stays as it is, while a name with a space, such as a b\c, is written "a b\\c".
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c >= 0x20 && c < 0x7f) {
            out += (char)c;
        } else {
            char hex[8];
            // Exactly two digits, as Split reads them, so a digit that follows in the name is not
            // swallowed: byte 1 and then '2' gives \x012.
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

// Compares bits because == holds 0 and -0 equal, and the sign would be lost in the text.
bool SameBits(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }

// The shortest decimal that reads back as the same float: plain decimals for the sizes that
// positions and angles have, the exponent form beyond them (nine digits always suffice).
std::string FloatText(float v) {
    char buffer[64];
    if (std::fabs(v) < 1e9f) {
        // The first count of decimals that reads back is the shortest: 0.1f fails as "0" and
        // passes as "0.1". A tiny value such as 1e-20 is still all zeros at 12 decimals and falls
        // through to the exponent form.
        for (int decimals = 0; decimals <= 12; decimals++) {
            snprintf(buffer, sizeof buffer, "%.*f", decimals, (double)v);
            if (SameBits(strtof(buffer, nullptr), v)) return buffer;
        }
    }
    for (int digits = 1; digits <= 9; digits++) {
        snprintf(buffer, sizeof buffer, "%.*g", digits, (double)v);
        if (SameBits(strtof(buffer, nullptr), v)) break;
    }
    return buffer;
}

// Sprites are counted from 1 in messages, while frames keep the numbers from 0 that they have in
// the text.
std::string SpriteLabel(size_t index, const AniSprite &s) {
    return "sprite " + std::to_string(index + 1) + " (" + NameText(s.picture) + ")";
}

// ---- Reading

struct Token {
    std::string text;  // quotes and escapes resolved
    // Kept because quotes take away any special meaning: a quoted 12 is no number and a quoted
    // sprite is no keyword. Names may come either way.
    bool quoted;
};

bool Is(const Token &t, const char *keyword) { return !t.quoted && t.text == keyword; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string ByteText(uint8_t c) {
    char text[8];
    snprintf(text, sizeof text, "0x%02x", c);
    return text;
}

// The fields of the line [p, end), up to a '#' outside quotes.
bool Split(const char *p, const char *end, std::vector<Token> *tokens, std::string *why) {
    tokens->clear();
    while (p < end) {
        uint8_t c = (uint8_t)*p;
        if (c == ' ' || c == '\t') {
            p++;
            continue;
        }
        if (c == '#') break;
        Token t = {"", c == '"'};
        if (t.quoted) {
            // Each pass ends with p on the last byte it used, and the loop's p++ steps off it.
            // That is why \x41 adds 3 rather than 4.
            for (p++;; p++) {
                if (p == end) {
                    *why = "a quoted name without its closing quote";
                    return false;
                }
                c = (uint8_t)*p;
                if (c == '"') break;
                if (c == '\\') {
                    // A backslash as the line's last byte has nothing after it to read; the '\0'
                    // stands in and leads to the message below.
                    char e = p + 1 < end ? p[1] : '\0';
                    if (e == '"' || e == '\\') {
                        t.text += e;
                        p++;
                    } else if (e == 'x' && end - p >= 4 && HexDigit(p[2]) >= 0 && HexDigit(p[3]) >= 0) {
                        t.text += (char)(HexDigit(p[2]) * 16 + HexDigit(p[3]));
                        p += 3;
                    } else {
                        *why = "a backslash in a quoted name starts \\\" or \\\\ or \\x and two hex digits";
                        return false;
                    }
                } else if (c < 0x20 || c >= 0x7f) {
                    *why = "byte " + ByteText(c) + " in a quoted name: write it as \\x and two hex digits";
                    return false;
                } else {
                    t.text += (char)c;
                }
            }
            p++;  // past the closing quote
            // Without this check "a"b would pass as two fields.
            if (p < end && *p != ' ' && *p != '\t' && *p != '#') {
                *why = "a quoted name runs into the next field: put a space after its closing quote";
                return false;
            }
        } else {
            // A '#' ends a word even without a space before it, so 12#note is the field 12 and a
            // comment.
            for (; p < end && *p != ' ' && *p != '\t' && *p != '#'; p++) {
                c = (uint8_t)*p;
                if (c == '"') {
                    *why = "a quote inside a word: quote the whole name";
                    return false;
                }
                if (c < 0x20 || c >= 0x7f) {
                    *why = "byte " + ByteText(c) + " is not text (names with such bytes are quoted, the byte "
                           "written as \\x and two hex digits)";
                    return false;
                }
                t.text += (char)c;
            }
        }
        tokens->push_back(t);
    }
    return true;
}

// Digits with an optional sign: a whole number, perhaps out of range.
bool LooksWhole(const Token &t) {
    // For an empty token or a lone sign, i equals the size, and the next line refuses it.
    size_t i = (!t.text.empty() && (t.text[0] == '-' || t.text[0] == '+')) ? 1 : 0;
    if (t.quoted || i == t.text.size()) return false;
    for (; i < t.text.size(); i++)
        if (t.text[i] < '0' || t.text[i] > '9') return false;
    return true;
}

// A whole number 0 .. max for the field named what.
bool ReadWhole(const Token &t, const char *what, unsigned long max, unsigned long *out, std::string *why) {
    const std::string range = " (0 .. " + std::to_string(max) + ")";
    if (!LooksWhole(t)) {
        *why = std::string(what) + " '" + t.text + "' is not a whole number" + range;
        return false;
    }
    // strtoul sets errno on overflow but does not clear it on success, so an older ERANGE would
    // look like a fault of this number.
    errno = 0;
    const bool negative = t.text[0] == '-';
    // The minus is stepped over because strtoul would accept it and wrap -1 to a huge value. So -5
    // is reported as out of range and -0 counts as 0.
    unsigned long v = strtoul(t.text.c_str() + (negative ? 1 : 0), nullptr, 10);
    if (errno == ERANGE || v > max || (negative && v != 0)) {
        *why = std::string(what) + " " + t.text + " is out of range" + range;
        return false;
    }
    *out = v;
    return true;
}

// Sign, digits with at most one point, an optional exponent: no words such as inf or nan.
bool LooksDecimal(const std::string &s) {
    // digits counts both sides of the point: "5." and ".5" pass, "." does not. An exponent needs
    // digits of its own, so "1e" fails, and "1.2.3" fails because the scan stops at the second
    // point.
    size_t i = 0, digits = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) i++;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++) digits++;
    if (i < s.size() && s[i] == '.')
        for (i++; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++) digits++;
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        i++;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) i++;
        size_t start = i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++) {}
        if (i == start) return false;
    }
    return i == s.size();
}

bool ReadFloat(const Token &t, const char *what, float *out, std::string *why) {
    // The form is checked first because strtof alone would also take inf, nan and hexadecimal, and
    // would stop quietly at trailing characters.
    if (t.quoted || !LooksDecimal(t.text)) {
        *why = std::string(what) + " '" + t.text + "' is not a number";
        return false;
    }
    // A number too large, such as 1e39, comes back as infinity and is refused below; one too small
    // for a float is not refused.
    float v = strtof(t.text.c_str(), nullptr);
    if (!std::isfinite(v)) {
        *why = std::string(what) + " " + t.text + " is beyond a float's range (about -3.4e38 .. 3.4e38)";
        return false;
    }
    *out = v;
    return true;
}

// Takes bare and quoted tokens alike. A name of exactly ANI_NAME_SIZE bytes fills the field with
// no zero after it, so the field must not be used as a C string.
bool ReadName(const Token &t, const char *what, uint8_t *field, std::string *why) {
    if (t.text.size() > ANI_NAME_SIZE) {
        *why = std::string(what) + " '" + t.text + "' is longer than " + std::to_string((int)ANI_NAME_SIZE) + " bytes";
        return false;
    }
    memset(field, 0, ANI_NAME_SIZE);
    memcpy(field, t.text.data(), t.text.size());
    return true;
}

// The text's lines one at a time into the file, keeping where it is: the header read or not,
// the sprites the header promises, the frames of the last sprite.
class Reader {
public:
    // The sprites already in the file are the reader's place in the text, so any left from an
    // earlier use would be taken for ones just read.
    explicit Reader(AniFile *out) : file(out) { file->sprites.clear(); }

    bool Line(const std::vector<Token> &t, std::string *why) {
        if (t.empty()) return true;
        if (!headerRead) {
            if (!Is(t[0], "animation")) {
                *why = std::string("the text starts with the header ") + HEADER_FORM;
                return false;
            }
            return Header(t, why);
        }
        if (Is(t[0], "animation")) {
            *why = "a second 'animation' header";
            return false;
        }
        if (Is(t[0], "sprite")) return Sprite(t, why);
        // LooksWhole ignores the range, so a line starting with -1 still goes to Frame, where
        // ReadWhole gives the more exact message.
        if (!LooksWhole(t[0])) {
            *why = "'" + t[0].text + "' begins neither a sprite line " + SPRITE_FORM + " nor a frame line " + FRAME_FORM;
            return false;
        }
        return Frame(t, why);
    }

    bool End(std::string *why) {
        if (!headerRead) {
            *why = std::string("no header ") + HEADER_FORM + " (the text is empty)";
            return false;
        }
        // Comes before the count of sprites so that an unfinished last sprite is named as such.
        // Too many sprites need no test here, as Sprite has already refused them.
        if (!LastSpriteWhole(why, "the text ends after")) return false;
        if (file->sprites.size() < sprites) {
            *why = "the header says " + std::to_string(sprites) + " sprites, the text has " +
                   std::to_string(file->sprites.size());
            return false;
        }
        return true;
    }

private:
    bool Header(const std::vector<Token> &t, std::string *why) {
        if (t.size() != 6 || !Is(t[2], "frames") || !Is(t[4], "sprites")) {
            *why = std::string("the header is ") + HEADER_FORM + " (this line has " + std::to_string(t.size()) +
                   " fields)";
            return false;
        }
        unsigned long frames = 0;
        // The sprite limit is one lower than the frame limit because the file stores the count
        // plus one in a field of the same width.
        if (!ReadName(t[1], "animation name", file->name, why) ||
            !ReadWhole(t[3], "frames", ANI_FIELD_MAX, &frames, why) ||
            !ReadWhole(t[5], "sprites", ANI_FIELD_MAX - 1, &sprites, why))
            return false;
        // Counts that are each in range can still be too much together: 65535 frames and 1000
        // sprites come to over 850 million bytes. Nothing is reserved from the counts; the vectors
        // grow as lines arrive.
        const uint64_t bytes =
            ANI_HEADER_SIZE + sprites * (ANI_LAYER_HEADER_SIZE + (uint64_t)ANI_FRAME_SIZE * frames);
        if (bytes > ANI_FILE_MAX_BYTES) {
            *why = "frames " + std::to_string(frames) + " and sprites " + std::to_string(sprites) + " make a file of " +
                   std::to_string(bytes) + " bytes, more than the " + std::to_string(ANI_FILE_MAX_BYTES >> 20) +
                   " MiB this tool writes";
            return false;
        }
        file->frames = (uint16_t)frames;
        headerRead = true;
        return true;
    }

    bool Sprite(const std::vector<Token> &t, std::string *why) {
        if (t.size() != 2 && !(t.size() == 5 && Is(t[2], "start"))) {
            *why = std::string("a sprite line is ") + SPRITE_FORM + ", or 'sprite PICTURE' for start 0 0 (this line has " +
                   std::to_string(t.size()) + " fields)";
            return false;
        }
        // Must run before the push below, while the last sprite in the file is still the previous
        // one. With 0 frames a sprite is complete at once.
        if (!LastSpriteWhole(why, "a new sprite after")) return false;
        if (file->sprites.size() == sprites) {
            *why = "sprite " + std::to_string(sprites + 1) + ", but the header says " + std::to_string(sprites) +
                   " sprites";
            return false;
        }
        AniSprite s = AniSprite();
        unsigned long x = 0, y = 0;
        if (!ReadName(t[1], "picture name", s.picture, why)) return false;
        if (t.size() == 5 && (!ReadWhole(t[3], "start x", ANI_FIELD_MAX, &x, why) ||
                              !ReadWhole(t[4], "start y", ANI_FIELD_MAX, &y, why)))
            return false;
        s.startX = (uint16_t)x, s.startY = (uint16_t)y;
        // Added only after the whole line has been read, so a faulty sprite line leaves no
        // half-filled sprite behind.
        file->sprites.push_back(s);
        return true;
    }

    bool Frame(const std::vector<Token> &t, std::string *why) {
        if (file->sprites.empty()) {
            *why = std::string("a frame line before the first sprite line ") + SPRITE_FORM;
            return false;
        }
        AniSprite &s = file->sprites.back();
        const std::string label = SpriteLabel(file->sprites.size() - 1, s);
        if (t.size() != 5) {
            *why = std::string("a frame line is ") + FRAME_FORM + " (this line has " + std::to_string(t.size()) +
                   " fields)";
            return false;
        }
        unsigned long number = 0, hide = 0;
        if (!ReadWhole(t[0], "frame", ANI_FIELD_MAX, &number, why)) return false;
        // Tested before the number, so that a surplus line is reported as surplus: with 3 frames,
        // a line numbered 3 would otherwise match x.size().
        if (s.x.size() == file->frames) {
            *why = "one frame too many: " + label + " has its " + std::to_string(file->frames) +
                   " frames already (frames " + std::to_string(file->frames) + " in the header)";
            return false;
        }
        if (number != s.x.size()) {
            *why = "frame " + std::to_string(number) + " where frame " + std::to_string(s.x.size()) + " of " + label +
                   " comes next (frames are numbered from 0, in order)";
            return false;
        }
        float x, y, angle;
        // All four values are read before the first is stored, which keeps the four vectors the
        // same length; LastSpriteWhole looks at x alone and relies on that. hide may be any byte,
        // so a stored flag other than 0 or 1 survives the round trip.
        if (!ReadFloat(t[1], "x", &x, why) || !ReadFloat(t[2], "y", &y, why) ||
            !ReadFloat(t[3], "angle", &angle, why) || !ReadWhole(t[4], "hide", 255, &hide, why))
            return false;
        s.x.push_back(x);
        s.y.push_back(y);
        s.angle.push_back(angle);
        s.hidden.push_back((uint8_t)hide);
        return true;
    }

    // The last sprite, if any, has all its frames; else why starts with the words given.
    bool LastSpriteWhole(std::string *why, const char *words) {
        if (file->sprites.empty() || file->sprites.back().x.size() == file->frames) return true;
        const AniSprite &s = file->sprites.back();
        *why = std::string(words) + " " + std::to_string(s.x.size()) + " of the " + std::to_string(file->frames) +
               " frames of " + SpriteLabel(file->sprites.size() - 1, s);
        return false;
    }

    // Belongs to the caller and is filled in place. Its number of sprites, and the number of x
    // values in the last one, tell which line may come next.
    AniFile *file;
    bool headerRead = false;
    unsigned long sprites = 0;  // S of the header
};

}  // namespace

bool ant_Write(const AniFile &file, std::string *text, std::string *why) {
    std::string out = PREAMBLE;
    out += "animation " + NameText(file.name) + " frames " + std::to_string(file.frames) + " sprites " +
           std::to_string(file.sprites.size()) + "\n";
    // Room enough: a FloatText result has at most 23 characters (sign, nine digits, point, twelve
    // decimals), and there are three in a line.
    char line[160];
    for (size_t i = 0; i < file.sprites.size(); i++) {
        const AniSprite &s = file.sprites[i];
        out += "\nsprite " + NameText(s.picture) + " start " + std::to_string(s.startX) + " " +
               std::to_string(s.startY) + "\n#frame           x           y       angle hide\n";
        // Counts by x and indexes y, angle and hidden with the same f, so the four must be equally
        // long.
        for (size_t f = 0; f < s.x.size(); f++) {
            const float values[3] = {s.x[f], s.y[f], s.angle[f]};
            static const char *const names[3] = {"x", "y", "angle"};
            for (int k = 0; k < 3; k++) {
                if (std::isfinite(values[k])) continue;
                *why = SpriteLabel(i, s) + ", frame " + std::to_string(f) + ": " + names[k] + " is " +
                       (std::isnan(values[k]) ? "not a number" : "infinite") + ", which the text form does not hold";
                return false;
            }
            // The widths only line up the columns; the spaces between the formats keep the fields
            // apart when a number is wider than its column.
            snprintf(line, sizeof line, "%6zu %11s %11s %11s %4u\n", f, FloatText(s.x[f]).c_str(),
                     FloatText(s.y[f]).c_str(), FloatText(s.angle[f]).c_str(), (unsigned)s.hidden[f]);
            out += line;
        }
    }
    *text = out;
    return true;
}

// Fills out as it goes, so after a failure out may hold part of the animation and should not be
// used.
bool ant_Read(const std::string &text, const std::string &source, AniFile *out, std::string *why) {
    Reader reader(out);
    std::vector<Token> tokens;
    const char *p = text.data(), *end = p + text.size();
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) p += 3;  // a byte-order mark some editors write
    long line = 0;
    std::string fault;
    while (p < end) {
        line++;
        // memchr rather than a string search, because the text may contain zero bytes; Split then
        // refuses them by name.
        const char *next = (const char *)memchr(p, '\n', (size_t)(end - p));
        const char *stop = next ? next : end;
        // Drops one carriage return, which Split would otherwise refuse as a byte that is not
        // text.
        if (stop > p && stop[-1] == '\r') stop--;  // lines ended the Windows way
        if (!Split(p, stop, &tokens, &fault) || !reader.Line(tokens, &fault)) {
            *why = source + ":" + std::to_string(line) + ": " + fault;
            return false;
        }
        p = next ? next + 1 : end;
    }
    // Faults found at the end are given the last line's number, or 1 when the text has no lines.
    if (!reader.End(&fault)) {
        *why = source + ":" + std::to_string(line > 0 ? line : 1) + ": " + fault;
        return false;
    }
    return true;
}
