// The reader: the checks that decide whether a track is read, and the ends
// of a track's record walk.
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

// ---- The track checks ----------------------------------------------------

struct TrackCheckCase {
    const char* name;
    std::function<Bytes()> image;
    int track;
    int result;
};

void PrintTo(const TrackCheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class TrackCheck : public testing::TestWithParam<TrackCheckCase> {};

// Sector (0, 0, 1, 1) of `track`, whose checks decide whether it is read.
TEST_P(TrackCheck, DecidesWhetherTheTrackIsRead)
{
    TestImage t(GetParam().image());
    std::uint8_t dest[256];
    EXPECT_EQ(t.image.readSector(GetParam().track, 0, 0, 1, 1, dest, sizeof dest),
              GetParam().result);
}

// Track 0 holds sector (0, 0, 1, 1) right after the header; track 1's table
// entry is set to `offset`. After a selection the stream stands at track 0,
// so a track whose seek failed unnoticed would find its sector there.
Bytes trackOneAt(std::uint32_t offset, std::optional<std::uint32_t> size = std::nullopt)
{
    Disk disk;
    disk.tracks[0] = {sectorOf(1, kA)};
    disk.trackOffsets[1] = offset;
    disk.size = size;
    return disk.bytes();
}

// A header-only first disk, then a disk whose track 1 lies past the 2 GiB
// that a file position may reach.
Bytes trackPastTwoGiB()
{
    Disk empty;
    Disk far;
    far.tracks[0] = {sectorOf(1, kA)};
    far.trackOffsets[1] = 0x7FFFFFFFu;
    far.size = 0x7FFFFFFFu;
    return concat({empty.bytes(), far.bytes()});
}

// A table: one row to a line.
// clang-format off
const TrackCheckCase kTrackCheckCases[] = {
    {"Present", [] { return trackOneAt(0); }, 0, 256},
    {"IndexNegative", [] { return trackOneAt(0); }, -1, 0},
    {"IndexPastTable", [] { return trackOneAt(0); }, kTrackCount, 0},
    {"Absent", [] { return trackOneAt(0); }, 1, 0},
    {"OffsetEqualToSizePasses", [] { return trackOneAt(kDiskHeaderSize, kDiskHeaderSize); }, 1, 256},
    {"OffsetPastSizeFails", [] { return trackOneAt(kDiskHeaderSize, kDiskHeaderSize - 1); }, 1, 0},
    // Entries of 2^31 or more are absent, not a seek backwards.
    {"OffsetNegativeOne", [] { return trackOneAt(0xFFFFFFFFu); }, 1, 0},
    {"OffsetTwoGiB", [] { return trackOneAt(0x80000000u); }, 1, 0},
    // A size of 2^31 or more fails every track.
    {"SizeNegative", [] { return trackOneAt(0, 0x80000000u); }, 0, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Reader, TrackCheck, testing::ValuesIn(kTrackCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrackCheck, PositionPastTwoGiBReadsNothing)
{
    TestImage t(trackPastTwoGiB(), false);
    ASSERT_EQ(t.image.diskCount(), 2);
    ASSERT_TRUE(t.image.selectDisk(1));
    std::uint8_t dest[256];
    EXPECT_EQ(t.image.readSector(1, 0, 0, 1, 1, dest, sizeof dest), 0);
    EXPECT_EQ(t.image.readSector(0, 0, 0, 1, 1, dest, sizeof dest), 256);
}

// A negative entry is not a way back into the disk before this one: here it
// would land on the first disk's sector (0, 0, 1, 1).
TEST(TrackCheck, NegativeOffsetDoesNotReachBack)
{
    Disk before;
    before.tracks[0] = {sectorOf(1, kA)};
    Disk after;
    after.tracks[0] = {sectorOf(1, kB)};
    after.trackOffsets[1] = static_cast<std::uint32_t>(-272);  // one record back
    TestImage t(concat({before.bytes(), after.bytes()}), false);
    ASSERT_TRUE(t.image.selectDisk(1));
    std::uint8_t dest[256];
    EXPECT_EQ(t.image.readSector(1, 0, 0, 1, 1, dest, sizeof dest), 0);
    EXPECT_EQ(t.image.readTrackIds(1, dest, sizeof dest), 0);
    EXPECT_EQ(t.image.readSector(0, 0, 0, 1, 1, dest, sizeof dest), 256);
}

// Track indexes just outside the table, on a disk whose neighbouring
// values are not zero: the second disk of a file (its offset is not 0) and
// a 2DD one (media 0x10).
class TrackIndexOutside : public testing::TestWithParam<int> {};

TEST_P(TrackIndexOutside, ReadsNothing)
{
    Disk first = smallDisk();
    Disk second = smallDisk();
    second.media = 0x10;
    for (int track = 1; track < 4; ++track) {
        second.tracks[track] = plainTrack(track, 4);
    }
    TestImage t(concat({first.bytes(), second.bytes()}), false);
    ASSERT_TRUE(t.image.selectDisk(1));
    std::uint8_t dest[256];
    EXPECT_EQ(t.image.readTrackIds(GetParam(), dest, sizeof dest), 0);
    EXPECT_EQ(t.image.readSector(GetParam(), 0, 0, 1, 1, dest, sizeof dest), 0);
}

INSTANTIATE_TEST_SUITE_P(Reader, TrackIndexOutside, testing::Values(-1, kTrackCount));

TEST(TrackCheck, NoDiskSelectedReadsNothing)
{
    TestImage t(trackOneAt(0), false);
    std::uint8_t dest[256];
    EXPECT_EQ(t.image.readSector(0, 0, 0, 1, 1, dest, sizeof dest), 0);
}

// ---- The record walk's ends ---------------------------------------------------

// A walk that fills the caller's array says so; one that reaches its
// track's count says that.
TEST(Records, FullArrayAndLastSector)
{
    Disk disk;
    disk.tracks[0] = plainTrack(0, 16);
    TestImage t(disk.bytes());
    SectorRecord records[16];
    TrackEnd end = TrackEnd::kNotRead;
    EXPECT_EQ(t.image.readTrackRecords(0, records, 2, end), 2);
    EXPECT_EQ(end, TrackEnd::kFull);
    EXPECT_EQ(t.image.readTrackRecords(0, records, 16, end), 16);
    EXPECT_EQ(end, TrackEnd::kLastSector);
    EXPECT_EQ(records[15].r, 16);
    EXPECT_EQ(records[15].held, 256);
    EXPECT_EQ(t.image.readTrackRecords(1, records, 16, end), 0);
    EXPECT_EQ(end, TrackEnd::kNotRead);
}

// The file ends inside the data of the last record, longer than the walk's
// window: the walk ends, and says how much of it the file holds.
TEST(Records, FileEndsInsideLongData)
{
    Disk disk;
    disk.tracks[0] = {sectorOf(1, randomBytes(256, 3)), sectorOf(2, randomBytes(9000, 4))};
    Bytes bytes = disk.bytes();
    bytes.resize(bytes.size() - 3000);
    TestImage t(bytes);
    SectorRecord records[4];
    TrackEnd end = TrackEnd::kNotRead;
    ASSERT_EQ(t.image.readTrackRecords(0, records, 4, end), 2);
    EXPECT_EQ(end, TrackEnd::kLastSector);
    EXPECT_EQ(records[1].length, 9000);
    EXPECT_EQ(records[1].held, 6000);
    // A lookup of a sector past it ends too.
    std::uint8_t data[256];
    EXPECT_EQ(t.image.readSector(0, 0, 0, 3, 1, data, sizeof data), 0);
}

// A file that ends where a record's data would start holds none of it.
TEST(Records, FileEndsWhereTheDataStarts)
{
    Disk disk;
    disk.tracks[0] = {sectorOf(1, kA), sectorOf(2, randomBytes(9000, 4))};
    Bytes bytes = disk.bytes();
    bytes.resize(bytes.size() - 9000);
    TestImage t(bytes);
    SectorRecord records[4];
    TrackEnd end = TrackEnd::kNotRead;
    ASSERT_EQ(t.image.readTrackRecords(0, records, 4, end), 2);
    EXPECT_EQ(records[0].held, 256);
    EXPECT_EQ(records[1].length, 9000);
    EXPECT_EQ(records[1].held, 0);
}

// The bytes of a record's data the file holds, wherever the file ends in
// them: cut `cut` bytes short of its 9,000.
struct HeldCase {
    const char* name;
    int cut;
    int held;
};

void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

class Held : public testing::TestWithParam<HeldCase> {};

TEST_P(Held, AreTheBytesUpToTheFilesEnd)
{
    Disk disk;
    disk.tracks[0] = {sectorOf(1, kA), sectorOf(2, randomBytes(9000, 4))};
    Bytes bytes = disk.bytes();
    bytes.resize(bytes.size() - static_cast<std::size_t>(GetParam().cut));
    TestImage t(bytes);
    SectorRecord records[4];
    TrackEnd end = TrackEnd::kNotRead;
    ASSERT_EQ(t.image.readTrackRecords(0, records, 4, end), 2);
    EXPECT_EQ(records[1].held, GetParam().held);
}

const HeldCase kHeldCases[] = {
    {"Whole", 0, 9000},   {"OneByteShort", 1, 8999}, {"TwoBytesShort", 2, 8998},
    {"Half", 4500, 4500}, {"OneByteHeld", 8999, 1},
};

INSTANTIATE_TEST_SUITE_P(Records, Held, testing::ValuesIn(kHeldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A last record that holds no data and ends the file exactly is a record.
TEST(Records, LastHeaderEndsTheFile)
{
    Disk disk;
    disk.tracks[0] = {sectorOf(1, kA), sectorOf(2, Bytes())};
    TestImage t(disk.bytes());
    SectorRecord records[4];
    TrackEnd end = TrackEnd::kNotRead;
    ASSERT_EQ(t.image.readTrackRecords(0, records, 4, end), 2);
    EXPECT_EQ(end, TrackEnd::kLastSector);
    EXPECT_EQ(records[1].r, 2);
    EXPECT_EQ(records[1].length, 0);
    std::uint8_t ids[8];
    EXPECT_EQ(t.image.readTrackIds(0, ids, sizeof ids), 8);
}

#ifndef _WIN32
// A sector that a 64-bit seek could reach past 2 GiB is not read: the same
// image reads the same where long is 32 bits. The file is sparse: its
// second disk's track 0 lies 2^31 + 0x10 bytes in, where a record stands.
TEST(TrackCheck, SectorPastTwoGiBInASparseFile)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < 0x80000100u) {
        GTEST_SKIP() << "a file-size limit below 2 GiB";
    }
    TempDir dir;
    const std::string path = dir.file("sparse.d88");
    Disk first;
    Disk far;
    far.size = 0x7FFFFFF0u;
    far.trackOffsets[0] = 0x80000010u - static_cast<std::uint32_t>(first.bytes().size());
    Bytes head = concat({first.bytes(), far.bytes()});
    writeFile(path, head);
    const Bytes record = sectorRecord(sectorOf(1, kA), 1);
    {
        std::FILE* file = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(fseeko(file, static_cast<off_t>(0x80000010u), SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(record.data(), 1, record.size(), file), record.size());
        ASSERT_EQ(std::fclose(file), 0);
    }
    D88Image image;
    ASSERT_TRUE(image.open(path.c_str()));
    ASSERT_TRUE(image.selectDisk(1));
    std::uint8_t data[256];
    EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, data, sizeof data), 0);
}
#endif

}  // namespace
}  // namespace d88test
