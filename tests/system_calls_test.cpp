// The reader when the system's calls do what they may but seldom do: a read
// at a position that gives fewer bytes than asked, one that fails, one a
// signal interrupts, a file put in the place of the image while it is
// opened. The reader makes its calls through the tests' table
// (failing_calls.h), which passes them on unchanged until a test arms it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

#include "d88_builder.h"
#include "failing_calls.h"
#include "reader/d88_image.h"

namespace d88test {
namespace {

// Leaves the table as it found it.
struct Armed {
    Armed() { arm({}); }
    ~Armed() { arm({}); }
};

// An image that reads through the tests' table.
struct TestImage : D88Image {
    TestImage() { setSystemCalls(failingCalls()); }
};

// Track 0: R 1 of 10,000 bytes, larger than the reader's windows, then R 2
// of 256.
Disk largeSectorDisk()
{
    Disk disk;
    Sector large;
    large.r = 1;
    large.data = randomBytes(10000, 11);
    Sector small;
    small.r = 2;
    small.data = randomBytes(256, 12);
    disk.tracks[0] = {large, small};
    return disk;
}

// Reads that give a few bytes at a time still read every byte in its place:
// the sectors, a run and the listing come out as the file holds them.
TEST(SystemCalls, ShortReadsReadEveryByte)
{
    const Armed armed;
    Disk disk = largeSectorDisk();
    for (int track = 1; track < 4; ++track) {
        disk.tracks[track] = plainTrack(track);
    }
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    shortenReads(7);
    TestImage image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_EQ(image.diskCount(), 1);
    ASSERT_TRUE(image.selectDisk(0));
    static std::uint8_t dest[3 * 16 * 256];
    ASSERT_EQ(image.readSector(0, 0, 0, 1, 1, dest, 10000), 10000);
    EXPECT_EQ(Bytes(dest, dest + 10000), disk.tracks[0][0].data);
    ASSERT_EQ(image.readSector(0, 0, 0, 2, 1, dest, 256), 256);
    EXPECT_EQ(Bytes(dest, dest + 256), disk.tracks[0][1].data);
    ASSERT_EQ(image.readSectors(1, 0, 1, 1, 1, dest, sizeof dest), static_cast<int>(sizeof dest));
    EXPECT_EQ(Bytes(dest, dest + sizeof dest), plainRun(disk, 1, static_cast<int>(sizeof dest)));
    EXPECT_FALSE(image.failed());
}

// A read interrupted by a signal is made again: nothing is lost, and no
// error is kept.
TEST(SystemCalls, InterruptedReadsAreMadeAgain)
{
    const Armed armed;
    const Disk disk = largeSectorDisk();
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    TestImage image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    arm({{Call::kReadAt, 1, false, EINTR},
         {Call::kReadAt, 2, false, EINTR},
         {Call::kReadAt, 3, false, EINTR}});
    static std::uint8_t dest[10000];
    ASSERT_EQ(image.readSector(0, 0, 0, 1, 1, dest, sizeof dest), 10000);
    EXPECT_EQ(Bytes(dest, dest + 10000), disk.tracks.at(0)[0].data);
    EXPECT_EQ(callCounts().failed, (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(image.failed());
    EXPECT_EQ(image.errorNumber(), 0);
}

// A read that fails inside a sector's data, past the window its header
// came in: the sector reads as nothing, by its ID and by its place, and the
// error is kept.
TEST(SystemCalls, ReadErrorInsideTheData)
{
    const Armed armed;
    const Disk disk = largeSectorDisk();
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    TestImage image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    const std::int64_t pastFirstByte = kDiskHeaderSize + kSectorHeaderSize + 1;
    failReadsFrom(pastFirstByte);
    static std::uint8_t dest[10000];
    EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, dest, sizeof dest), 0);
    EXPECT_TRUE(image.failed());
    EXPECT_EQ(image.errorNumber(), EIO);

    TestImage byPlace;
    failReadsFrom(-1);
    ASSERT_TRUE(byPlace.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(byPlace.selectDisk(0));
    failReadsFrom(pastFirstByte);
    EXPECT_EQ(byPlace.readRecordData(0, 0, dest, sizeof dest), 0);
    EXPECT_TRUE(byPlace.failed());
    EXPECT_EQ(byPlace.errorNumber(), EIO);

    // A track's IDs read through the error are none of its IDs.
    TestImage ids;
    failReadsFrom(-1);
    ASSERT_TRUE(ids.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(ids.selectDisk(0));
    failReadsFrom(pastFirstByte);
    std::uint8_t found[8];
    EXPECT_EQ(ids.readTrackIds(0, found, sizeof found), 0);
    EXPECT_TRUE(ids.failed());

    // Nor are its records: the first header was read, the second is past
    // the error.
    TestImage records;
    failReadsFrom(-1);
    ASSERT_TRUE(records.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(records.selectDisk(0));
    failReadsFrom(kDiskHeaderSize + kSectorHeaderSize + 10000);
    SectorRecord stored[4];
    TrackEnd end = TrackEnd::kLastSector;
    EXPECT_EQ(records.readTrackRecords(0, stored, 4, end), 0);
    EXPECT_EQ(end, TrackEnd::kReadError);
    EXPECT_TRUE(records.failed());
}

// Another file put in the image's place between the look at its path and
// its open is not read as the image: the open fails, and says why. Windows
// gives no file numbers to tell the two apart.
#ifndef _WIN32
TEST(SystemCalls, FileReplacedWhileOpened)
{
    const Armed armed;
    TempDir dir;
    writeFile(dir.file("image.d88"), largeSectorDisk().bytes());
    writeFile(dir.file("other.d88"), largeSectorDisk().bytes());
    beforeNextOpen(
        [&dir] { std::filesystem::rename(dir.file("other.d88"), dir.file("image.d88")); });
    TestImage image;
    EXPECT_FALSE(image.open(dir.file("image.d88").c_str()));
    EXPECT_EQ(image.errorNumber(), EAGAIN);
    EXPECT_EQ(image.diskCount(), 0);
    // Nor is the file it found kept open.
    EXPECT_EQ(callCounts().of(Call::kOpenToRead), 1);
    EXPECT_EQ(callCounts().of(Call::kClose), 1);
    // The file now in its place is an image like any other.
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    EXPECT_EQ(image.diskCount(), 1);
}
#endif

// Closing an image gives its descriptor back to the system, and so does an
// open that fails once it has one.
TEST(SystemCalls, ClosingGivesTheDescriptorBack)
{
    const Armed armed;
    TempDir dir;
    writeFile(dir.file("image.d88"), largeSectorDisk().bytes());
    TestImage image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    EXPECT_EQ(callCounts().of(Call::kOpenToRead), 1);
    EXPECT_EQ(callCounts().of(Call::kClose), 0);
    ASSERT_TRUE(image.open(nullptr));
    EXPECT_EQ(callCounts().of(Call::kClose), 1);
    EXPECT_EQ(image.diskCount(), 0);
    // Nothing open, nothing to close.
    ASSERT_TRUE(image.open(nullptr));
    EXPECT_EQ(callCounts().of(Call::kClose), 1);
    for (const Call call : {Call::kFstat, Call::kGetFlags, Call::kSetFlags}) {
        arm({{call, 1, false, EIO}});
        EXPECT_FALSE(image.open(dir.file("image.d88").c_str())) << callName(call);
        EXPECT_EQ(image.errorNumber(), EIO) << callName(call);
        EXPECT_EQ(callCounts().of(Call::kClose), 1) << callName(call);
    }
    // An image that was never opened closes nothing as it goes.
    arm({});
    {
        const TestImage unopened;
    }
    EXPECT_EQ(callCounts().of(Call::kClose), 0);
}

// What the reader says it read is what its calls gave: each read of the
// file one call, however short the system's answers make them.
TEST(SystemCalls, ReadsAreCountedAsMade)
{
    const Armed armed;
    Disk disk = largeSectorDisk();
    for (int track = 1; track < 4; ++track) {
        disk.tracks[track] = plainTrack(track);
    }
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    for (const std::size_t step : {std::size_t{0}, std::size_t{1000}}) {
        arm({});
        shortenReads(step);
        TestImage image;
        ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
        ASSERT_TRUE(image.selectDisk(0));
        static std::uint8_t dest[10000];
        ASSERT_EQ(image.readSector(0, 0, 0, 1, 1, dest, 10000), 10000);
        ASSERT_EQ(image.readSectors(1, 0, 1, 1, 1, dest, 16 * 256), 16 * 256);
        EXPECT_GT(image.readCalls(), 1);
        EXPECT_EQ(image.bytesRead(), callCounts().bytesRead) << step;
        if (step == 0) {
            EXPECT_EQ(image.readCalls(), callCounts().of(Call::kReadAt));
        } else {
            EXPECT_LT(image.readCalls(), callCounts().of(Call::kReadAt));
        }
    }
}

// Where a read found the file to end is taken for the file's end: a walk
// that reaches it again makes no call to find it again.
TEST(SystemCalls, FileEndIsFoundOnce)
{
    const Armed armed;
    Disk disk;
    disk.tracks[0] = plainTrack(0);
    const std::size_t size = disk.bytes().size();
    // Track 1's first header is cut short by the file's end.
    disk.trackOffsets[1] = static_cast<std::uint32_t>(size - 8);
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    TestImage image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    std::uint8_t ids[16 * kSectorIdSize];
    EXPECT_EQ(image.readTrackIds(1, ids, sizeof ids), 0);
    const int calls = callCounts().of(Call::kReadAt);
    EXPECT_EQ(image.readTrackIds(1, ids, sizeof ids), 0);
    EXPECT_EQ(callCounts().of(Call::kReadAt), calls);
    EXPECT_FALSE(image.failed());
}

// A run over two tracks whose second lies first in the file, its chain
// going on through 20,000 records of R 0 before the first track: once the
// second track's sectors are met its walk stops, and the run reads little
// more than the two tracks' sectors.
TEST(SystemCalls, WalkThatMetItsSectorsStops)
{
    const Armed armed;
    Disk disk;
    Track second = plainTrack(1);
    for (Sector& sector : second) {
        sector.count = 65535;
    }
    Sector junk;
    junk.r = 0;
    junk.count = 65535;
    second.insert(second.end(), 20000, junk);
    // Laid out in index order: the second track's records first.
    disk.tracks[0] = second;
    disk.tracks[1] = plainTrack(0);
    const std::uint32_t secondLength = 16 * (kSectorHeaderSize + 256) + 20000 * kSectorHeaderSize;
    disk.trackOffsets[0] = kDiskHeaderSize + secondLength;
    disk.trackOffsets[1] = kDiskHeaderSize;
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    TestImage image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    const std::int64_t before = image.bytesRead();
    static std::uint8_t dest[32 * 256];
    ASSERT_EQ(image.readSectors(0, 0, 0, 1, 1, dest, sizeof dest), static_cast<int>(sizeof dest));
    Bytes expected;
    for (const int track : {1, 0}) {
        for (const Sector& sector : disk.tracks[track]) {
            if (sector.r != 0) {
                expected.insert(expected.end(), sector.data.begin(), sector.data.end());
            }
        }
    }
    EXPECT_EQ(Bytes(dest, dest + sizeof dest), expected);
    EXPECT_LE(image.bytesRead() - before, 32 * (kSectorHeaderSize + 256) + 4 * 4096);
}

// A closed image has no tracks, whatever the disk selected before.
TEST(SystemCalls, ClosedImageHasNoTracks)
{
    const Armed armed;
    TempDir dir;
    writeFile(dir.file("image.d88"), wexelDisk().bytes());
    TestImage image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    ASSERT_EQ(image.trackStart(1), kDiskHeaderSize + 16 * (kSectorHeaderSize + 256));
    ASSERT_TRUE(image.open(nullptr));
    EXPECT_EQ(image.trackStart(1), 0);
    EXPECT_EQ(image.trackStart(0), 0);
}

}  // namespace
}  // namespace d88test
