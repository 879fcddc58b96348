// The host-name rule, one case to a line, and the decoders' escapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "files/host_name.h"
#include "files/text_codes.h"

namespace {

struct NameCase {
    const char* name;
    const char* host;
};

class HostNames : public testing::TestWithParam<NameCase> {};

TEST_P(HostNames, FollowTheRule)
{
    char host[kHostNameSize];
    hostName(GetParam().name, host);
    EXPECT_STREQ(host, GetParam().host);
}

// clang-format off
const NameCase kNameCases[] = {
    {"README.TXT", "README.TXT"},
    {"\xef\xbd\xb1\xef\xbd\xb2", "\xef\xbd\xb1\xef\xbd\xb2"},  // half-width katakana kept
    {"a/b\\c:d*e?f\"g<h>i|j", "a%2Fb%5Cc%3Ad%2Ae%3Ff%22g%3Ch%3Ei%7Cj"},
    {"100%", "100%25"},
    {"%41", "%41"},  // the decoders' own escape stands
    {".", "%2E"},
    {"..", "%2E%2E"},
    {"...", "..%2E"},
    {" lead", "%20lead"},
    {"trail.", "trail%2E"},
    {"trail ", "trail%20"},
    {"", "%20"},
    {"a\x7f" "b", "a%7Fb"},
    {"a\xc2\x85" "b", "a%C2%85b"},  // a C1 control
    {"a\xff" "b", "a%FFb"},        // no UTF-8
    // Characters whose code point's low byte is one of the ASCII ones
    // escaped, or 0: kept.
    {"\xef\xbd\xbc", "\xef\xbd\xbc"},  // U+FF7C, the half-width katakana shi: not '|'
    {"\xe7\xa4\xba", "\xe7\xa4\xba"},  // U+793A: not ':'
    {"\xe4\xb8\x80", "\xe4\xb8\x80"},  // U+4E00: not the end
    {"\xe3\x80\x80x", "\xe3\x80\x80x"},  // U+3000, the ideographic space
    {"CON", "%43ON"},
    {"con.txt", "%63on.txt"},
    {"Aux .c", "%41ux .c"},
    {"COM1", "%43OM1"},
    {"lpt9.doc", "%6Cpt9.doc"},
    {"COM\xc2\xb9", "%43OM\xc2\xb9"},
    {"CONIN$", "%43ONIN$"},
    {"conout$.x", "%63onout$.x"},
    {"COM10", "COM10"},
    {"CONSOLE", "CONSOLE"},
    {"NULL.TXT", "NULL.TXT"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Files, HostNames, testing::ValuesIn(kNameCases));

TEST(HostNames, LongNamesAreCutAtACharacter)
{
    std::string name;
    for (int i = 0; i < 200; ++i) {
        name += "\xe3\x81\x82";  // three bytes each
    }
    char host[kHostNameSize];
    const int length = hostName(name.c_str(), host);
    EXPECT_LE(length, kMaxHostName);
    EXPECT_EQ(length % 3, 0);
}

struct DecodeCase {
    const char* name;
    std::string stored;
    bool shiftJis;
    const char* text;
};

class Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, GivesTextWithEscapes)
{
    const DecodeCase& c = GetParam();
    char out[decodedSize(32)];
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.stored.data());
    const int size = static_cast<int>(c.stored.size());
    if (c.shiftJis) {
        decodeShiftJis(bytes, size, out, sizeof out);
    } else {
        decodeJisX0201(bytes, size, out, sizeof out);
    }
    EXPECT_STREQ(out, c.text);
}

// clang-format off
const DecodeCase kDecodeCases[] = {
    {"Ascii", "GAME.BAS", false, "GAME.BAS"},
    {"Katakana", "\xb1\xdf", false, "\xef\xbd\xb1\xef\xbe\x9f"},
    {"Controls", std::string("A\0\x1f\x7f%", 5), false, "A%00%1F%7F%25"},
    {"Graphics", "\x80\xa0\xe0\xff", false, "%80%A0%E0%FF"},
    {"Kanji", "\x88\xa0" "A", true, "\xe5\x94\x96" "A"},
    {"NoCharacterEscaped", "\x85\x40" "A", true, "%85%40A"},
    {"LoneLead", "\x88", true, "%88"},
    {"KatakanaInShiftJis", "\xb1", true, "\xef\xbd\xb1"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Files, Decoding, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Decoding, Utf16)
{
    const std::uint16_t units[] = {'a', 0x30C6, 0xD83D, 0xDE00, 0xDC00, '%', 0x85};
    char out[decodedSize(14)];
    decodeUtf16(units, 7, out, sizeof out);
    EXPECT_STREQ(out, "a\xe3\x83\x86\xf0\x9f\x98\x80\xef\xbf\xbd%25%C2%85");
}

}  // namespace
