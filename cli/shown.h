// Text from outside the program (a path, the program's own name, a disk's
// name) made safe to show on a terminal, so that it cannot send escape
// sequences there.
#ifndef WEXELCUT_CLI_SHOWN_H
#define WEXELCUT_CLI_SHOWN_H

#include <cstddef>
#include <cstdio>

// What is escaped, as \xNN, one escape for each byte. Always the C0
// controls (0x00 to 0x1F), DEL (0x7F), the C1 controls U+0080 to U+009F as
// UTF-8 writes them (C2 80 to C2 9F, both bytes escaped), the
// bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066
// to U+2069), which would reorder the rest of the terminal's line, every
// byte of them escaped, and every byte that is not part of a well-formed
// UTF-8 sequence: a lone 0x9B, which a terminal in an 8-bit mode takes as
// CSI, the lead bytes of a Shift-JIS name, a sequence cut short. A byte of
// 0x80 to 0x9F inside a well-formed sequence of a later character (the
// 0x83 of a katakana's E3 83 87) is part of that character and stays, so
// that a UTF-8 name reads as it is.
enum class ShownAs {
    kText,    // in a message: every other byte as it is
    kQuoted,  // between quotes in an ASCII listing: every byte but printable
              // ASCII, and the quote and the backslash, escaped too
};

// The text as it is shown, written to dest: at most `size` bytes with the
// terminator, never half a character; returns dest.
const char* shown(const char* text, char* dest, std::size_t size, ShownAs as = ShownAs::kText);

// The text as it is shown, written to the stream whole.
void writeShown(std::FILE* out, const char* text, ShownAs as = ShownAs::kText);

// Room for a shown path of any length the systems take.
constexpr std::size_t kShownSize = 4 * 4096 + 1;

#endif
