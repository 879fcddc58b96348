// Shift-JIS names decoded with code page 932's table: known characters of
// each part of it, what it leaves out, and the host names they give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "files/host_name.h"
#include "files/shift_jis_table.h"
#include "files/text_codes.h"

namespace {

std::string decoded(const std::string& stored)
{
    char out[decodedSize(32)];
    decodeShiftJis(reinterpret_cast<const std::uint8_t*>(stored.data()),
                   static_cast<int>(stored.size()), out, sizeof out);
    return out;
}

struct KnownCharacter {
    const char* name;
    const char* stored;
    const char* text;  // UTF-8
};

class ShiftJisTable : public testing::TestWithParam<KnownCharacter> {};

TEST_P(ShiftJisTable, DecodesTheCharacter)
{
    EXPECT_EQ(decoded(GetParam().stored), GetParam().text);
}

// The first and last of each part, and the trails about 0x7F and 0x5C,
// which are no character and the backslash alone.
const KnownCharacter kKnown[] = {
    {"IdeographicSpace", "\x81\x40", "\u3000"},
    {"FullWidthReverseSolidus", "\x81\x5f", "\uff3c"},  // cp932's, not JIS's U+005C
    {"WaveDashAsCp932", "\x81\x60", "\uff5e"},
    {"HiraganaA", "\x82\xa0", "\u3042"},
    {"KatakanaSo", "\x83\x5c", "\u30bd"},  // its trail is ASCII's backslash
    {"KatakanaMi", "\x83\x7e", "\u30df"},
    {"KatakanaMu", "\x83\x80", "\u30e0"},  // the first trail past 0x7F
    {"FirstKanji", "\x88\x9f", "\u4e9c"},
    {"Hyou", "\x95\x5c", "\u8868"},
    {"LastLevel1Row", "\x98\x72", "\u8155"},
    {"LastJisX0208", "\xea\xa4", "\u7199"},
    {"NecRow13CircledOne", "\x87\x40", "\u2460"},
    {"NecRow13Union", "\x87\x9c", "\u222a"},
    {"NecSelectedIbm", "\xed\x40", "\u7e8a"},
    {"IbmSmallRomanOne", "\xfa\x40", "\u2170"},
    {"LastIbm", "\xfc\x4b", "\u9ed1"},
    {"LeadE5", "\xe5\x40", "\u8541"},
    {"BetweenAscii",
     "A\x8c\x8e"
     "B",
     "A\u6708B"},
};

INSTANTIATE_TEST_SUITE_P(Files, ShiftJisTable, testing::ValuesIn(kKnown),
                         [](const auto& info) { return std::string(info.param.name); });

// Pairs that are no character stay a pair, both bytes escaped, so that
// the trail is never read as a character of its own.
TEST(ShiftJisTable, PairsThatAreNoCharacterAreEscaped)
{
    EXPECT_EQ(decoded("\x85\x40"), "%85%40");  // no row 9 in cp932
    EXPECT_EQ(decoded("\x81\xad"), "%81%AD");  // a gap in row 2
    EXPECT_EQ(decoded("\xf0\x40"), "%F0%40");  // user-defined, private use
    EXPECT_EQ(decoded("\xea\xa5"), "%EA%A5");  // past JIS X 0208's end
    EXPECT_EQ(decoded("\x88\x7f"), "%88%7F");  // 0x7F is no trail
    EXPECT_EQ(decoded("\x88"), "%88");         // a lead at the end
}

// Every code point of the table is a character outside ASCII, the C1
// controls and the private use area; its count is cp932's.
TEST(ShiftJisTable, HoldsCp932sCharactersAlone)
{
    int characters = 0;
    for (const std::uint16_t* const row : kShiftJisCodes) {
        for (int i = 0; i < kShiftJisTrails; ++i) {
            const std::uint16_t code = row[i];
            if (code != 0) {
                ++characters;
                EXPECT_GE(code, 0xA0);
                EXPECT_FALSE(code >= 0xE000 && code <= 0xF8FF) << code;
            }
        }
    }
    EXPECT_EQ(characters, 7724);
    EXPECT_EQ(std::count_if(std::begin(kShiftJisRowOfLead), std::end(kShiftJisRowOfLead),
                            [](std::uint8_t row) { return row != kNoShiftJisRow; }),
              kShiftJisRows);
}

// A decoded name's characters stay in its host name; its escapes stand.
TEST(ShiftJisTable, HostNamesKeepTheCharacters)
{
    char host[kHostNameSize];
    hostName(decoded("\x95\x5c\x8e\xa6.TXT").c_str(), host);
    EXPECT_STREQ(host, "\u8868\u793a.TXT");
    hostName(decoded("\xf0\x40.TXT").c_str(), host);
    EXPECT_STREQ(host, "%F0%40.TXT");
}

}  // namespace
