// The survey's listings as a face writes them: one disk of the document as
// in the whole, the path as text, an image that shrinks while it is read,
// each disk's own counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "inspect/listing.h"
#include "inspect/survey.h"
#include "survey_images.h"

namespace d88test {
namespace {

Survey& survey = testSurvey();

// The page's part of the document: one disk reads as in the whole, its
// walks stopping where the disks before it were walked, unseen; without its
// tracks, a disk says no more than its header.
std::string jsonOf(const Bytes& bytes, int disk, bool tracks)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), bytes);
    D88Image image;
    EXPECT_TRUE(image.open(dir.file("image.d88").c_str()));
    std::FILE* out = std::fopen(dir.file("out.json").c_str(), "wb");
    EXPECT_NE(out, nullptr);
    EXPECT_TRUE(writeJsonPart(out, image, "image.d88", survey, disk, tracks));
    std::fclose(out);
    const Bytes text = readFile(dir.file("out.json"));
    return std::string(text.begin(), text.end());
}

// The disks array of a document, without its brackets.
std::string disksOf(const std::string& document)
{
    const std::size_t start = document.find("\"disks\":[") + 9;
    return document.substr(start, document.rfind("],\"isImage\":") - start);
}

TEST(Survey, OneDiskReadsAsInTheWhole)
{
    const Bytes bytes = crossingDisks();
    const std::string whole = disksOf(jsonOf(bytes, kAllDisks, true));
    const std::string first = disksOf(jsonOf(bytes, 0, true));
    const std::string second = disksOf(jsonOf(bytes, 1, true));
    EXPECT_EQ(whole, first + "," + second);
    EXPECT_NE(second.find("\"end\":\"lastSector\",\"sectors\":3,\"records\":[{\"place\":2,"),
              std::string::npos);
    const std::string headers = disksOf(jsonOf(bytes, kAllDisks, false));
    EXPECT_EQ(headers.find("\"tracks\""), std::string::npos);
    EXPECT_NE(headers.find("\"absentTracks\":162}"), std::string::npos);
}

// The document's "file": the path as the system gave it, UTF-8 as it is,
// other bytes as U+DC00 + byte, controls escaped.
struct PathCase {
    const char* path;
    const char* written;
};

class JsonPath : public testing::TestWithParam<PathCase> {};

TEST_P(JsonPath, IsWrittenAsText)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), shortHeaderDisk(0x2B0));
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    std::FILE* out = std::fopen(dir.file("out.json").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(writeJsonPart(out, image, GetParam().path, survey, kAllDisks, false));
    std::fclose(out);
    const Bytes text = readFile(dir.file("out.json"));
    const std::string document(text.begin(), text.end());
    const std::string field = std::string(",\"file\":\"") + GetParam().written + "\",";
    EXPECT_NE(document.find(field), std::string::npos) << document.substr(0, 80);
}

// A table: one row to a line.
// clang-format off
const PathCase kPathCases[] = {
    {"image.d88", "image.d88"},
    {"\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf.d88", "\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xb9\xe3\x82\xaf.d88"},  // ディスク
    {"\xf0\x9f\x98\x80\xc3\xa9", "\xf0\x9f\x98\x80\xc3\xa9"},        // an emoji, e acute
    {"a\"b\\c", "a\\\"b\\\\c"},
    {"\x1b[0m\x7f", "\\u001b[0m\\u007f"},
    {"\xc2\x85\xc2\x9f\xc2\xa0", "\\u0085\\u009f\xc2\xa0"},          // C1 controls; NBSP is text
    {"\xff.d88", "\\udcff.d88"},                            // no UTF-8 byte
    {"\x83\x66\x83\x42", "\\udc83f\\udc83B"},                  // Shift-JIS
    {"\xe3\x83", "\\udce3\\udc83"},                            // cut short at the end
    {"\xc0\xaf", "\\udcc0\\udcaf"},                            // overlong
    {"\xed\xa0\x80", "\\udced\\udca0\\udc80"},                  // a surrogate
    {"\xf4\x90\x80\x80", "\\udcf4\\udc90\\udc80\\udc80"},        // past U+10FFFF
    {"\xc3\xbf\xe0\xa0\x80\xf4\x8f\xbf\xbf", "\xc3\xbf\xe0\xa0\x80\xf4\x8f\xbf\xbf"},  // U+00FF, U+0800, U+10FFFF
    {"\xe3\x83\x7f", "\\udce3\\udc83\\u007f"},                  // an ASCII byte where a continuation goes
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Survey, JsonPath, testing::ValuesIn(kPathCases));

// An image that shrinks while it is read: the disks its scan found cannot
// be read any more, and both listings say so.
TEST(Survey, ImageThatShrinksAfterTheScan)
{
    TempDir dir;
    const std::string path = dir.file("image.d88");
    writeFile(path, concat({shortHeaderDisk(0x2B0), shortHeaderDisk(0x2B0)}));
    for (const bool json : {false, true}) {
        D88Image image;
        ASSERT_TRUE(image.open(path.c_str()));
        ASSERT_EQ(image.diskCount(), 2);
        std::filesystem::resize_file(path, 0);
        std::FILE* out = std::fopen(dir.file("out").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(json ? writeJsonListing(out, image, "image.d88", survey)
                         : writeTextListing(out, image, survey));
        std::fclose(out);
        const Bytes text = readFile(dir.file("out"));
        EXPECT_EQ(std::string(text.begin(), text.end()),
                  json ? "{\"format\":3,\"file\":\"image.d88\",\"size\":1664,\"diskCount\":2,"
                         "\"bytesNotListed\":0,\"repeatFrom\":null,\"disks\":[{\"index\":0,"
                         "\"readable\":false},"
                         "{\"index\":1,\"readable\":false}],\"isImage\":false,\"findings\":[{"
                         "\"code\":\"headerUnreadable\",\"message\":\"the first disk's header "
                         "cannot be read\",\"params\":{}}]}\n"
                       : "file: 1664 bytes, 2 disks\ndisk 0: cannot be read\n\ndisk 1: cannot be "
                         "read\n");
        writeFile(path, concat({shortHeaderDisk(0x2B0), shortHeaderDisk(0x2B0)}));
    }
}

// Each disk's counts are its own records' and tracks' findings, in the
// order they first appear: a disk listed alone counts as in the whole
// document, and nothing of the disk before it. A document without the
// tracks has no counts.
TEST(Survey, FindingCountsAreEachDisksOwn)
{
    Bytes flawed = shortHeaderDisk(0x2B0, 256);
    flawed[0x2B0 + 8] = 0xB0;            // the first record's status
    flawed[0x2B0 + 272 + 7] = 0x10;      // the second's deleted-data mark
    flawed[0x2B0 + 2 * 272 + 2] = 1;     // the third's R: 1, as the first's
    flawed[0x2B0 + 2 * 272 + 8] = 0xA0;  // and its status
    const Bytes bytes = concat({flawed, shortHeaderDisk(0x2B0, 256)});
    const std::string counts =
        "\"findingCounts\":{\"status\":2,\"deletedData\":1,\"repeatedId\":1}";
    const std::string none = "\"findingCounts\":{}";
    const std::string whole = jsonOf(bytes, kAllDisks, true);
    EXPECT_NE(whole.find(counts + ",\"absentTracks\":163},{\"index\":1"), std::string::npos)
        << whole;
    EXPECT_NE(whole.find(none + ",\"absentTracks\":163}],\"isImage\":true,\"findings\":[]}"),
              std::string::npos)
        << whole;
    EXPECT_NE(jsonOf(bytes, 0, true).find(counts), std::string::npos);
    const std::string second = jsonOf(bytes, 1, true);
    EXPECT_NE(second.find(none), std::string::npos) << second;
    EXPECT_EQ(jsonOf(bytes, kAllDisks, false).find("findingCounts"), std::string::npos);
}

}  // namespace
}  // namespace d88test
