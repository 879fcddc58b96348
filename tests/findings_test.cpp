// The table of findings: every row's words in both languages, over its own
// parameters; the words a few findings make; their keys; and the JSON
// Schema's list of codes, which must be the table's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "inspect/findings.h"

namespace {

// A template's placeholders, as the test reads them: each {...} at the
// top, with what follows its name (":x2", ":s", "|..." or nothing), and
// those inside a choice's alternatives.
struct Placeholder {
    std::string name;
    std::string form;
    bool nested;
};

// False when the braces do not pair up or a choice holds a choice.
bool placeholders(const std::string& words, std::vector<Placeholder>& out)
{
    int depth = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == '{') {
            if (++depth > 2) {
                return false;
            }
            const std::size_t mark = words.find_first_of(":|}", i);
            if (mark == std::string::npos) {
                return false;
            }
            std::string form;
            if (words[mark] != '}') {
                form = words.substr(mark, words.find_first_of("}|{", mark + 1) - mark);
                form = words[mark] == '|' ? "|" : form;
            }
            out.push_back({words.substr(i + 1, mark - i - 1), form, depth == 2});
        } else if (words[i] == '}') {
            if (--depth < 0) {
                return false;
            }
        } else if (words[i] == '|' && depth == 0) {
            return false;
        }
    }
    return depth == 0;
}

class Row : public testing::TestWithParam<int> {};

TEST_P(Row, HasBothLanguagesOverItsOwnParameters)
{
    const FindingRow& row = findingRows()[GetParam()];
    EXPECT_EQ(static_cast<int>(row.row), GetParam()) << "the rows are in the codes' order";
    ASSERT_NE(row.code, nullptr);
    EXPECT_EQ(std::string(row.code).find_first_not_of(
                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
              std::string::npos);
    EXPECT_TRUE(row.code[0] >= 'a' && row.code[0] <= 'z');
    ASSERT_GE(row.paramCount, 0);
    ASSERT_LE(row.paramCount, kMaxFindingParams);
    for (const char* words : {row.en, row.ja}) {
        ASSERT_NE(words, nullptr);
        EXPECT_NE(words[0], '\0');
    }
    // The English is ASCII, the Japanese holds Japanese; so are the titles
    // that counts of the finding go under.
    for (const char* english : {row.en, row.enTitle}) {
        ASSERT_NE(english, nullptr);
        EXPECT_NE(english[0], '\0');
        for (const char* p = english; *p != '\0'; ++p) {
            EXPECT_LT(static_cast<unsigned char>(*p), 0x80) << english;
        }
    }
    // kana and kanji: UTF-8 lead bytes 0xE3 to 0xE9.
    for (const char* japanese : {row.ja, row.jaTitle}) {
        ASSERT_NE(japanese, nullptr);
        EXPECT_NE(std::string(japanese).find_first_of("\xe3\xe4\xe5\xe6\xe7\xe8\xe9"),
                  std::string::npos)
            << japanese;
    }
    // Only a record's findings are drawn on its square, by the part of the
    // record they are about; titles are plain words, no template.
    EXPECT_TRUE(row.about == FindingAbout::kRecord || row.part == FindingPart::kNone) << row.code;
    EXPECT_EQ(std::string(row.enTitle).find_first_of("{}|"), std::string::npos);
    EXPECT_EQ(std::string(row.jaTitle).find_first_of("{}|"), std::string::npos);
    for (const bool english : {true, false}) {
        const std::string words = english ? row.en : row.ja;
        std::vector<Placeholder> found;
        ASSERT_TRUE(placeholders(words, found)) << words;
        std::set<std::string> used;
        for (const Placeholder& p : found) {
            bool known = false;
            for (int i = 0; i < row.paramCount; ++i) {
                known = known || p.name == row.params[i].name;
            }
            EXPECT_TRUE(known) << "{" << p.name << "} in " << words;
            EXPECT_TRUE(p.form.empty() || p.form == ":x2" || p.form == "|" ||
                        (p.form == ":s" && english))
                << p.name << p.form << " in " << words;
            EXPECT_FALSE(p.nested && p.form == "|") << words;
            used.insert(p.name);
        }
        EXPECT_EQ(static_cast<int>(used.size()), row.paramCount)
            << "each parameter used: " << words;
    }
    // A record's key packs its values in 42 bits.
    if (row.about == FindingAbout::kRecord) {
        int bits = 0;
        for (int i = 0; i < row.paramCount; ++i) {
            EXPECT_GT(row.params[i].bits, 0);
            bits += row.params[i].bits;
        }
        EXPECT_LE(bits, 42) << row.code;
    }
}

INSTANTIATE_TEST_SUITE_P(Findings, Row, testing::Range(0, kFindingCodes), [](const auto& info) {
    return std::string(findingRows()[info.param].code) + "_" +
           findingAboutName(findingRows()[info.param].about);
});

// A code names one row among those about the same thing.
TEST(Findings, CodeAndAboutNameOneRow)
{
    std::set<std::pair<std::string, int>> seen;
    for (int i = 0; i < kFindingCodes; ++i) {
        const FindingRow& row = findingRows()[i];
        EXPECT_TRUE(seen.insert({row.code, static_cast<int>(row.about)}).second) << row.code;
    }
}

struct RenderCase {
    const char* name;
    FindingCode code;
    std::vector<std::int64_t> values;
    const char* en;
    const char* ja;
};

void PrintTo(const RenderCase& c, std::ostream* os)
{
    *os << c.name;
}

class Render : public testing::TestWithParam<RenderCase> {};

TEST_P(Render, GivesTheWordsInEachLanguage)
{
    const RenderCase& c = GetParam();
    const Finding finding = makeFinding(c.code, c.values.data(), static_cast<int>(c.values.size()));
    char words[kFindingWordsSize];
    EXPECT_EQ(renderFinding(finding, Language::kEnglish, words, sizeof words),
              static_cast<int>(std::strlen(c.en)));
    EXPECT_STREQ(words, c.en);
    renderFinding(finding, Language::kJapanese, words, sizeof words);
    EXPECT_STREQ(words, c.ja);
}

// A table: one row to a line.
// clang-format off
const RenderCase kRenderCases[] = {
    {"OneByte", FindingCode::kBytesAfter, {1}, "the file holds 1 byte after the disk's end", "ディスクの終わりの後に、ファイルにはまだ1バイトあります"},
    {"NoBytes", FindingCode::kPastEndOfFile, {0}, "the disk runs 0 bytes past the end of the file", "ディスクがファイルの終わりを0バイト超えています"},
    {"LargeNumber", FindingCode::kPastEndOfFile, {5000000000}, "the disk runs 5000000000 bytes past the end of the file", "ディスクがファイルの終わりを5000000000バイト超えています"},
    {"RunOfThisDisk", FindingCode::kSharedRecords, {0, 0, 2, 9, 16}, "track 2's sectors 9-16, listed there", "トラック2のセクタ9-16です(そちらに一覧)"},
    {"OneOfAnotherDisk", FindingCode::kSharedRecord, {1, 2, 15, 3}, "disk 2 track 15's sector 3, listed there", "ディスク2のトラック15のセクタ3です(そちらに一覧)"},
    {"RunPastThatWalk", FindingCode::kListedBefore, {0, 0, 7, 1}, "listed before, from track 7's sector 1 on", "一覧済みのレコードです(トラック7のセクタ1から)"},
    {"UnderANextDisk", FindingCode::kUnderDiskHeader, {1}, "the header of disk 1, which runs past the end of the file, overlaps its records", "ファイルの終わりを超えるディスク1のヘッダが、このトラックのレコードと重なっています"},
    {"NamedStatus", FindingCode::kStatus, {0xB0, 3}, "status 0xb0: data CRC error", "ステータス0xb0: データのCRCエラー"},
    {"LastNamedStatus", FindingCode::kStatus, {0xF0, 6}, "status 0xf0: missing data mark", "ステータス0xf0: データマークなし"},
    {"UnnamedStatus", FindingCode::kStatus, {0xF1, 0}, "status 0xf1", "ステータス0xf1"},
    {"HexOfOneDigit", FindingCode::kDeletedByte, {5}, "deleted-data byte 0x05", "削除データのバイトが0x05"},
    {"SingleSided", FindingCode::kOffTrack, {1, 3}, "C belongs to track 3", "Cはトラック3のものです"},
    {"DoubleSided", FindingCode::kOffTrack, {0, 6}, "C and H belong to track 6", "CとHはトラック6のものです"},
    {"ShortData", FindingCode::kShortData, {32, 256, 1}, "32 bytes, shorter than the 256 of N 1", "32バイトで、N 1の256バイトより短くなっています"},
    {"NoParameters", FindingCode::kDeletedData, {}, "deleted-data mark", "削除データマーク"},
    {"NotAnImage", FindingCode::kDiskTooLarge, {4000, 1000}, "the first disk's size, 4000 bytes, is more than twice the file's 1000", "最初のディスクのサイズ4000バイトが、ファイルの1000バイトの2倍を超えています"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Findings, Render, testing::ValuesIn(kRenderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Words cut short to the room given, never past it, and ended.
TEST(Findings, WordsAreCutToTheRoom)
{
    const std::int64_t values[] = {0xB0, 3};
    const Finding finding = makeFinding(FindingCode::kStatus, values, 2);
    char words[12];
    std::memset(words, 'x', sizeof words);
    EXPECT_EQ(renderFinding(finding, Language::kEnglish, words, 10), 9);
    EXPECT_STREQ(words, "status 0x");
    EXPECT_EQ(words[10], 'x');
    // Room for the terminator alone, then none at all.
    EXPECT_EQ(renderFinding(finding, Language::kEnglish, words, 1), 0);
    EXPECT_EQ(words[0], '\0');
    // No room: not even the terminator.
    std::memset(words, 'x', sizeof words);
    EXPECT_EQ(renderFinding(finding, Language::kEnglish, words, 0), 0);
    EXPECT_EQ(words[0], 'x');
}

// Findings of records with the same code and values share a key; any
// other value or code gives another.
TEST(Findings, KeysTellRecordFindingsApart)
{
    const auto keyOf = [](FindingCode code, std::vector<std::int64_t> values) {
        return makeFinding(code, values.data(), static_cast<int>(values.size())).key;
    };
    const std::uint64_t shortData = keyOf(FindingCode::kShortData, {32, 256, 1});
    EXPECT_EQ(shortData, keyOf(FindingCode::kShortData, {32, 256, 1}));
    EXPECT_NE(shortData, keyOf(FindingCode::kLongData, {32, 256, 1}));
    EXPECT_NE(shortData, keyOf(FindingCode::kShortData, {33, 256, 1}));
    EXPECT_NE(shortData, keyOf(FindingCode::kShortData, {32, 512, 2}));
    EXPECT_NE(keyOf(FindingCode::kDataCutShort, {1, 2}), keyOf(FindingCode::kDataCutShort, {2, 1}));
    EXPECT_NE(keyOf(FindingCode::kRepeatedId, {65536}), keyOf(FindingCode::kRepeatedId, {1}));
    EXPECT_NE(keyOf(FindingCode::kCountDiffers, {65535, 1}),
              keyOf(FindingCode::kCountDiffers, {65535, 2}));
    EXPECT_NE(keyOf(FindingCode::kOffTrack, {0, 765}), keyOf(FindingCode::kOffTrack, {1, 765}));
    // Above the 16 bits of a record's place.
    EXPECT_LT(keyOf(FindingCode::kOffTrack, {1, 1023}), std::uint64_t{1} << 48);
}

// The schema lists each code with its parameters where its findings are:
// one line of its oneOf for each row, in the part for what it is about.
TEST(Findings, SchemaListsEveryRow)
{
#ifndef JSON_SCHEMA
    GTEST_SKIP() << "the schema is checked in the build machine's tests";
#else
    std::ifstream in(JSON_SCHEMA);
    ASSERT_TRUE(in.good()) << JSON_SCHEMA;
    std::stringstream text;
    text << in.rdbuf();
    const std::string schema = text.str();
    for (const FindingAbout about :
         {FindingAbout::kFile, FindingAbout::kDisk, FindingAbout::kTrack, FindingAbout::kRecord,
          FindingAbout::kRun, FindingAbout::kFileSystem, FindingAbout::kFileEntry}) {
        const std::string head = std::string("\"") + findingAboutName(about) + "Finding\": {";
        const std::size_t start = schema.find(head);
        ASSERT_NE(start, std::string::npos) << head;
        const std::size_t end = schema.find("\n    ]},", start);
        ASSERT_NE(end, std::string::npos) << head;
        const std::string part = schema.substr(start, end - start);
        int rows = 0;
        for (int i = 0; i < kFindingCodes; ++i) {
            const FindingRow& row = findingRows()[i];
            if (row.about != about) {
                continue;
            }
            ++rows;
            std::string line = std::string("{\"properties\": {\"code\": {\"const\": \"") +
                               row.code + "\"}, \"params\": {\"required\": [";
            for (int k = 0; k < row.paramCount; ++k) {
                line += std::string(k == 0 ? "\"" : ", \"") + row.params[k].name + "\"";
            }
            line += "], \"maxProperties\": " + std::to_string(row.paramCount) + "}}";
            EXPECT_NE(part.find(line), std::string::npos) << line;
        }
        int listed = 0;
        for (std::size_t at = part.find("{\"const\": \""); at != std::string::npos;
             at = part.find("{\"const\": \"", at + 1)) {
            ++listed;
        }
        EXPECT_EQ(listed, rows) << head << ": a code in the schema and not in the table";
    }
#endif
}

}  // namespace
