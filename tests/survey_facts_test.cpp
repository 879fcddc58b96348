// The facts a page shows beside the records, tracks and disks, as the JSON
// document gives them from the survey: where a header and a track lie in
// the file, the marks a record has and the bytes its size code stands for,
// whether a write-protect byte is one the format knows, and whether the
// file is a D88 image at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "d88_builder.h"
#include "inspect/listing.h"
#include "inspect/survey.h"
#include "survey_images.h"

namespace d88test {
namespace {

Survey& survey = testSurvey();

std::string jsonOf(const Bytes& bytes)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), bytes);
    D88Image image;
    EXPECT_TRUE(image.open(dir.file("image.d88").c_str()));
    std::FILE* out = std::fopen(dir.file("out.json").c_str(), "wb");
    EXPECT_NE(out, nullptr);
    EXPECT_TRUE(writeJsonListing(out, image, "image.d88", survey));
    std::fclose(out);
    const Bytes text = readFile(dir.file("out.json"));
    return std::string(text.begin(), text.end());
}

Sector sector(std::uint8_t r, std::uint8_t n, int length)
{
    Sector s;
    s.r = r;
    s.n = n;
    s.data = Bytes(static_cast<std::size_t>(length), 0xE5);
    return s;
}

// Two disks, so that every offset is the file's and not the disk's: the
// first of 960 bytes (one record at 688), the second's track 0 at 960 + 688
// with a deleted, single-density record of 256 bytes, then one of size
// code 9 and 16 bytes.
TEST(SurveyFacts, OffsetsAreTheFiles)
{
    Disk first;
    first.tracks[0] = {sector(1, 1, 256)};
    Disk second;
    Sector marked = sector(1, 1, 256);
    marked.deleted = 0x10;
    marked.density = 0x40;
    second.tracks[0] = {marked, sector(2, 9, 16)};
    const std::string json = jsonOf(concat({first.bytes(), second.bytes()}));
    EXPECT_NE(json.find("\"dataOffset\":704,\"headerOffset\":688,\"deletedMark\":false,"
                        "\"singleDensity\":false,\"sizeFromCode\":256,"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"index\":0,\"offset\":688,\"start\":1648,\"state\":\"present\""),
              std::string::npos);
    EXPECT_NE(json.find("\"dataOffset\":1664,\"headerOffset\":1648,\"deletedMark\":true,"
                        "\"singleDensity\":true,\"sizeFromCode\":256,"),
              std::string::npos);
    EXPECT_NE(json.find("\"dataOffset\":1936,\"headerOffset\":1920,\"deletedMark\":false,"
                        "\"singleDensity\":false,\"sizeFromCode\":null,"),
              std::string::npos);
}

// The page surveys one image after another with one Survey: nothing the
// first listed is kept, even when it listed one header alone. The first's
// walk starts at its third record, the last in the file; the second's
// walk would run into a header listed there were it kept.
TEST(SurveyFacts, OneImageAfterAnotherKeepsNothingOfTheFirst)
{
    Disk first;
    first.tracks[0] = {sector(1, 1, 256), sector(2, 1, 256), sector(3, 1, 256)};
    first.trackOffsets[0] = 688 + 2 * (16 + 256);
    Disk second;
    second.tracks[0] = first.tracks[0];
    const std::string alone = jsonOf(second.bytes());
    EXPECT_NE(alone.find("\"end\":\"lastSector\""), std::string::npos) << alone;
    const std::string before = jsonOf(first.bytes());
    EXPECT_NE(before.find("\"dataOffset\":1248"), std::string::npos) << before;
    EXPECT_EQ(before.find("\"dataOffset\":976"), std::string::npos) << before;
    EXPECT_EQ(jsonOf(second.bytes()), alone);
}

std::string textOf(const Bytes& bytes)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), bytes);
    D88Image image;
    EXPECT_TRUE(image.open(dir.file("image.d88").c_str()));
    std::FILE* out = std::fopen(dir.file("out.txt").c_str(), "wb");
    EXPECT_NE(out, nullptr);
    EXPECT_TRUE(writeTextListing(out, image, survey));
    std::fclose(out);
    const Bytes text = readFile(dir.file("out.txt"));
    return std::string(text.begin(), text.end());
}

// A value three times or more in a row is said once with its count; twice,
// as it is.
TEST(SurveyFacts, ValuesInARowAreCountedFromThree)
{
    Disk disk;
    disk.tracks[0] = {sector(1, 1, 256), sector(2, 1, 256), sector(3, 1, 256), sector(4, 2, 512)};
    disk.tracks[1] = {sector(1, 1, 256), sector(2, 1, 256), sector(3, 2, 512)};
    for (Sector& s : disk.tracks[1]) {
        s.c = 1;
    }
    const std::string text = textOf(disk.bytes());
    EXPECT_NE(text.find("  track   0: C 0 H 0, 4 sectors, R 1-4, N 1 (3 times),2\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  track   1: C 1 H 0, 3 sectors, R 1-3, N 1,1,2\n"), std::string::npos)
        << text;
}

// An ID is its four bytes: C 1 H 0 and C 0 H 128 are two IDs, and the
// first record's ID is one a later record may repeat.
TEST(SurveyFacts, RepeatedIdsAreTheSameFourBytes)
{
    Disk disk;
    Sector high = sector(1, 1, 256);
    high.h = 128;
    Sector low = sector(1, 1, 256);
    low.c = 1;
    disk.tracks[0] = {sector(5, 1, 256), high, low, sector(5, 1, 256)};
    const std::string json = jsonOf(disk.bytes());
    EXPECT_NE(json.find("{\"code\":\"repeatedId\",\"message\":\"same ID as sector 1; only the "
                        "first can be read\",\"params\":{\"sector\":1},\"records\":[3]}"),
              std::string::npos)
        << json;
    EXPECT_EQ(json.find("same ID as sector 2"), std::string::npos) << json;
}

// A record's sector count is held against the first record's, not any
// other's: of counts 3, 9 and 3, the second differs.
TEST(SurveyFacts, CountsDifferFromTheFirstRecords)
{
    Disk disk;
    disk.tracks[0] = {sector(1, 1, 256), sector(2, 1, 256), sector(3, 1, 256)};
    disk.tracks[0][0].count = 3;
    disk.tracks[0][1].count = 9;
    disk.tracks[0][2].count = 3;
    const std::string json = jsonOf(disk.bytes());
    EXPECT_NE(json.find("{\"code\":\"countDiffers\",\"message\":\"sector count field says 9, "
                        "the first sector's 3\",\"params\":{\"sectors\":9,\"first\":3},"
                        "\"records\":[1]}"),
              std::string::npos)
        << json;
    EXPECT_EQ(json.find("the first sector's 9"), std::string::npos) << json;
}

// A density byte other than double's and single's is said as it is; so is
// a deleted-data byte other than the two marks.
TEST(SurveyFacts, OtherMarkBytesAreSaid)
{
    Disk disk;
    disk.tracks[0] = {sector(1, 1, 256)};
    disk.tracks[0][0].density = 0x20;
    disk.tracks[0][0].deleted = 0x01;
    const std::string json = jsonOf(disk.bytes());
    EXPECT_NE(json.find("{\"code\":\"deletedByte\",\"message\":\"deleted-data byte 0x01\","
                        "\"params\":{\"value\":1},\"records\":[0]},"
                        "{\"code\":\"densityByte\",\"message\":\"density byte 0x20\","
                        "\"params\":{\"value\":32},\"records\":[0]}"),
              std::string::npos)
        << json;
}

// The page surveys with one Survey for as long as it is open: more surveys
// than a survey has walks (64 disks of 164 tracks) list the same each time.
TEST(SurveyFacts, ManySurveysListTheSame)
{
    Disk disk;
    for (int track = 0; track < kTrackCount; ++track) {
        disk.tracks[track] = {sector(1, 1, 16)};
        disk.tracks[track][0].c = static_cast<std::uint8_t>(track / 2);
        disk.tracks[track][0].h = static_cast<std::uint8_t>(track % 2);
    }
    const Bytes bytes = disk.bytes();
    const std::string first = jsonOf(bytes);
    for (int i = 1; i < kMaxDisks + 2; ++i) {
        ASSERT_EQ(jsonOf(bytes), first) << "survey " << i;
        // Each survey's walks are its own image's: one for each track.
        ASSERT_EQ(survey.walks.walkCount, kTrackCount) << "survey " << i;
    }
}

// A record's marks: the data mark or the deleted-data mark, double or single
// density, each one byte value, any other byte neither; its size code's
// bytes are 128 << N up to N 8, which a 16-bit length holds.
struct MarkCase {
    const char* name;
    std::uint8_t deleted;
    std::uint8_t density;
    std::uint8_t n;
    const char* said;
};

void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordMarks : public testing::TestWithParam<MarkCase> {};

TEST_P(RecordMarks, AreSaid)
{
    const MarkCase& c = GetParam();
    Disk disk;
    Sector s = sector(1, c.n, 16);
    s.deleted = c.deleted;
    s.density = c.density;
    disk.tracks[0] = {s};
    const std::string json = jsonOf(disk.bytes());
    EXPECT_NE(json.find(std::string("\"headerOffset\":688,") + c.said + "}"), std::string::npos)
        << json;
}

// A table: one row to a line.
// clang-format off
const MarkCase kMarkCases[] = {
    {"DeletedMark", 0x10, 0x00, 0, "\"deletedMark\":true,\"singleDensity\":false,\"sizeFromCode\":128,\"dataMark\":false,\"doubleDensity\":true"},
    {"SingleDensity", 0x00, 0x40, 8, "\"deletedMark\":false,\"singleDensity\":true,\"sizeFromCode\":32768,\"dataMark\":true,\"doubleDensity\":false"},
    {"OtherBytes", 0x11, 0x41, 9, "\"deletedMark\":false,\"singleDensity\":false,\"sizeFromCode\":null,\"dataMark\":false,\"doubleDensity\":false"},
    {"LowBits", 0x01, 0x04, 255, "\"deletedMark\":false,\"singleDensity\":false,\"sizeFromCode\":null,\"dataMark\":false,\"doubleDensity\":false"},
    {"Plain", 0x00, 0x00, 3, "\"deletedMark\":false,\"singleDensity\":false,\"sizeFromCode\":1024,\"dataMark\":true,\"doubleDensity\":true"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(SurveyFacts, RecordMarks, testing::ValuesIn(kMarkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The write-protect byte is known when it is 0x00 or 0x10.
struct ProtectCase {
    std::uint8_t byte;
    const char* said;
};

class WriteProtect : public testing::TestWithParam<ProtectCase> {};

TEST_P(WriteProtect, IsKnownOrNot)
{
    Disk disk;
    disk.writeProtect = GetParam().byte;
    disk.tracks[0] = {sector(1, 1, 256)};
    const std::string json = jsonOf(disk.bytes());
    EXPECT_NE(json.find(GetParam().said), std::string::npos) << json.substr(0, 400);
}

// A table: one row to a line.
// clang-format off
const ProtectCase kProtectCases[] = {
    {0x00, "\"writeProtect\":0,\"protected\":false,\"writeProtectKnown\":true,"},
    {0x10, "\"writeProtect\":16,\"protected\":true,\"writeProtectKnown\":true,"},
    {0x01, "\"writeProtect\":1,\"protected\":false,\"writeProtectKnown\":false,"},
    {0xFF, "\"writeProtect\":255,\"protected\":false,\"writeProtectKnown\":false,"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(SurveyFacts, WriteProtect, testing::ValuesIn(kProtectCases));

// A disk header of 688 bytes whose size field is `size`, and `more` bytes
// after it.
Bytes header(std::uint32_t size, std::size_t more = 0)
{
    Disk disk;
    disk.size = size;
    Bytes bytes = disk.bytes();
    bytes.resize(bytes.size() + more);
    return bytes;
}

// Whether the file is an image, and why not: the document's end.
struct ImageCase {
    const char* name;
    Bytes bytes;
    const char* tail;
};

void PrintTo(const ImageCase& c, std::ostream* os)
{
    *os << c.name;
}

class IsImage : public testing::TestWithParam<ImageCase> {};

TEST_P(IsImage, SaysWhyNot)
{
    const std::string json = jsonOf(GetParam().bytes);
    const std::size_t at = json.rfind("],\"isImage\":");
    ASSERT_NE(at, std::string::npos) << json;
    EXPECT_EQ(json.substr(at + 2), GetParam().tail);
}

// A table: one row to a line.
// clang-format off
const ImageCase kImageCases[] = {
    {"Empty", {}, "\"isImage\":false,\"findings\":[{\"code\":\"emptyFile\",\"message\":\"the file is empty\",\"params\":{}}]}\n"},
    {"OneByte", Bytes(1, 0), "\"isImage\":false,\"findings\":[{\"code\":\"noDiskHeader\",\"message\":\"the file holds 1 byte, fewer than a disk header's 688\",\"params\":{\"size\":1,\"header\":688}}]}\n"},
    {"ShorterThanAHeader", Bytes(687, 0), "\"isImage\":false,\"findings\":[{\"code\":\"noDiskHeader\",\"message\":\"the file holds 687 bytes, fewer than a disk header's 688\",\"params\":{\"size\":687,\"header\":688}}]}\n"},
    {"SizeBelowTheOlderHeader", header(671), "\"isImage\":false,\"findings\":[{\"code\":\"diskTooSmall\",\"message\":\"the first disk's size, 671 bytes, is less than the 672 of a disk header\",\"params\":{\"size\":671,\"least\":672}}]}\n"},
    {"SizeOfTheOlderHeader", header(672), "\"isImage\":true,\"findings\":[]}\n"},
    {"TwiceTheFile", header(1376), "\"isImage\":true,\"findings\":[]}\n"},
    {"MoreThanTwiceTheFile", header(1377), "\"isImage\":false,\"findings\":[{\"code\":\"diskTooLarge\",\"message\":\"the first disk's size, 1377 bytes, is more than twice the file's 688\",\"params\":{\"size\":1377,\"file\":688}}]}\n"},
    {"NegativeSize", header(0x80000000u), "\"isImage\":false,\"findings\":[{\"code\":\"diskTooLarge\",\"message\":\"the first disk's size, 2147483648 bytes, is more than twice the file's 688\",\"params\":{\"size\":2147483648,\"file\":688}}]}\n"},
    // Only the first disk's size tells.
    {"SecondDiskSmall", concat({header(688), header(1)}), "\"isImage\":true,\"findings\":[]}\n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(SurveyFacts, IsImage, testing::ValuesIn(kImageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace d88test
