// What a survey reads of the image: each walk's records through the
// reader, once, and a run of records an earlier walk listed not again,
// even where the walk goes on past it to records of its own. Held against
// the reader's own walks and its count of the bytes it read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "inspect/survey.h"
#include "survey_images.h"
#include "survey_layouts.h"
#include "survey_walks.h"

namespace d88test {
namespace {

// The survey of the image, and the bytes the reader read for it (through
// its own small windows, as the page's reader reads).
struct Reads {
    std::vector<WalkSeen> walks;
    std::int64_t bytes;
};

Reads surveyReads(const Bytes& bytes)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), bytes);
    D88Image image;
    EXPECT_TRUE(image.open(dir.file("image.d88").c_str()));
    Collect collect;
    surveyImage(image, testSurvey(), collect);
    return {collect.seen, image.bytesRead()};
}

// 164 walks, each a run of 4,000 records that track 0 listed, then one of
// its own: the survey reads each run once, under track 0, and takes every
// later walk up past its run. Read again, the runs would cost 164 times
// the image; as it is, it reads about twice the image, within the three
// times any layout may take.
TEST(SurveyReads, ARunBeforeNewRecordsIsNotReadAgain)
{
    constexpr int kRecords = 4000;
    const Bytes bytes = runsThenOneNew(kRecords, 0);
    EXPECT_EQ(expectTheReadersWalks(bytes, "runs then one"), kRecords + 163u);
    const Reads reads = surveyReads(bytes);
    ASSERT_EQ(reads.walks.size(), 164u);
    for (std::size_t track = 1; track < reads.walks.size(); ++track) {
        const WalkSeen& walk = reads.walks[track];
        EXPECT_EQ(walk.count, kRecords) << track;
        EXPECT_EQ(walk.end, TrackEnd::kLastSector) << track;
        ASSERT_EQ(walk.listed.size(), 1u) << track;
        EXPECT_EQ(walk.listed[0].first, kRecords - 1) << track;
        // Track 0's records from place `track` on, then those of the
        // tracks before it that end the chain.
        ASSERT_EQ(walk.runs.size(), 1u) << track;
        EXPECT_EQ(walk.runs[0].first, 0u);
        EXPECT_EQ(walk.runs[0].count, kRecords - 1u);
        EXPECT_EQ(walk.runs[0].track, 0);
        EXPECT_EQ(walk.runs[0].from, track);
        EXPECT_EQ(walk.runs[0].whole, track == 1);
    }
    RecordProperty("bytesRead", std::to_string(reads.bytes));
    EXPECT_LE(reads.bytes, 3 * static_cast<std::int64_t>(bytes.size()));
}

// A run that ends the walk at the end of the file is followed in memory:
// the walk reads no more than its first header, through one of the
// reader's 4 KiB windows, of the chain's 19 KB.
TEST(SurveyReads, ARunToTheEndOfTheFileIsNotReadAgain)
{
    Bytes alone = plainChain(300);
    Bytes both = alone;
    put32(both, 0x24, 0x2B0 + 64);
    const Reads once = surveyReads(alone);
    const Reads twice = surveyReads(both);
    ASSERT_EQ(twice.walks.size(), 2u);
    EXPECT_EQ(twice.walks[1].count, 299);
    EXPECT_EQ(twice.walks[1].end, TrackEnd::kEndOfFile);
    EXPECT_LE(twice.bytes - once.bytes, 4096);
}

// A record after a run with the ID of one of the run's is the one that
// cannot be read: the run's IDs are the walk's, though not read again.
TEST(SurveyReads, AnIdRepeatedFromARunIsSaid)
{
    // R 1-4; track 0 starts at R 1, its count of 3 ends it after R 3;
    // track 1 starts at R 2 and reads R 2-3 as track 0's, then R 4, whose
    // ID is R 2's again.
    Bytes bytes = shortHeaderDisk(0x2B0);
    bytes.resize(bytes.size() + 48, 0);
    const std::uint8_t rs[] = {1, 2, 3, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        record(bytes, 0x2B0 + 48 * i, rs[i], 3, 32);
    }
    put32(bytes, 0x1C, static_cast<std::uint32_t>(bytes.size()));
    put32(bytes, 0x24, 0x2B0 + 48);
    expectTheReadersWalks(bytes, "repeated");
    const std::string text = textOf(bytes);
    EXPECT_NE(text.find("same ID as sector 1"), std::string::npos) << text;
}

}  // namespace
}  // namespace d88test
