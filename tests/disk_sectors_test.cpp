// A file system's look at a disk's sectors: what the image says of each,
// and a bound on the work a track of many records can cause.
#include <gtest/gtest.h>

#include <cstdint>

#include "d88_builder.h"
#include "files/disk_sectors.h"
#include "files/file_systems.h"
#include "reader/d88_image.h"

namespace d88test {
namespace {

// Track 0 of `records` 256-byte records, R 1 up; the rest of the disk none.
Bytes longTrack(int records)
{
    Disk disk;
    Track track;
    for (int i = 0; i < records; ++i) {
        Sector sector;
        sector.r = static_cast<std::uint8_t>(i % 250 + 1);
        sector.data = Bytes(16, static_cast<std::uint8_t>(i));
        track.push_back(sector);
    }
    disk.tracks[0] = track;
    return disk.bytes();
}

TEST(DiskSectors, SaysWhatTheImageSaysOfEachSector)
{
    Disk disk;
    Track track = plainTrack(0, 4);
    track[1].status = 0xB0;
    track[2].deleted = 0x10;
    track[3].data.resize(100);
    disk.tracks[0] = track;
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    DiskSectors sectors(image);
    std::uint8_t bytes[256];
    EXPECT_EQ(sectors.read(0, 0, 1, 1, bytes, 256).state, SectorState::kGood);
    const SectorRead status = sectors.read(0, 0, 2, 1, bytes, 256);
    EXPECT_EQ(status.state, SectorState::kStatus);
    EXPECT_EQ(status.status, 0xB0);
    EXPECT_EQ(sectors.read(0, 0, 3, 1, bytes, 256).state, SectorState::kDeleted);
    const SectorRead shortOne = sectors.read(0, 0, 4, 1, bytes, 256);
    EXPECT_EQ(shortOne.state, SectorState::kShort);
    EXPECT_EQ(shortOne.bytes, 100);
    EXPECT_EQ(sectors.read(0, 0, 5, 1, bytes, 256).state, SectorState::kMissing);
    EXPECT_EQ(sectors.read(0, 1, 1, 1, bytes, 256).state, SectorState::kMissing);
    EXPECT_EQ(sectors.read(0, 0, 1, 2, bytes, 256).state, SectorState::kMissing);
}

// No system read here writes more than 26 sectors to a track: one of
// thousands is looked at as its first records, never walked whole for
// every sector a file system asks of it, the boot record's included.
TEST(DiskSectors, ATrackOfManyRecordsIsLookedAtAsItsFirst)
{
    constexpr int kRecords = 20000;
    TempDir dir;
    const Bytes bytes = longTrack(kRecords);
    writeFile(dir.file("image.d88"), bytes);
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    {
        DiskSectors sectors(image);
        std::uint8_t data[256];
        EXPECT_EQ(sectors.read(0, 0, 64, 1, data, 16).state, SectorState::kGood);
        // R 65 stands at place 65, past the records a file system looks at.
        EXPECT_EQ(sectors.read(0, 0, 65, 1, data, 16).state, SectorState::kMissing);
        for (int i = 0; i < 1000; ++i) {
            sectors.read(0, 0, 200, 1, data, 16);
        }
    }
    static FileSystem fs;
    EXPECT_FALSE(findFileSystem(image, fs));
    // Far less than one walk of the track for each sector asked for.
    EXPECT_LT(image.bytesRead(), static_cast<std::int64_t>(bytes.size()) * 3);
}

}  // namespace
}  // namespace d88test
