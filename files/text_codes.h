// The systems' stored names as text: UTF-8, with one escape for what is no
// printable character. Each decoder writes
//   - the code's characters as UTF-8;
//   - a byte that is no character of the code, a control byte (0x00-0x1F,
//     0x7F) and '%' itself as %XX, the byte in upper-case hex;
// so that the text is valid UTF-8, holds no control character, and gives
// its bytes back. The host names (files/host_name.h) keep these escapes.
#ifndef WEXELCUT_FILES_TEXT_CODES_H
#define WEXELCUT_FILES_TEXT_CODES_H

#include <cstdint>

// Room for the text of `bytes` stored bytes, with its terminator: at most
// three bytes of text for each.
constexpr int decodedSize(int bytes)
{
    return 3 * bytes + 1;
}

// JIS X 0201: ASCII at 0x20-0x7E (0x5C and 0x7E as the backslash and the
// tilde, as the name was typed), the single-byte katakana 0xA1-0xDF as the
// half-width katakana U+FF61-U+FF9F. The machines' graphic characters in
// 0x80-0xA0 and 0xE0-0xFF are escaped. Returns the text's length, cut at a
// character's end to fit `capacity` with the terminator.
int decodeJisX0201(const std::uint8_t* bytes, int size, char* out, int capacity);

// Shift-JIS: its single bytes as JIS X 0201; a double-byte character (lead
// 0x81-0x9F or 0xE0-0xFC, trail 0x40-0x7E or 0x80-0xFC) as code page 932
// decodes it (JIS X 0208, NEC's row 13, the IBM extensions:
// files/shift_jis_table.h), a pair that is none, or a user-defined
// character, as its two bytes escaped, %XX%XX.
int decodeShiftJis(const std::uint8_t* bytes, int size, char* out, int capacity);

// UTF-16 code units (a long name's): pairs of surrogates as their
// character, a lone surrogate as U+FFFD, controls and '%' escaped.
int decodeUtf16(const std::uint16_t* units, int count, char* out, int capacity);

#endif
