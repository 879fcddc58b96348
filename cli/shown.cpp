#include "cli/shown.h"

#include "cli/utf8.h"

namespace {

// Whether the well-formed sequence at p, `length` bytes, is a character
// that reorders the text after it on a line: U+061C, U+200E, U+200F,
// U+202A to U+202E and U+2066 to U+2069, the bidirectional controls.
bool reorders(const unsigned char* p, int length)
{
    if (length == 2) {
        return p[0] == 0xD8 && p[1] == 0x9C;
    }
    if (length != 3 || p[0] != 0xE2) {
        return false;
    }
    return (p[1] == 0x80 && (p[2] == 0x8E || p[2] == 0x8F || (p[2] >= 0xAA && p[2] <= 0xAE))) ||
           (p[1] == 0x81 && p[2] >= 0xA6 && p[2] <= 0xA9);
}

// The bytes at p that are shown as they are: a character's, or 0 when the
// byte at p is escaped. The escaper's one set of rules.
int keptLength(const unsigned char* p, ShownAs as)
{
    const unsigned char c = p[0];
    if (c < 0x20) {
        return 0;
    }
    if (as == ShownAs::kQuoted) {
        return c < 0x7F && c != '"' && c != '\\' ? 1 : 0;
    }
    // DEL and a byte outside UTF-8 (a length of 0) are no text; the C1
    // controls (U+0080 to U+009F) and the bidirectional ones are text no
    // terminal shows as such.
    const int length = utf8Length(p);
    const bool c1InUtf8 = c == 0xC2 && length == 2 && p[1] <= 0x9F;
    return c == 0x7F || c1InUtf8 || reorders(p, length) ? 0 : length;
}

// An escape is \xNN: four bytes.
constexpr std::size_t kEscapeSize = 4;
constexpr char kHexDigits[] = "0123456789abcdef";

void escape(unsigned char c, char* dest)
{
    dest[0] = '\\';
    dest[1] = 'x';
    dest[2] = kHexDigits[c >> 4];
    dest[3] = kHexDigits[c & 0xF];
}

}  // namespace

const char* shown(const char* text, char* dest, std::size_t size, ShownAs as)
{
    std::size_t used = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // Each step leaves room for an escape and the terminator.
    while (*p != '\0' && used + kEscapeSize + 1 <= size) {
        const int kept = keptLength(p, as);
        if (kept == 0) {
            escape(*p++, dest + used);
            used += kEscapeSize;
        } else {
            for (int i = 0; i < kept; ++i) {
                dest[used++] = static_cast<char>(*p++);
            }
        }
    }
    if (size > 0) {
        dest[used] = '\0';
    }
    return dest;
}

void writeShown(std::FILE* out, const char* text, ShownAs as)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // Nothing after a write the system refused: it would follow a gap.
    while (*p != '\0' && std::ferror(out) == 0) {
        const int kept = keptLength(p, as);
        if (kept == 0) {
            char escaped[kEscapeSize];
            escape(*p++, escaped);
            std::fwrite(escaped, 1, sizeof escaped, out);
        } else {
            std::fwrite(p, 1, static_cast<std::size_t>(kept), out);
            p += kept;
        }
    }
}
