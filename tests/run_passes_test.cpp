// A run's passes through the file: a run over more tracks than one pass
// walks side by side is read whole in several.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "d88_builder.h"
#include "reader/d88_image.h"

namespace d88test {
namespace {

// Forty tracks of one sector each, R 1: a run of 40 sectors over 40
// tracks, more than a pass walks together.
TEST(RunPasses, MoreTracksThanAPassAreReadWhole)
{
    Disk disk;
    Bytes expected;
    for (int track = 0; track < 40; ++track) {
        disk.tracks[track] = plainTrack(track, 1, 1, static_cast<std::uint32_t>(track + 1));
        const Bytes& data = disk.tracks[track][0].data;
        expected.insert(expected.end(), data.begin(), data.end());
    }
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    image.setSectorRange(1, 1);
    std::vector<std::uint8_t> dest(expected.size());
    ASSERT_EQ(image.readSectors(0, 0, 0, 1, 1, dest.data(), static_cast<int>(dest.size())),
              static_cast<int>(dest.size()));
    EXPECT_EQ(Bytes(dest.begin(), dest.end()), expected);
}

// Track 0 holds R 240 to 255, track 1 the same on side 1, each sector 512
// bytes. A run from R 240 with R 256 in the range reaches an ID that no
// header can hold: it stops there, and its walks read nothing of track 1;
// a run whose first ID no header can hold reads nothing at all.
TEST(RunPasses, IdsNoHeaderCanHoldEndTheRun)
{
    Disk disk;
    for (int track = 0; track < 2; ++track) {
        Track sectors = plainTrack(track, 16, 2, static_cast<std::uint32_t>(track + 1));
        for (Sector& sector : sectors) {
            sector.r = static_cast<std::uint8_t>(sector.r + 239);
        }
        disk.tracks[track] = sectors;
    }
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    image.setSectorRange(240, 256);
    const int trackBytes = 16 * (16 + 512);
    std::vector<std::uint8_t> dest(std::size_t{32} * 512);
    std::int64_t before = image.bytesRead();
    ASSERT_EQ(image.readSectors(0, 0, 0, 240, 2, dest.data(), static_cast<int>(dest.size())),
              16 * 512);
    EXPECT_LE(image.bytesRead() - before, trackBytes + 4096);
    before = image.bytesRead();
    EXPECT_EQ(image.readSectors(0, -1, 0, 240, 2, dest.data(), static_cast<int>(dest.size())), 0);
    EXPECT_EQ(image.readSectors(0, 0, 0, 256, 2, dest.data(), static_cast<int>(dest.size())), 0);
    EXPECT_EQ(image.bytesRead(), before);
}

// A run of 640 sectors takes three passes; each sector's marks are its own
// record's, in the passes after the first too.
TEST(RunPasses, MarksOfEveryPassAreTheirSectors)
{
    Disk disk;
    for (int track = 0; track < 40; ++track) {
        disk.tracks[track] = plainTrack(track, 16, 1, static_cast<std::uint32_t>(track + 1));
    }
    // Sector 300 of the run: track 18, R 13; sector 600: track 37, R 9.
    disk.tracks[18][12].status = 0xB0;
    disk.tracks[37][8].deleted = 0x10;
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    std::vector<std::uint8_t> dest(std::size_t{640} * 256);
    std::vector<StoredMarks> marks(640);
    ASSERT_EQ(
        image.readSectors(0, 0, 0, 1, 1, dest.data(), static_cast<int>(dest.size()), marks.data()),
        static_cast<int>(dest.size()));
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(marks[i].status, i == 300 ? 0xB0 : 0) << i;
        EXPECT_EQ(marks[i].deleted, i == 600 ? 0x10 : 0) << i;
    }
}

}  // namespace
}  // namespace d88test
