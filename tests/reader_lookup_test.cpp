// The reader: a sector by its ID, a record and its header by their place,
// and reads across the edges of what it takes in at one go.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "d88_builder.h"
#include "reader/d88_image.h"
#include "reader/le_fields.h"
#include "reader_disks.h"
#include "test_image.h"

namespace d88test {
namespace {

// ---- Sector lookup -------------------------------------------------------

struct LookupCase {
    const char* name;
    std::function<Bytes()> image;
    int track, c, h, r, n, capacity;
    int result;
    Bytes data;  // the first `result` bytes expected in dest
};

void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

class Lookup : public testing::TestWithParam<LookupCase> {};

// dest starts filled with a marker: what the file did not deliver keeps it,
// and nothing is written past what was read.
TEST_P(Lookup, ReadsWhatTheFileHolds)
{
    const LookupCase& p = GetParam();
    TestImage t(p.image());
    std::uint8_t dest[1024];
    std::memset(dest, 0xEE, sizeof dest);
    ASSERT_EQ(t.image.readSector(p.track, p.c, p.h, p.r, p.n, dest, p.capacity), p.result);
    EXPECT_EQ(Bytes(dest, dest + p.result), p.data);
    for (std::size_t i = static_cast<std::size_t>(p.result); i < sizeof dest; ++i) {
        ASSERT_EQ(dest[i], 0xEE) << "byte " << i << " written past the result";
    }
}

Bytes prefix(const Bytes& bytes, int count)
{
    return Bytes(bytes.begin(), bytes.begin() + count);
}

// The whole image, less its last `cut` bytes.
Bytes truncated(Bytes bytes, std::size_t cut)
{
    bytes.resize(bytes.size() - cut);
    return bytes;
}

// A table: one row to a line.
// clang-format off
const LookupCase kLookupCases[] = {
    // The walk.
    {"FirstSector", [] { return oneTrack({sectorOf(1, kA), sectorOf(2, kB)}); }, 0, 0, 0, 1, 1, 256, 256, kA},
    {"LaterSector", [] { return oneTrack({sectorOf(1, kA), sectorOf(2, kB)}); }, 0, 0, 0, 2, 1, 256, 256, kB},
    {"FirstOfTwoEqualIdsWins", [] { return oneTrack({sectorOf(5, kA), sectorOf(5, kB)}); }, 0, 0, 0, 5, 1, 256, 256, kA},
    {"AbsentId", [] { return oneTrack({sectorOf(1, kA), sectorOf(2, kB)}); }, 0, 0, 0, 3, 1, 256, 0, {}},
    {"WrongSizeCode", [] { return oneTrack({sectorOf(1, kA)}); }, 0, 0, 0, 1, 2, 256, 0, {}},
    // Each header's own count bounds the walk; a count of 0 ends it even on a match.
    {"CountBoundsTheWalk", [] { return oneTrack({sectorOf(1, kA, 2), sectorOf(2, kA, 2), sectorOf(3, kB, 2)}); }, 0, 0, 0, 3, 1, 256, 0, {}},
    {"CountZeroEndsTheWalk", [] { return oneTrack({sectorOf(1, kA, 0)}); }, 0, 0, 0, 1, 1, 256, 0, {}},
    {"CountZeroLaterEndsTheWalk", [] { return oneTrack({sectorOf(1, kA), sectorOf(2, kA, 0), sectorOf(3, kB)}); }, 0, 0, 0, 3, 1, 256, 0, {}},
    // Lengths and capacity.
    {"LongSectorGivesCapacity", [] { return oneTrack({sectorOf(1, kLong)}); }, 0, 0, 0, 1, 1, 256, 256, prefix(kLong, 256)},
    {"LongSectorWhole", [] { return oneTrack({sectorOf(1, kLong), sectorOf(2, kB)}); }, 0, 0, 0, 1, 1, 1024, 300, kLong},
    {"ShortSectorGivesItsLength", [] { return oneTrack({sectorOf(1, kShort)}); }, 0, 0, 0, 1, 1, 256, 128, kShort},
    {"SkipsLongAndShortSectors", [] { return oneTrack({sectorOf(1, kLong), sectorOf(2, kShort), sectorOf(3, kB)}); }, 0, 0, 0, 3, 1, 256, 256, kB},
    {"DataLengthZero", [] { return oneTrack({sectorOf(1, {})}); }, 0, 0, 0, 1, 1, 256, 0, {}},
    {"CapacityZero", [] { return oneTrack({sectorOf(1, kA)}); }, 0, 0, 0, 1, 1, 0, 0, {}},
    {"CapacityNegative", [] { return oneTrack({sectorOf(1, kA)}); }, 0, 0, 0, 1, 1, -1, 0, {}},
    // IDs are bytes: no argument outside 0 to 255 matches.
    {"CylinderAbove255", [] { return oneTrack({sectorOf(1, kA)}); }, 0, 256, 0, 1, 1, 256, 0, {}},
    {"RecordNegative", [] { Track t{sectorOf(0xFF, kA)}; return oneTrack(t); }, 0, 0, 0, -1, 1, 256, 0, {}},
    {"RecordFF", [] { Track t{sectorOf(0xFF, kA)}; return oneTrack(t); }, 0, 0, 0, 0xFF, 1, 256, 256, kA},
    // The end of the file: inside the data gives what arrived, inside a header nothing.
    {"FileEndsInsideData", [] { return truncated(oneTrack({sectorOf(1, kA)}), 156); }, 0, 0, 0, 1, 1, 256, 100, prefix(kA, 100)},
    {"FileEndsInsideHeader", [] { return truncated(oneTrack({sectorOf(1, kA), sectorOf(2, kB)}), 256 + 8); }, 0, 0, 0, 2, 1, 256, 0, {}},
    {"FileEndsInsideSkippedData", [] { return truncated(oneTrack({sectorOf(1, kLong)}), 10); }, 0, 0, 0, 2, 1, 256, 0, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Reader, Lookup, testing::ValuesIn(kLookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A record by its place -------------------------------------------------

struct RecordCase {
    const char* name;
    std::function<Bytes()> image;
    int track, index, capacity;
    int result;
    Bytes data;  // the first `result` bytes expected in dest
};

void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordByPlace : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordByPlace, ReadsThatRecordsData)
{
    const RecordCase& p = GetParam();
    TestImage t(p.image());
    std::uint8_t dest[1024];
    std::memset(dest, 0xEE, sizeof dest);
    ASSERT_EQ(t.image.readRecordData(p.track, p.index, dest, p.capacity), p.result);
    EXPECT_EQ(Bytes(dest, dest + p.result), p.data);
    for (std::size_t i = static_cast<std::size_t>(p.result); i < sizeof dest; ++i) {
        ASSERT_EQ(dest[i], 0xEE) << "byte " << i << " written past the result";
    }
}

// R 1, 5, 5 (a repeated ID), then 2: each record's data differs.
Bytes repeatedIdTrack()
{
    return oneTrack({sectorOf(1, kShort), sectorOf(5, kA), sectorOf(5, kB), sectorOf(2, kLong)});
}

// A table: one row to a line.
// clang-format off
const RecordCase kRecordCases[] = {
    {"First", repeatedIdTrack, 0, 0, 1024, 128, kShort},
    {"FirstOfARepeatedId", repeatedIdTrack, 0, 1, 1024, 256, kA},
    {"SecondOfARepeatedId", repeatedIdTrack, 0, 2, 1024, 256, kB},
    {"AfterTheRepeatedId", repeatedIdTrack, 0, 3, 1024, 300, kLong},
    {"CapacityCutsItShort", repeatedIdTrack, 0, 2, 100, 100, prefix(kB, 100)},
    {"CapacityZero", repeatedIdTrack, 0, 2, 0, 0, {}},
    {"CapacityNegative", repeatedIdTrack, 0, 2, -1, 0, {}},
    {"PastTheLastRecord", repeatedIdTrack, 0, 4, 1024, 0, {}},
    {"IndexNegative", repeatedIdTrack, 0, -1, 1024, 0, {}},
    {"AbsentTrack", repeatedIdTrack, 1, 0, 1024, 0, {}},
    // The walk stops where the survey's does: at the count of the record
    // just read, and at a count of 0, even with records stored after it.
    {"CountBoundsTheWalk", [] { return oneTrack({sectorOf(1, kA, 2), sectorOf(2, kA, 2), sectorOf(3, kB, 2)}); }, 0, 2, 1024, 0, {}},
    {"CountZeroEndsTheWalk", [] { return oneTrack({sectorOf(1, kA), sectorOf(2, kB, 0), sectorOf(3, kB)}); }, 0, 1, 1024, 0, {}},
    {"FileEndsInsideData", [] { return truncated(repeatedIdTrack(), 300 + 16 + 156); }, 0, 2, 1024, 100, prefix(kB, 100)},
    {"DataLengthZero", [] { return oneTrack({sectorOf(1, kA), sectorOf(1, {})}); }, 0, 1, 1024, 0, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Reader, RecordByPlace, testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A record's header by its place ---------------------------------------

struct HeaderCase {
    const char* name;
    std::function<Bytes()> image;
    int track, index;
    bool found;
    std::int64_t at;  // where the header lies
    Bytes header;     // its bytes as stored
};

void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeaderByPlace : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderByPlace, CopiesThatRecordsHeader)
{
    const HeaderCase& p = GetParam();
    TestImage t(p.image());
    std::uint8_t dest[kSectorHeaderSize + 4];
    std::memset(dest, 0xEE, sizeof dest);
    std::int64_t at = -2;
    ASSERT_EQ(t.image.readRecordHeader(p.track, p.index, dest, at), p.found);
    if (p.found) {
        EXPECT_EQ(at, p.at);
        EXPECT_EQ(Bytes(dest, dest + kSectorHeaderSize), p.header);
    }
    for (std::size_t i = kSectorHeaderSize; i < sizeof dest; ++i) {
        ASSERT_EQ(dest[i], 0xEE) << "byte " << i << " written past the header";
    }
}

// One record with every flag field set.
Bytes flaggedRecord()
{
    Sector s = sectorOf(1, kA);
    s.density = 0x40;
    s.deleted = 0x10;
    s.status = 0xB0;
    return oneTrack({s});
}

// A table: one row to a line. The track starts right after the disk
// header, at 688; its records hold 128, 256, 256 and 300 bytes.
// clang-format off
const HeaderCase kHeaderCases[] = {
    {"First", repeatedIdTrack, 0, 0, true, 688, {0, 0, 1, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0}},
    {"SecondOfARepeatedId", repeatedIdTrack, 0, 2, true, 1104, {0, 0, 5, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"Last", repeatedIdTrack, 0, 3, true, 1376, {0, 0, 2, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2C, 1}},
    {"FlagsAsStored", flaggedRecord, 0, 0, true, 688, {0, 0, 1, 1, 1, 0, 0x40, 0x10, 0xB0, 0, 0, 0, 0, 0, 0, 1}},
    {"PastTheLastRecord", repeatedIdTrack, 0, 4, false, 0, {}},
    {"IndexNegative", repeatedIdTrack, 0, -1, false, 0, {}},
    {"AbsentTrack", repeatedIdTrack, 1, 0, false, 0, {}},
    {"FileEndsInsideTheHeader", [] { return truncated(repeatedIdTrack(), 580); }, 0, 2, false, 0, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Reader, HeaderByPlace, testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sectors larger than the reader takes in at one go, skipped and read.
TEST(Lookup, LargeSectorsAreSkippedAndReadWhole)
{
    const Bytes large = randomBytes(10000, 5);
    TestImage t(oneTrack({sectorOf(1, large), sectorOf(2, kB), sectorOf(3, large)}));
    static std::uint8_t dest[20000];
    ASSERT_EQ(t.image.readSector(0, 0, 0, 2, 1, dest, sizeof dest), 256);
    EXPECT_EQ(Bytes(dest, dest + 256), kB);
    ASSERT_EQ(t.image.readSector(0, 0, 0, 3, 1, dest, sizeof dest), 10000);
    EXPECT_EQ(Bytes(dest, dest + 10000), large);
    ASSERT_EQ(t.image.readSector(0, 0, 0, 1, 1, dest, 5000), 5000);
    EXPECT_EQ(Bytes(dest, dest + 5000), prefix(large, 5000));
}

// Every operation seeks first, so the order of calls does not matter.
TEST(Lookup, ResultsDoNotDependOnEarlierCalls)
{
    TestImage t(oneTrack({sectorOf(1, kA), sectorOf(2, kB)}));
    std::uint8_t dest[256];
    ASSERT_EQ(t.image.readSector(0, 0, 0, 2, 1, dest, sizeof dest), 256);
    ASSERT_EQ(t.image.readSector(0, 0, 0, 1, 1, dest, sizeof dest), 256);
    EXPECT_EQ(Bytes(dest, dest + 256), kA);
    ASSERT_EQ(t.image.readSector(0, 0, 0, 9, 1, dest, sizeof dest), 0);
    ASSERT_EQ(t.image.readSector(0, 0, 0, 2, 1, dest, sizeof dest), 256);
    EXPECT_EQ(Bytes(dest, dest + 256), kB);
}

// Records whose headers and data cross the edges of the blocks the reader
// takes from the stream (4 KiB), whatever their size: 17 sectors a track of
// an odd length, on tracks that follow one another, each read whole. With 2
// or 4074 bytes of data the first block ends inside a header, past its R.
class WindowEdge : public testing::TestWithParam<int> {};

TEST_P(WindowEdge, EverySectorReadsWhole)
{
    const int length = GetParam();
    Disk disk;
    for (int track = 0; track < 4; ++track) {
        disk.tracks[track] = plainTrack(track, 17, 1, static_cast<std::uint32_t>(length));
        for (Sector& sector : disk.tracks[track]) {
            sector.data.resize(static_cast<std::size_t>(length), 0x3C);
        }
    }
    TestImage t(disk.bytes());
    static std::uint8_t dest[0x10000];
    for (int track = 0; track < 4; ++track) {
        for (int r = 17; r >= 1; r -= 2) {
            const Bytes& data = disk.tracks.at(track).at(static_cast<std::size_t>(r - 1)).data;
            ASSERT_EQ(t.image.readSector(track, track >> 1, track & 1, r, 1, dest, sizeof dest),
                      length)
                << "track " << track << " R " << r;
            ASSERT_EQ(Bytes(dest, dest + length), data) << "track " << track << " R " << r;
        }
        std::uint8_t ids[17 * kSectorIdSize];
        ASSERT_EQ(t.image.readTrackIds(track, ids, sizeof ids), 17 * kSectorIdSize);
        EXPECT_EQ(ids[16 * kSectorIdSize + kRecordOffset], 17);
    }
}

INSTANTIATE_TEST_SUITE_P(Reader, WindowEdge,
                         testing::Values(257, 2, 255, 4074, 4079, 4080, 4081, 4095, 4097, 9000));

// Two objects, each with its own image, read at the same time in two
// threads: neither may see the other's bytes.
TEST(Threads, TwoImagesReadTheirOwnBytes)
{
    Disk pair[2];
    for (int i = 0; i < 2; ++i) {
        for (int track = 0; track < 6; ++track) {
            pair[i].tracks[track] = plainTrack(track, 16, 1, static_cast<std::uint32_t>(100 + i));
        }
    }
    TestImage first(pair[0].bytes());
    TestImage second(pair[1].bytes());
    int wrong[2] = {0, 0};
    auto reader = [&](int i, D88Image& image) {
        std::uint8_t dest[256];
        for (int read = 0; read < 3000; ++read) {
            const int track = read % 6;
            const int r = read * 7 % 16 + 1;
            const Bytes& data = pair[i].tracks.at(track).at(static_cast<std::size_t>(r - 1)).data;
            if (image.readSector(track, track >> 1, track & 1, r, 1, dest, sizeof dest) != 256 ||
                Bytes(dest, dest + 256) != data) {
                ++wrong[i];
            }
        }
    };
    std::thread one(reader, 0, std::ref(first.image));
    std::thread two(reader, 1, std::ref(second.image));
    one.join();
    two.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
}

}  // namespace
}  // namespace d88test
