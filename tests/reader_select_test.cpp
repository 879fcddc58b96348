// The reader: selecting a disk, and what its header's accessors say.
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

}  // namespace
}  // namespace d88test
