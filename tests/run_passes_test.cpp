// A run's passes through the file: a run over more tracks than one pass
// walks side by side is read whole in several, and a pass's walks stop
// once each has met its sectors, however long their tracks' chains go on.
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

// Track 0's 16 sectors say the track holds 65,535, and 20,000 records of
// R 0 follow them: the run of the 16 stops where the last of them is met,
// and reads little more than they hold.
TEST(RunPasses, WalkStopsOnceItsSectorsAreMet)
{
    Disk disk;
    Track track = plainTrack(0);
    for (Sector& sector : track) {
        sector.count = 65535;
    }
    Sector junk;
    junk.r = 0;
    junk.count = 65535;
    track.insert(track.end(), 20000, junk);
    disk.tracks[0] = track;
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    const std::int64_t before = image.bytesRead();
    std::uint8_t dest[16 * 256];
    ASSERT_EQ(image.readSectors(0, 0, 0, 1, 1, dest, sizeof dest), static_cast<int>(sizeof dest));
    EXPECT_EQ(Bytes(dest, dest + sizeof dest), plainRun(disk, 0, sizeof dest));
    // The sectors' records, and at most two of the reader's windows more.
    EXPECT_LE(image.bytesRead() - before, 16 * (16 + 256) + 2 * 4096);
}

}  // namespace
}  // namespace d88test
