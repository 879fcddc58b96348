// Shift-JIS's double-byte characters as code page 932 decodes them, as
// data made by tools/make_shift_jis_table.py: JIS X 0208, NEC's row 13 and
// the IBM extensions, the user-defined area left out.
#ifndef WEXELCUT_FILES_SHIFT_JIS_TABLE_H
#define WEXELCUT_FILES_SHIFT_JIS_TABLE_H

#include <cstdint>

// A row for each lead byte that has characters; the trail bytes 0x40-0x7E
// and 0x80-0xFC in order.
constexpr int kShiftJisRows = 45;
constexpr int kShiftJisTrails = 188;

// The row of lead byte 0x80 + i, kNoShiftJisRow for none.
constexpr std::uint8_t kNoShiftJisRow = 0xFF;
extern const std::uint8_t kShiftJisRowOfLead[128];
// Each pair's code point, 0 where it is no character.
extern const std::uint16_t kShiftJisCodes[kShiftJisRows][kShiftJisTrails];

#endif
