// What the survey says where its own bookkeeping could go wrong unseen: a
// record repeating the first record's ID, a first disk that the scan of
// the disks comes back to, a survey without room for any record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "inspect/listing.h"
#include "inspect/survey.h"
#include "survey_images.h"
#include "survey_walks.h"

namespace d88test {
namespace {

// The second of two records with the first's ID is the one that cannot be
// read, on each track; a third ID of its own is no repeat.
TEST(SurveyEdges, ARepeatOfTheFirstRecordsIdIsSaid)
{
    Bytes bytes(0x2B0 + 2 * 3 * 48, 0);
    const std::uint8_t rs[2][3] = {{7, 7, 8}, {9, 9, 10}};
    for (std::size_t track = 0; track < 2; ++track) {
        const std::size_t first = 0x2B0 + track * 3 * 48;
        put32(bytes, 0x20 + 4 * track, static_cast<std::uint32_t>(first));
        for (std::size_t i = 0; i < 3; ++i) {
            record(bytes, first + 48 * i, rs[track][i], 3, 32);
        }
    }
    put32(bytes, 0x1C, static_cast<std::uint32_t>(bytes.size()));
    const std::string text = textOf(bytes);
    EXPECT_NE(text.find("  track   0 sector  2 (C 0 H 0 R 7 N 1): same ID as sector 1; only the "
                        "first can be read\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  track   1 sector  2 (C 0 H 0 R 9 N 1): same ID as sector 1; only the "
                        "first can be read\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("sector  3 (C 0 H 0 R 8"), std::string::npos) << text;
}

// A repeat is the track's own: track 0's R 5 R 5 makes its second record
// a repeat, and nothing of that carries over to track 1's R 6 R 5, whose
// second record's ID is the lowest of its track.
TEST(SurveyEdges, ARepeatIsSaidOnItsOwnTrackOnly)
{
    Bytes bytes(0x2B0 + 2 * 2 * 48, 0);
    const std::uint8_t rs[2][2] = {{5, 5}, {6, 5}};
    for (std::size_t track = 0; track < 2; ++track) {
        const std::size_t first = 0x2B0 + track * 2 * 48;
        put32(bytes, 0x20 + 4 * track, static_cast<std::uint32_t>(first));
        for (std::size_t i = 0; i < 2; ++i) {
            record(bytes, first + 48 * i, rs[track][i], 2, 32);
        }
    }
    put32(bytes, 0x1C, static_cast<std::uint32_t>(bytes.size()));
    const std::string text = textOf(bytes);
    EXPECT_NE(text.find("  track   0 sector  2 (C 0 H 0 R 5 N 1): same ID as sector 1"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("  track   1 sector  2"), std::string::npos) << text;
}

// IDs that differ in one field only are not the same ID, whichever field,
// and a run's records are compared by their own IDs too. Track 0: C 1 H 2
// R 3 N 1, then five IDs each a field or a bit apart from another, its
// count ending it there; track 1 enters at the second, reads the five as
// track 0's, then two of its own: C 1 H 1 and C 2 H 2, R 3 N 1, the run's
// first ID with its C or its H for the other.
TEST(SurveyEdges, IdsOneFieldApartAreNoRepeats)
{
    struct Id {
        std::uint8_t c, h, r, n;
        int count;
    };
    const Id ids[] = {{1, 2, 3, 1, 6},    {2, 1, 3, 1, 6}, {1, 2, 1, 0, 6}, {1, 2, 0, 0x80, 6},
                      {1, 2, 0x80, 1, 6}, {1, 3, 0, 1, 6}, {1, 1, 3, 1, 7}, {2, 2, 3, 1, 7}};
    Bytes bytes(0x2B0 + sizeof ids / sizeof ids[0] * 48, 0);
    std::size_t at = 0x2B0;
    for (const Id& id : ids) {
        record(bytes, at, id.r, id.count, 32);
        bytes[at] = id.c;
        bytes[at + 1] = id.h;
        bytes[at + 3] = id.n;
        at += 48;
    }
    put32(bytes, 0x1C, static_cast<std::uint32_t>(bytes.size()));
    put32(bytes, 0x20, 0x2B0);
    put32(bytes, 0x24, 0x2B0 + 48);
    expectTheReadersWalks(bytes, "one field apart");
    const std::string text = textOf(bytes);
    EXPECT_NE(text.find("  track   1 sectors 1-5: track 0's sectors 2-6, listed there\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("same ID"), std::string::npos) << text;
}

// A disk whose size field is 0 leads the scan back to its own header: the
// disks from the next on are it again, and the listings go through the
// disks before.
TEST(SurveyEdges, ADiskOfSizeZeroRepeatsFromTheNext)
{
    Bytes first = shortHeaderDisk(0x2B0);
    put32(first, 0x1C, 0);
    const Surveyed alone = surveyOf(first, 0);
    EXPECT_EQ(alone.file.repeatFrom, 1);
    EXPECT_EQ(alone.file.listed(), 1);

    Bytes second = shortHeaderDisk(0x2B0);
    put32(second, 0x1C, 0);
    const Surveyed after = surveyOf(concat({shortHeaderDisk(0x2B0), second}), 0);
    EXPECT_EQ(after.file.repeatFrom, 2);
    EXPECT_EQ(after.file.listed(), 2);
}

// A survey whose storage holds nothing lists no record, and says it holds
// room for none, not the figure of the survey before it.
TEST(SurveyEdges, NoStorageListsNoRecord)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), shortHeaderDisk(0x2B0));
    static Survey survey;
    const auto listing = [&dir]() {
        D88Image image;
        EXPECT_TRUE(image.open(dir.file("image.d88").c_str()));
        std::FILE* out = std::fopen(dir.file("out.txt").c_str(), "wb");
        EXPECT_NE(out, nullptr);
        EXPECT_TRUE(writeTextListing(out, image, survey));
        std::fclose(out);
        const Bytes text = readFile(dir.file("out.txt"));
        return std::string(text.begin(), text.end());
    };
    std::vector<std::uint64_t> words(surveyWords(1 << 20));
    survey.storage = words.data();
    survey.storageWords = words.size();
    EXPECT_NE(listing().find("  track   0: C 0 H 0, 3 sectors"), std::string::npos);
    survey.storage = nullptr;
    const std::string text = listing();
    EXPECT_NE(text.find("the survey lists 0 records of a file at most"), std::string::npos) << text;
    EXPECT_EQ(survey.walks.covered, 0);
    EXPECT_EQ(survey.track.capacity, 0);
}

// Storage for a quarter of the file covers its first quarter exactly: the
// survey asks the room of half the file, then of a quarter.
TEST(SurveyEdges, StorageForAQuarterCoversAQuarter)
{
    const Bytes bytes = wexelDisk().bytes();
    ASSERT_EQ(bytes.size() % 4, 0u);
    const auto quarter = static_cast<std::int64_t>(bytes.size() / 4);
    std::vector<std::uint64_t> words(surveyWords(quarter));
    static Survey survey;
    survey.walks.prepare(words.data(), words.size(), static_cast<std::int64_t>(bytes.size()),
                         survey.track);
    EXPECT_EQ(survey.walks.covered, quarter);
    survey.walks.prepare(words.data(), words.size() - 1, static_cast<std::int64_t>(bytes.size()),
                         survey.track);
    EXPECT_EQ(survey.walks.covered, quarter / 2);
}

// The page's overview of a disk, without its tracks, walks none of them:
// it reads the headers, the boot sector and what the look at its file
// system reads, not every record of the disk.
TEST(SurveyEdges, AnOverviewWithoutTracksWalksNone)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), wexelDisk().bytes());
    const auto bytesRead = [&dir](bool tracks) {
        D88Image image;
        EXPECT_TRUE(image.open(dir.file("image.d88").c_str()));
        std::FILE* out = std::fopen(dir.file("out.json").c_str(), "wb");
        EXPECT_NE(out, nullptr);
        EXPECT_TRUE(writeJsonPart(out, image, "image.d88", testSurvey(), kAllDisks, tracks));
        std::fclose(out);
        return image.bytesRead();
    };
    const std::int64_t whole = bytesRead(true);
    EXPECT_GT(whole, 80 * 16 * 256);
    EXPECT_LT(bytesRead(false), whole / 4);
}

}  // namespace
}  // namespace d88test
