// What the reader's windows read of a 2D image walked as the programs walk
// it. Through its own 4 KiB windows, tracks read in order read each byte of
// the file once, a window at a time; the programs' 1 MiB buffer takes the
// whole image in a few reads, and tracks read again, in any order, read
// nothing more. The listing reads the image once with that buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "d88_builder.h"
#include "inspect/listing.h"
#include "inspect/survey.h"
#include "reader/d88_image.h"
#include "survey_images.h"

namespace d88test {
namespace {

char streamBuffer[D88Image::kStreamBufferSize];
constexpr std::int64_t kHeader = 0x2B0;
constexpr std::int64_t kWindow = 4096;

struct Image {
    TempDir dir;
    Bytes bytes = wexelDisk().bytes();
    std::int64_t size = static_cast<std::int64_t>(bytes.size());
    D88Image reader;

    explicit Image(bool programsBuffer)
    {
        writeFile(dir.file("image.d88"), bytes);
        if (programsBuffer) {
            reader.setStreamBuffer(streamBuffer, sizeof streamBuffer);
        }
        EXPECT_TRUE(reader.open(dir.file("image.d88").c_str()));
        EXPECT_TRUE(reader.selectDisk(0));
    }

    // Every sector of the tracks from `first` on, `step` apart.
    void readTracks(int first, int step)
    {
        std::uint8_t data[16 * 256];
        for (int t = first; t >= 0 && t < 80; t += step) {
            EXPECT_EQ(reader.readSectors(t, t >> 1, t & 1, 1, 1, data, sizeof data),
                      static_cast<int>(sizeof data))
                << t;
        }
    }
};

TEST(WindowReads, TracksInOrderReadEachByteOnce)
{
    Image image(false);
    image.readTracks(0, 1);
    // The header, read by the open and again by the selection, and then
    // every track's bytes once.
    EXPECT_EQ(image.reader.bytesRead(), image.size + kHeader);
    EXPECT_LE(image.reader.readCalls(), image.size / kWindow + 4);
}

TEST(WindowReads, TheProgramsBufferHoldsTheDiskWhole)
{
    Image image(true);
    image.readTracks(0, 1);
    EXPECT_EQ(image.reader.bytesRead(), image.size + kHeader);
    EXPECT_LE(image.reader.readCalls(), 4);
    image.readTracks(79, -2);
    image.readTracks(0, 3);
    EXPECT_EQ(image.reader.bytesRead(), image.size + kHeader);
    EXPECT_LE(image.reader.readCalls(), 4);
}

TEST(WindowReads, TheListingReadsTheImageOnce)
{
    Image image(true);
    std::FILE* out = std::fopen(image.dir.file("out.txt").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(writeTextListing(out, image.reader, testSurvey()));
    std::fclose(out);
    // The header again for the open, this test's selection and the
    // survey's.
    EXPECT_LE(image.reader.bytesRead(), image.size + 3 * kHeader);
    EXPECT_LE(image.reader.readCalls(), 6);
}

// Four tracks of 17 records whose data lengths cross the 4 KiB windows'
// edges, read as a file system reads them (every other sector, from the
// last, then the track's IDs): the calls the windows take, at most, and
// never more than three times the file. A file shorter than the reading
// ahead it allows is read whole at once.
struct EdgeCase {
    int length;
    bool programsBuffer;
    std::int64_t mostCalls;
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.length << (c.programsBuffer ? " bytes, the programs' buffer" : " bytes");
}

class WindowEdges : public testing::TestWithParam<EdgeCase> {};

TEST_P(WindowEdges, ReadInFewCalls)
{
    const EdgeCase& c = GetParam();
    Disk disk;
    for (int track = 0; track < 4; ++track) {
        disk.tracks[track] = plainTrack(track, 17, 1, static_cast<std::uint32_t>(c.length));
        for (Sector& sector : disk.tracks[track]) {
            sector.data.resize(static_cast<std::size_t>(c.length), 0x3C);
        }
    }
    const Bytes bytes = disk.bytes();
    TempDir dir;
    writeFile(dir.file("image.d88"), bytes);
    D88Image image;
    if (c.programsBuffer) {
        image.setStreamBuffer(streamBuffer, sizeof streamBuffer);
    }
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    static std::uint8_t dest[0x10000];
    for (int track = 0; track < 4; ++track) {
        for (int r = 17; r >= 1; r -= 2) {
            EXPECT_EQ(image.readSector(track, track >> 1, track & 1, r, 1, dest, sizeof dest),
                      c.length);
        }
        std::uint8_t ids[17 * kSectorIdSize];
        EXPECT_EQ(image.readTrackIds(track, ids, sizeof ids), 17 * kSectorIdSize);
    }
    EXPECT_LE(image.readCalls(), c.mostCalls);
    EXPECT_LE(image.bytesRead(), 3 * static_cast<std::int64_t>(bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(Reader, WindowEdges,
                         testing::Values(EdgeCase{2, false, 4}, EdgeCase{2, true, 4},
                                         EdgeCase{257, false, 75}, EdgeCase{257, true, 4},
                                         EdgeCase{4074, false, 412}, EdgeCase{4074, true, 4},
                                         EdgeCase{4097, false, 419}, EdgeCase{4097, true, 4},
                                         EdgeCase{9000, false, 419}, EdgeCase{9000, true, 4}));

}  // namespace
}  // namespace d88test
