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

}  // namespace
}  // namespace d88test
