// Each track's walk in the listing is the reader's own: every record the
// reader reads for a track is listed once, under the first walk that reads
// it, and a later walk names the runs of them it reads again. Held against
// what readTrackRecords gives for each track, on the layouts that once hid
// records and on many images made at random.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "inspect/listing.h"
#include "inspect/survey.h"
#include "survey_images.h"
#include "survey_layouts.h"
#include "survey_walks.h"

namespace d88test {
namespace {

TEST(Walks, AnEntryIntoAnotherTrackListsWhatFollows)
{
    const Bytes bytes = entryIntoAnotherTrack();
    // No walk reads track 3's own R 9-16.
    EXPECT_EQ(expectTheReadersWalks(bytes, "entry"), 4u * 16 - 8);
    const std::string text = textOf(bytes);
    EXPECT_NE(text.find("  track   3: C 1 H 1, 16 sectors, 8 listed before, R 1-8, N 1\n"
                        "  track   3 sectors 1-8: track 2's sectors 9-16, listed there\n"),
              std::string::npos)
        << text;
}

// A run's records keep their IDs in the walk that reads them again: the
// walk's own record with the ID of one in its run is that ID twice. Track
// 2 is C 1 H 1 here, as track 3 is, and track 3's first own record R 9.
TEST(Walks, ARunsRecordsKeepTheirIds)
{
    Disk disk;
    for (int track = 0; track < 4; ++track) {
        disk.tracks[track] = plainTrack(track);
    }
    for (Sector& sector : disk.tracks[2]) {
        sector.h = 1;
    }
    disk.tracks[3][0].r = 9;
    const std::uint32_t recordSize = 16 + 256;
    disk.trackOffsets[3] = 0x2B0 + 2 * 16 * recordSize + 8 * recordSize;
    const std::string text = textOf(disk.bytes());
    EXPECT_NE(text.find("  track   3 sector  9 (C 1 H 1 R 9 N 1): same ID as sector 1; only the "
                        "first can be read\n"),
              std::string::npos)
        << text;
}

TEST(Walks, HeadersAByteApartAreEachListed)
{
    const Bytes bytes = headersAByteApart();
    EXPECT_EQ(expectTheReadersWalks(bytes, "apart"), 16u + 16 + 16);
    const std::string text = textOf(bytes);
    EXPECT_NE(text.find("  track   2: C 1 H 0, 16 sectors, R 1-16, N 1\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  track   1: C 0 H 1, 16 sectors, R 0 (16 times), N "
                        "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16, header says 4097, the file "
                        "ends after 16\n"),
              std::string::npos)
        << text;
}

TEST(Walks, AWalkOnePlaceLaterListsItsLastRecord)
{
    const Bytes bytes = entryOnePlaceLater();
    EXPECT_EQ(expectTheReadersWalks(bytes, "later"), 5u);
    const std::string text = textOf(bytes);
    EXPECT_NE(text.find("  track   1: C 0 H 0, 4 sectors, 3 listed before, R 5, N 1\n"
                        "  track   1 sectors 1-3: track 0's sectors 2-4, listed there\n"),
              std::string::npos)
        << text;
}

// A walk that reads another disk's records names that disk; one wholly
// another's says so, and a run of one record names it alone.
TEST(Walks, RunsNameTheirWalk)
{
    const std::string crossing = textOf(crossingDisks());
    EXPECT_NE(crossing.find("  track   0: C 0 H 0, 3 sectors, 2 listed before, R 3, N 1\n"
                            "  track   0 sectors 1-2: disk 0 track 1's sectors 2-3, listed "
                            "there\n"),
              std::string::npos)
        << crossing;
    Bytes bytes = withSecond(0x2B0 + 2 * 48);
    const std::string last = textOf(bytes);
    EXPECT_NE(last.find("  track   1: 1 sector, all listed before, header says 3, the file "
                        "ends after 1\n"
                        "  track   1 sector  1: track 0's sector 3, listed there\n"),
              std::string::npos)
        << last;
}

// A walk that goes on past the end of the walk whose records it reads,
// through another's, names where its run begins.
TEST(Walks, ARunPastItsWalksEndSaysWhereItBegins)
{
    // R 1-4 in a row. Track 0 starts at R 3 and reads to the end of the
    // file; track 1 at R 1, and its count of 2 ends it after R 2; track 2
    // starts at R 2 and reads on through R 3 and R 4, track 0's.
    Bytes bytes = shortHeaderDisk(0x2B0);
    bytes.resize(bytes.size() + 48, 0);
    const int counts[] = {5, 2, 5, 5};
    for (int i = 0; i < 4; ++i) {
        record(bytes, 0x2B0 + 48 * static_cast<std::size_t>(i), static_cast<std::uint8_t>(i + 1),
               counts[i], 32);
    }
    put32(bytes, 0x1C, static_cast<std::uint32_t>(bytes.size()));
    put32(bytes, 0x20, 0x2B0 + 2 * 48);
    put32(bytes, 0x24, 0x2B0);
    put32(bytes, 0x28, 0x2B0 + 48);
    expectTheReadersWalks(bytes, "past");
    const std::string text = textOf(bytes);
    EXPECT_NE(text.find("  track   2 sectors 1-3: listed before, from track 1's sector 2 on\n"),
              std::string::npos)
        << text;
}

// A disk's entry at its size where the "disk" after it runs past the end of
// the file: the reader reads that header's bytes as the track's records,
// and they are listed, under it.
TEST(Walks, ANextDiskPastTheFileIsNoDisk)
{
    Bytes first = withSecond(0x2B0 + 3 * 48);
    Bytes second = shortHeaderDisk(0x2B0);
    const std::uint8_t id[16] = {0, 0, 9, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02};
    std::memcpy(second.data(), id, sizeof id);
    put32(second, 0x1C, 0x20000000);
    const Bytes bytes = concat({first, second});
    expectTheReadersWalks(bytes, "no disk");
    const std::string text = textOf(bytes);
    EXPECT_NE(text.find("  track   1: C 0 H 0, 3 sectors, R 9,1-2, N 1, its offset is the disk's "
                        "size: it lies at the disk's end, the header of disk 1, which runs past "
                        "the end of the file, overlaps its records\n"),
              std::string::npos)
        << text;
    // Where it ends in the file, the next disk is one.
    put32(second, 0x1C, static_cast<std::uint32_t>(second.size()));
    EXPECT_NE(textOf(concat({first, second}))
                  .find("  track   1: its offset is the disk's size, where disk 1 begins\n"),
              std::string::npos);
}

TEST(Walks, RandomLayoutsAreTheReaders)
{
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        expectTheReadersWalks(randomLayout(seed), "seed " + std::to_string(seed));
        if (testing::Test::HasFailure()) {
            break;
        }
    }
}

// The chain: 164 entries lead to successive records of one chain
// of 65,535; each record is listed once, under track 0, and every other
// track is one run of them.
TEST(Walks, EntriesIntoOneChainAreRunsOfIt)
{
    Bytes bytes = plainChain(65535);
    for (std::uint32_t track = 1; track < 164; ++track) {
        put32(bytes, 0x20 + 4 * track, 0x2B0 + 64 * track);
    }
    EXPECT_EQ(expectTheReadersWalks(bytes, "chain"), 65535u);
    const std::string text = textOf(bytes);
    EXPECT_NE(text.find("  track 163: 65372 sectors, all listed before, header says 65535, the "
                        "file ends after 65372\n"
                        "  track 163 sectors 1-65372: track 0's sectors 164-65535, listed "
                        "there\n"),
              std::string::npos);
}

// A run of listed records that ends the walk, at the end of the file or at
// the most records a walk takes, is followed in memory: the walk lists none
// of it, and reads none of it again (see survey_reads_test.cpp).
TEST(Walks, ARunThatEndsTheWalkIsNotReadAgain)
{
    Bytes bytes = plainChain(300);
    put32(bytes, 0x24, 0x2B0 + 64);
    const Surveyed chain = surveyOf(bytes, 0);
    EXPECT_EQ(chain.tracks.back(), "1:299:endOfFile:truncated");
    EXPECT_EQ(testSurvey().track.listed, 0);
    EXPECT_EQ(testSurvey().track.runCount, 1);

    // More records in a chain than a walk takes (65,536), none with a
    // count that ends a walk: track 0 takes 65,536 of them, and track 1,
    // whose own record leads to track 0's first, as many, all but its
    // first track 0's.
    constexpr std::size_t kRecords = 65540;
    Bytes longer(0x2B0 + 16 * (kRecords + 1), 0);
    for (std::size_t i = 0; i <= kRecords; ++i) {
        longer[0x2B0 + 16 * i + 2] = static_cast<std::uint8_t>(i % 200);
        longer[0x2B0 + 16 * i + 3] = 1;
        longer[0x2B0 + 16 * i + 4] = i < 2 ? 3 : 1;
    }
    put32(longer, 0x20, 0x2B0 + 16);
    put32(longer, 0x24, 0x2B0);
    put32(longer, 0x1C, static_cast<std::uint32_t>(longer.size()));
    TempDir dir;
    writeFile(dir.file("image.d88"), longer);
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    Collect collect;
    surveyImage(image, testSurvey(), collect);
    ASSERT_EQ(collect.seen.size(), 2u);
    EXPECT_EQ(collect.seen[0].count, kMaxRecords);
    EXPECT_EQ(collect.seen[1].end, TrackEnd::kFull);
    EXPECT_EQ(collect.seen[1].count, kMaxRecords);
    EXPECT_EQ(testSurvey().track.stored, 1);
}

// The README and the manual give the listing's bound as the code has it.
TEST(Walks, TheBoundIsTheDocumentsOwn)
{
#if !defined(README_FILE) || !defined(MANUAL_FILE)
    GTEST_SKIP() << "the documents are checked in the build machine's tests";
#else
    const auto textOfFile = [](const char* path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::string flat = text.str();
        std::replace(flat.begin(), flat.end(), '\n', ' ');
        return flat;
    };
    const std::string text = std::to_string(kTextPerByte);
    const std::string json = std::to_string(kJsonPerByte);
    EXPECT_NE(textOfFile(README_FILE)
                  .find("holds every listing to " + text + " bytes of text or " + json +
                        " of JSON for each byte of its image"),
              std::string::npos);
    EXPECT_NE(textOfFile(MANUAL_FILE)
                  .find("at most " + text + " bytes of text, or " + json +
                        " of JSON, for each byte of the image, and " +
                        std::to_string(kListingShortest) + " more"),
              std::string::npos);
#endif
}

}  // namespace
}  // namespace d88test
