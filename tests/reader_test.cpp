// The reader: field readers, the disk scan, selection, and the sector lookup.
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
#include "test_image.h"

namespace d88test {
namespace {

TEST(LittleEndian, AssemblesBytesLowFirst)
{
    constexpr std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0xFE};
    static_assert(readLe16(bytes) == 0x0201, "usable at compile time");
    EXPECT_EQ(readLe16(bytes + 2), 0xFE03);
    EXPECT_EQ(readLe32(bytes), 0xFE030201u);
}

// A one-disk image with a plain track 0.
Disk smallDisk()
{
    Disk disk;
    disk.name = "SMALL";
    disk.tracks[0] = plainTrack(0, 4);
    return disk;
}

Disk diskWithSize(std::uint32_t size)
{
    Disk disk = smallDisk();
    disk.size = size;
    return disk;
}

// ---- The disk scan -------------------------------------------------------

struct ScanCase {
    const char* name;
    std::function<Bytes()> image;
    int count;
};

void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.name;
}

class Scan : public testing::TestWithParam<ScanCase> {};

TEST_P(Scan, CountsCompleteDiskHeaders)
{
    TestImage t(GetParam().image(), false);
    ASSERT_TRUE(t.opened);
    EXPECT_EQ(t.image.diskCount(), GetParam().count);
}

// A table: one row to a line.
// clang-format off
const ScanCase kScanCases[] = {
    {"EmptyFile", [] { return Bytes(); }, 0},
    {"ShorterThanAHeader", [] { return Bytes(kDiskHeaderSize - 1); }, 0},
    {"OneDisk", [] { return smallDisk().bytes(); }, 1},
    {"TwoDisks", [] { return concat({smallDisk().bytes(), smallDisk().bytes()}); }, 2},
    {"TrailingPieceIgnored",
     [] { return concat({smallDisk().bytes(), Bytes(kDiskHeaderSize - 1)}); }, 1},
    // The same header is read again and again.
    {"SizeZeroFillsEverySlot", [] { return diskWithSize(0).bytes(); }, kMaxDisks},
    {"MoreThanMaxDisks",
     [] {
         std::vector<Bytes> disks(kMaxDisks + 1, Disk().bytes());
         return concat(disks);
     },
     kMaxDisks},
    // Sizes that lead past what a file position can be end the scan; the
    // disk already read stays counted.
    {"SizeNearFourGiB", [] { return diskWithSize(0xFFFFFFFFu).bytes(); }, 1},
    {"SizeOfTwoGiB", [] { return diskWithSize(0x80000000u).bytes(); }, 1},
    {"SecondDiskBeyondEndOfFile", [] { return diskWithSize(0x7FFFFF00u).bytes(); }, 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Reader, Scan, testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A reader that has opened nothing says so: no disk, no header fields, no
// error.
TEST(Open, NewReaderHoldsNothing)
{
    D88Image image;
    EXPECT_EQ(image.diskCount(), 0);
    EXPECT_EQ(image.mediaType(), -1);
    EXPECT_EQ(image.writeProtect(), -1);
    EXPECT_EQ(image.fileSize(), -1);
    EXPECT_STREQ(image.diskName(), "");
    EXPECT_FALSE(image.failed());
    EXPECT_EQ(image.errorNumber(), 0);
    EXPECT_FALSE(image.selectDisk(0));
}

TEST(Open, MissingFileFails)
{
    D88Image image;
    TempDir dir;
    EXPECT_FALSE(image.open(dir.file("absent.d88").c_str()));
    EXPECT_EQ(image.diskCount(), 0);
    EXPECT_FALSE(image.selectDisk(0));
}

TEST(Open, NullPathClosesAndForgetsTheDisks)
{
    TestImage t(concat({smallDisk().bytes(), smallDisk().bytes()}));
    ASSERT_TRUE(t.selected);
    EXPECT_TRUE(t.image.open(nullptr));
    EXPECT_EQ(t.image.diskCount(), 0);
    EXPECT_EQ(t.image.mediaType(), -1);
    EXPECT_EQ(t.image.writeProtect(), -1);
    EXPECT_EQ(t.image.fileSize(), -1);
    EXPECT_FALSE(t.image.selectDisk(0));
    std::uint8_t data[256];
    EXPECT_EQ(t.image.readSector(0, 0, 0, 1, 1, data, sizeof data), 0);
}

// ---- Selection -----------------------------------------------------------

TEST(Select, LoadsNameAndMediaOfTheChosenDisk)
{
    Disk first = smallDisk();
    first.name = "FIRST";
    first.media = 0x10;
    Disk second = smallDisk();
    second.name = "SIXTEEN-CHARS-XY";  // fills the field: no NUL inside it
    second.media = 0x20;
    Bytes bytes = concat({first.bytes(), second.bytes()});
    bytes[first.bytes().size() + kNameSize] = 'Z';  // the byte after the name field

    TestImage t(bytes, false);
    EXPECT_EQ(t.image.mediaType(), -1);
    EXPECT_STREQ(t.image.diskName(), "");
    ASSERT_TRUE(t.image.selectDisk(1));
    EXPECT_STREQ(t.image.diskName(), "SIXTEEN-CHARS-XY");
    EXPECT_EQ(t.image.mediaType(), 0x20);
    ASSERT_TRUE(t.image.selectDisk(0));
    EXPECT_STREQ(t.image.diskName(), "FIRST");
    EXPECT_EQ(t.image.mediaType(), 0x10);
}

TEST(Select, SecondDiskTrackOffsetsCountFromItsOwnHeader)
{
    Disk first = smallDisk();
    Disk second = smallDisk();
    second.tracks[0] = plainTrack(0, 4, 1, 99);
    TestImage t(concat({first.bytes(), second.bytes()}), false);
    ASSERT_TRUE(t.image.selectDisk(1));
    std::uint8_t data[256];
    ASSERT_EQ(t.image.readSector(0, 0, 0, 2, 1, data, sizeof data), 256);
    EXPECT_EQ(Bytes(data, data + 256), second.tracks[0][1].data);
}

class SelectOutOfRange : public testing::TestWithParam<int> {};

// A failed selection resets the disk: no name, no media, no track readable.
TEST_P(SelectOutOfRange, FailsAndResets)
{
    Disk disk = smallDisk();
    disk.media = 0x20;
    TestImage t(disk.bytes());
    ASSERT_TRUE(t.selected);
    std::uint8_t data[256];
    ASSERT_EQ(t.image.readSector(0, 0, 0, 1, 1, data, sizeof data), 256);

    EXPECT_FALSE(t.image.selectDisk(GetParam()));
    EXPECT_EQ(t.image.mediaType(), -1);
    EXPECT_STREQ(t.image.diskName(), "");
    EXPECT_EQ(t.image.readSector(0, 0, 0, 1, 1, data, sizeof data), 0);
}

INSTANTIATE_TEST_SUITE_P(Reader, SelectOutOfRange, testing::Values(-1, 1, kMaxDisks));

// Closing keeps the last selection's name; a selection with nothing open
// must not reset it, as a selection out of range would.
TEST(Select, NothingOpenChangesNothing)
{
    TestImage t(smallDisk().bytes());
    ASSERT_TRUE(t.selected);
    ASSERT_TRUE(t.image.open(nullptr));
    ASSERT_STREQ(t.image.diskName(), "SMALL");
    EXPECT_FALSE(t.image.selectDisk(0));
    EXPECT_STREQ(t.image.diskName(), "SMALL");
}

// The last of 64 disks can be selected; one past it is not read from past
// the end of the directory.
TEST(Select, SixtyFourDisks)
{
    std::vector<Bytes> images;
    for (int i = 0; i < kMaxDisks; ++i) {
        Disk disk = smallDisk();
        disk.name = "D" + std::to_string(i);
        images.push_back(disk.bytes());
    }
    TestImage t(concat(images), false);
    ASSERT_EQ(t.image.diskCount(), kMaxDisks);
    ASSERT_TRUE(t.image.selectDisk(kMaxDisks - 1));
    EXPECT_STREQ(t.image.diskName(), "D63");
    EXPECT_FALSE(t.image.selectDisk(kMaxDisks));
    EXPECT_STREQ(t.image.diskName(), "");
    EXPECT_EQ(t.image.mediaType(), -1);
}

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

Sector sectorOf(std::uint8_t r, Bytes data, int count = -1, int lengthField = -1)
{
    Sector s;
    s.r = r;
    s.data = std::move(data);
    s.count = count;
    s.lengthField = lengthField;
    return s;
}

Bytes oneTrack(Track track)
{
    Disk disk;
    disk.tracks[0] = std::move(track);
    return disk.bytes();
}

const Bytes kA = randomBytes(256, 1);
const Bytes kB = randomBytes(256, 2);
const Bytes kLong = randomBytes(300, 3);
const Bytes kShort = randomBytes(128, 4);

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

// ---- What cannot serve as an image ----------------------------------------

TEST(Open, DirectoryFails)
{
    D88Image image;
    TempDir dir;
    EXPECT_FALSE(image.open(dir.path().c_str()));
    EXPECT_NE(image.errorNumber(), 0);
    EXPECT_EQ(image.diskCount(), 0);
}

// A directory is said as one, on every system: it is looked at before any
// open.
TEST(Open, DirectoryIsSaidAsOne)
{
    D88Image image;
    TempDir dir;
    EXPECT_FALSE(image.open(dir.path().c_str()));
    EXPECT_EQ(image.errorNumber(), EISDIR);
}

// The size of a file past 4 GiB, whole: a size taken in 32 bits would be
// 0x1234. The file is sparse.
TEST(Open, SizePastFourGiB)
{
#ifndef _WIN32
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < 0x100001234u) {
        GTEST_SKIP() << "a file-size limit below 4 GiB";
    }
#endif
    TempDir dir;
    const std::string path = dir.file("large.d88");
    writeFile(path, smallDisk().bytes());
    std::filesystem::resize_file(path, 0x100001234u);
    D88Image image;
    ASSERT_TRUE(image.open(path.c_str()));
    EXPECT_EQ(image.fileSize(), INT64_C(0x100001234));
    ASSERT_TRUE(image.selectDisk(0));
    EXPECT_EQ(image.diskSizeField(), static_cast<std::uint32_t>(smallDisk().bytes().size()));
}

#ifdef _WIN32
// A path is UTF-8; one that is not (a lone surrogate's three bytes) names
// no file, and is said so.
TEST(Open, PathThatIsNotUtf8)
{
    D88Image image;
    EXPECT_FALSE(image.open("\xed\xa0\x80.d88"));
    EXPECT_EQ(image.errorNumber(), EILSEQ);
}
#endif

#ifndef _WIN32
// A pipe cannot be positioned, and each lookup seeks.
TEST(Open, PipeFails)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const Bytes head(static_cast<std::size_t>(kDiskHeaderSize) * 2, 0);
    ASSERT_EQ(write(ends[1], head.data(), head.size()), static_cast<ssize_t>(head.size()));
    D88Image image;
    EXPECT_FALSE(image.open(("/dev/fd/" + std::to_string(ends[0])).c_str()));
    EXPECT_EQ(image.errorNumber(), ESPIPE);
    close(ends[0]);
    close(ends[1]);
}
#endif

#ifdef __linux__
// An image refused for what it is leaves no descriptor open behind it.
TEST(Open, RefusedImagesLeaveNoDescriptor)
{
    auto open = [] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            (void)entry;
            ++count;
        }
        return count;
    };
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const std::size_t before = open();
    D88Image image;
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(image.open(dir.path().c_str()));
        EXPECT_FALSE(image.open(dir.file("fifo").c_str()));
        EXPECT_FALSE(image.open("/dev/null"));
    }
    EXPECT_EQ(open(), before);
}

// A read of /proc/self/mem at offset 0 fails with EIO: the file opens, the
// error is remembered, and nothing is read from then on.
TEST(Open, ReadErrorIsRemembered)
{
    D88Image image;
    ASSERT_TRUE(image.open("/proc/self/mem"));
    EXPECT_TRUE(image.failed());
    EXPECT_EQ(image.errorNumber(), EIO);
    EXPECT_EQ(image.diskCount(), 0);
    EXPECT_FALSE(image.selectDisk(0));
    ASSERT_TRUE(image.open(nullptr));
    EXPECT_FALSE(image.failed());
    EXPECT_EQ(image.errorNumber(), 0);
}

// A read error lasts until the next open, even one made without closing
// first: the next image is read as it is.
TEST(Open, NextOpenForgetsAReadError)
{
    TestImage t(smallDisk().bytes(), false);
    D88Image image;
    ASSERT_TRUE(image.open("/proc/self/mem"));
    ASSERT_TRUE(image.failed());
    ASSERT_TRUE(image.open(t.path.c_str()));
    EXPECT_FALSE(image.failed());
    EXPECT_EQ(image.errorNumber(), 0);
    EXPECT_EQ(image.diskCount(), 1);
    ASSERT_TRUE(image.selectDisk(0));
    std::uint8_t data[256];
    EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, data, sizeof data), 256);
}
#endif

// ---- What the accessors say between selections ------------------------------

// Before any selection the header's fields are unknown; a selection that
// fails forgets the earlier one's; an open that succeeds forgets an earlier
// failure.
TEST(Select, AccessorsFollowTheSelection)
{
    Disk first = smallDisk();
    first.writeProtect = 0x10;
    Disk second = smallDisk();
    TestImage t(concat({first.bytes(), second.bytes()}), false);
    EXPECT_EQ(t.image.writeProtect(), -1);
    ASSERT_TRUE(t.image.selectDisk(1));
    EXPECT_EQ(t.image.diskStart(), static_cast<std::int64_t>(first.bytes().size()));
    EXPECT_EQ(t.image.writeProtect(), 0);
    ASSERT_TRUE(t.image.selectDisk(0));
    EXPECT_EQ(t.image.writeProtect(), 0x10);
    EXPECT_NE(t.image.diskSizeField(), 0u);
    EXPECT_FALSE(t.image.selectDisk(2));
    EXPECT_EQ(t.image.diskStart(), -1);
    EXPECT_EQ(t.image.diskSizeField(), 0u);
    EXPECT_EQ(t.image.writeProtect(), -1);
    EXPECT_EQ(t.image.trackStart(0), 0);
}

// A track starts where its entry says, inside the disk's header too: only
// 0 and what passes the disk's size are no track.
TEST(Tracks, StartWhereTheirEntriesSay)
{
    Disk disk;
    disk.tracks[0] = {sectorOf(1, kA)};
    disk.trackOffsets[1] = 1;
    disk.trackOffsets[2] = 0;
    TestImage t(disk.bytes());
    EXPECT_EQ(t.image.trackStart(1), 1);
    EXPECT_EQ(t.image.trackStart(2), 0);
    EXPECT_EQ(t.image.trackStart(0), 0x2B0);
}

TEST(Open, SuccessForgetsAnEarlierFailure)
{
    D88Image image;
    TempDir dir;
    EXPECT_FALSE(image.open(dir.file("absent.d88").c_str()));
    EXPECT_EQ(image.errorNumber(), ENOENT);
    writeFile(dir.file("image.d88"), smallDisk().bytes());
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    EXPECT_EQ(image.errorNumber(), 0);
    EXPECT_EQ(image.fileSize(), static_cast<std::int64_t>(smallDisk().bytes().size()));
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
