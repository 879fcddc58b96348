// The two escapers: text from outside shown on a terminal, and strings in
// JSON. Each byte class once in a table: C0 and C1 controls, DEL, UTF-8 as
// it is and every way a sequence fails to be well-formed, and the edges of
// the room given.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/shown.h"
#include "d88_builder.h"
#include "inspect/json_writer.h"

namespace {

// A stream of the test's own, in a fresh directory: Windows' tmpfile()
// makes its file in the drive's root, which a user may not write and
// tests run side by side share.
class Stream {
public:
    Stream() : file(std::fopen(dir.file("stream").c_str(), "w+b")) {}
    ~Stream()
    {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    d88test::TempDir dir;
    std::FILE* const file;
};

// What a stream was given, read back.
std::string contents(std::FILE* file)
{
    std::string text;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text += static_cast<char>(c);
    }
    return text;
}

// ---- The terminal -------------------------------------------------------

// A path as a message shows it: control characters escaped, everything
// else as it is, cut short rather than overrun; a name between quotes in
// the ASCII listing, every byte but printable ASCII escaped.
struct ShownCase {
    const char* name;
    const char* text;
    std::size_t size;
    const char* shown;
    ShownAs as = ShownAs::kText;
};

void PrintTo(const ShownCase& c, std::ostream* os)
{
    *os << c.name;
}

class Shown : public testing::TestWithParam<ShownCase> {};

TEST_P(Shown, EscapesControlCharacters)
{
    char dest[64];
    std::memset(dest, '#', sizeof dest);
    const ShownCase& p = GetParam();
    EXPECT_EQ(shown(p.text, dest, p.size, p.as), dest);
    EXPECT_STREQ(dest, p.shown);
    // Nothing past the room given is touched.
    for (std::size_t i = p.size; i < sizeof dest; ++i) {
        ASSERT_EQ(dest[i], '#') << i;
    }
}

constexpr ShownAs kQuoted = ShownAs::kQuoted;

// A table: one row to a line.
// clang-format off
const ShownCase kShownCases[] = {
    {"Plain", "disk 1.d88", 64, "disk 1.d88"},
    {"Empty", "", 64, ""},
    {"Escape", "\x1b[2J.d88", 64, "\\x1b[2J.d88"},
    {"UnitSeparatorAndDelete", "a\x1f\x7f", 64, "a\\x1f\\x7f"},
    {"NewlineAndTab", "a\nb\tc", 64, "a\\x0ab\\x09c"},
    {"QuoteAndBackslashAsTheyAre", "a\"b\\c", 64, "a\"b\\c"},
    {"Utf8AsItIs", u8"ディスク", 64, u8"ディスク"},
    {"RoomForTheEndAlone", "abc", 1, ""},
    {"FitsWithRoomForAnEscape", "ab", 6, "ab"},
    {"CutShort", "abcdefgh", 8, "abcd"},
    // Each step keeps room for an escape and the terminator: five bytes.
    {"ExactlyTheRoomLeft", "abcd", 8, "abcd"},
    {"OneByteMoreThanTheRoom", "abcde", 8, "abcd"},
    {"WholeEscapeFits", "abc\x1b", 8, "abc\\x1b"},
    {"CutBeforeAnEscape", "abc\x1b", 7, "abc"},
    // C1 controls: a byte 0x80 to 0x9F outside UTF-8, and U+0080 to U+009F
    // as UTF-8 writes them, both bytes escaped.
    {"C1Csi", "a\x9b" "2J", 64, "a\\x9b2J"},
    {"C1InUtf8", "\xc2\x9b" "31m", 64, "\\xc2\\x9b31m"},
    {"C1EdgesInUtf8", "\xc2\x80\xc2\x9f\xc2\xa0", 64, "\\xc2\\x80\\xc2\\x9f\xc2\xa0"},
    // Bytes of that range inside a well-formed sequence are its character's.
    {"Utf8WithSuchBytes", "\xe3\x83\x87\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", 64, "\xe3\x83\x87\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
    // The bidirectional controls, every byte escaped, and the characters
    // beside them as they are.
    {"ArabicLetterMark", "a\xd8\x9c" "b\xd8\x9b", 64, "a\\xd8\\x9cb\xd8\x9b"},
    {"LeftToRightAndRightToLeftMarks", "\xe2\x80\x8d\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\x90", 64, "\xe2\x80\x8d\\xe2\\x80\\x8e\\xe2\\x80\\x8f\xe2\x80\x90"},
    {"EmbeddingsAndOverrides", "\xe2\x80\xa9\xe2\x80\xaa\xe2\x80\xae\xe2\x80\xaf", 64, "\xe2\x80\xa9\\xe2\\x80\\xaa\\xe2\\x80\\xae\xe2\x80\xaf"},
    {"RightToLeftOverride", "evil\xe2\x80\xae" "gpj.d88", 64, "evil\\xe2\\x80\\xaegpj.d88"},
    {"Isolates", "\xe2\x81\xa5\xe2\x81\xa6\xe2\x81\xa9\xe2\x81\xaa", 64, "\xe2\x81\xa5\\xe2\\x81\\xa6\\xe2\\x81\\xa9\xe2\x81\xaa"},
    // Characters whose last two bytes are those of a control, after
    // another lead byte: 『』, 〪 and て as they are.
    {"OtherLeadsOfControlsTails", "\xe3\x80\x8e\xe3\x80\x8f\xe3\x80\xaa\xe3\x81\xa6", 64, "\xe3\x80\x8e\xe3\x80\x8f\xe3\x80\xaa\xe3\x81\xa6"},
    // Sequences that are not well-formed: every such byte escaped, whatever
    // its value.
    {"LoneHighBytes", "\x80\x9f\xa0\xff\x7e", 64, "\\x80\\x9f\\xa0\\xff~"},
    {"ShiftJisLeadBytes", "\x83\x66\x83\x42", 64, "\\x83f\\x83B"},
    {"ShiftJisKatakana", "\xb1\xb2", 64, "\\xb1\\xb2"},
    {"Overlong", "\xc0\x9b\xc1\x81", 64, "\\xc0\\x9b\\xc1\\x81"},
    {"OverlongThreeBytes", "\xe0\x9f\xbf", 64, "\\xe0\\x9f\\xbf"},
    {"EncodedSurrogate", "\xed\xa0\x80", 64, "\\xed\\xa0\\x80"},
    {"PastTheLastCodePoint", "\xf4\x90\x80\x80", 64, "\\xf4\\x90\\x80\\x80"},
    {"NeverALeadByte", "\xf5\x80\x80\x80", 64, "\\xf5\\x80\\x80\\x80"},
    {"SequenceCutShort", "\xe3\x83", 64, "\\xe3\\x83"},
    {"SequenceBrokenByAnAsciiByte", "\xe3\x83" "A", 64, "\\xe3\\x83A"},
    {"LoneContinuation", "\xbf\x8f", 64, "\\xbf\\x8f"},
    // Each byte escaped takes its own room.
    {"EscapedSequenceCutByTheRoom", "\xe2\x80\xae", 8, "\\xe2"},
    // A character is never cut in half by the room.
    {"CharacterFits", "a\xe3\x83\x87", 6, "a\xe3\x83\x87"},
    {"CharacterNotSplit", "ab\xe3\x83\x87", 6, "ab"},
    // Between quotes in the ASCII listing.
    {"QuotedPlain", "WEXEL 1", 64, "WEXEL 1", kQuoted},
    {"QuotedEmpty", "", 64, "", kQuoted},
    {"QuotedQuoteAndBackslash", "a\"b\\", 64, "a\\x22b\\x5c", kQuoted},
    {"QuotedControlsAndDelete", "\x01\x1f~\x7f", 64, "\\x01\\x1f~\\x7f", kQuoted},
    {"QuotedC1", "\xc2\x9b\x9b", 64, "\\xc2\\x9b\\x9b", kQuoted},
    {"QuotedUtf8", "\xe3\x83\x87", 64, "\\xe3\\x83\\x87", kQuoted},
    {"QuotedShiftJis", "ODD\x81\"", 64, "ODD\\x81\\x22", kQuoted},
    {"QuotedHighBytes", "\xa0\xff", 64, "\\xa0\\xff", kQuoted},
    {"QuotedExactlyTheRoomLeft", "\"", 5, "\\x22", kQuoted},
    {"QuotedOneByteMoreThanTheRoom", "a\"", 5, "a", kQuoted},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Terminal, Shown, testing::ValuesIn(kShownCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stream takes the text whole, by the same rules: every case with room
// for all of it.
TEST(Terminal, WrittenToAStreamAlike)
{
    for (const ShownCase& p : kShownCases) {
        if (p.size < 64) {
            continue;
        }
        const Stream stream;
        ASSERT_NE(stream.file, nullptr);
        writeShown(stream.file, p.text, p.as);
        EXPECT_EQ(contents(stream.file), p.shown) << p.name;
    }
}

TEST(Terminal, ShownWithNoRoomWritesNothing)
{
    char dest[4] = {'#', '#', '#', '#'};
    shown("abc", dest, 0);
    EXPECT_EQ(dest[0], '#');
}

// ---- JSON ---------------------------------------------------------------

// A string as each of the writer's two rules writes it, quotes included:
// UTF-8 text (a path) and bytes.
struct JsonCase {
    const char* name;
    const char* text;
    const char* asUtf8;
    const char* asBytes;
};

void PrintTo(const JsonCase& c, std::ostream* os)
{
    *os << c.name;
}

class JsonString : public testing::TestWithParam<JsonCase> {};

TEST_P(JsonString, EscapesToValidJson)
{
    const JsonCase& p = GetParam();
    char utf8[128];
    JsonWriter text(utf8, sizeof utf8);
    text.utf8(p.text);
    EXPECT_STREQ(utf8, p.asUtf8);
    EXPECT_FALSE(text.failed());

    char bytes[128];
    JsonWriter raw(bytes, sizeof bytes);
    raw.string(p.text);
    EXPECT_STREQ(bytes, p.asBytes);
}

// A stream is given the same bytes as a buffer.
TEST_P(JsonString, WrittenToAStreamAlike)
{
    const JsonCase& p = GetParam();
    const Stream stream;
    ASSERT_NE(stream.file, nullptr);
    JsonWriter json(stream.file);
    json.open('[');
    json.utf8(p.text);
    json.string(p.text);
    json.close(']');
    EXPECT_FALSE(json.failed());
    EXPECT_EQ(contents(stream.file), std::string("[") + p.asUtf8 + "," + p.asBytes + "]");
}

// A table: one row to a line.
// clang-format off
const JsonCase kJsonCases[] = {
    {"Empty", "", "\"\"", "\"\""},
    {"Plain", "disk 1.d88", "\"disk 1.d88\"", "\"disk 1.d88\""},
    {"QuoteAndBackslash", "a\"b\\", "\"a\\\"b\\\\\"", "\"a\\\"b\\\\\""},
    {"C0Controls", "\x01\n\x1f", "\"\\u0001\\u000a\\u001f\"", "\"\\u0001\\u000a\\u001f\""},
    {"Delete", "\x7f", "\"\\u007f\"", "\"\\u007f\""},
    {"C1InUtf8", "\xc2\x80\xc2\x9f", "\"\\u0080\\u009f\"", "\"\\u00c2\\u0080\\u00c2\\u009f\""},
    {"NoBreakSpaceAsItIs", "\xc2\xa0", "\"\xc2\xa0\"", "\"\\u00c2\\u00a0\""},
    {"Utf8AsItIs", "\xe3\x83\x87\xf0\x9f\x98\x80", "\"\xe3\x83\x87\xf0\x9f\x98\x80\"", "\"\\u00e3\\u0083\\u0087\\u00f0\\u009f\\u0098\\u0080\""},
    // A byte outside well-formed UTF-8 as the lone surrogate U+DC00 + byte.
    {"LoneC1Byte", "\x9b", "\"\\udc9b\"", "\"\\u009b\""},
    {"ShiftJis", "\x83\x66", "\"\\udc83f\"", "\"\\u0083f\""},
    {"Overlong", "\xc0\xaf", "\"\\udcc0\\udcaf\"", "\"\\u00c0\\u00af\""},
    {"OverlongThreeBytes", "\xe0\x80\xaf", "\"\\udce0\\udc80\\udcaf\"", "\"\\u00e0\\u0080\\u00af\""},
    {"EncodedSurrogate", "\xed\xa0\x80", "\"\\udced\\udca0\\udc80\"", "\"\\u00ed\\u00a0\\u0080\""},
    {"PastTheLastCodePoint", "\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\"", "\"\\u00f4\\u0090\\u0080\\u0080\""},
    {"SequenceCutShort", "\xe3\x83", "\"\\udce3\\udc83\"", "\"\\u00e3\\u0083\""},
    {"NeverALeadByte", "\xff", "\"\\udcff\"", "\"\\u00ff\""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Json, JsonString, testing::ValuesIn(kJsonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The room of a caller's buffer: a document of exactly the room left (its
// terminator included) is whole; one byte more is cut short, said, and
// nothing past the room is touched.
struct RoomCase {
    const char* name;
    std::size_t size;
    const char* written;
    bool failed;
};

void PrintTo(const RoomCase& c, std::ostream* os)
{
    *os << c.name;
}

class JsonRoom : public testing::TestWithParam<RoomCase> {};

TEST_P(JsonRoom, CutShortNeverOverrun)
{
    const RoomCase& p = GetParam();
    char dest[32];
    std::memset(dest, '#', sizeof dest);
    JsonWriter json(dest, p.size);
    json.open('{');
    json.key("path");
    json.path(u8"ディ");
    json.field("n", 12);
    json.close('}');
    EXPECT_EQ(json.failed(), p.failed);
    if (p.size > 0) {
        EXPECT_STREQ(dest, p.written);
    }
    for (std::size_t i = p.size; i < sizeof dest; ++i) {
        ASSERT_EQ(dest[i], '#') << i;
    }
}

// The whole document is {"path":"ディ","n":12}: 24 bytes.
// A table: one row to a line.
// clang-format off
const RoomCase kRoomCases[] = {
    {"ExactlyTheRoomLeft", 25, u8"{\"path\":\"ディ\",\"n\":12}", false},
    {"OneByteMore", 24, u8"{\"path\":\"ディ\",\"n\":12", true},
    // A character is written whole or not at all.
    {"CharacterNotSplit", 12, "{\"path\":\"", true},
    {"RoomForTheEndAlone", 1, "", true},
    {"NoRoom", 0, "", true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Json, JsonRoom, testing::ValuesIn(kRoomCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
