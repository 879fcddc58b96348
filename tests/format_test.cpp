// One small image written out byte by byte, with offsets and values as the
// D88 format gives them: not through the image builder or the reader's
// named constants, so that a field read from the wrong place shows here.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "d88_builder.h"
#include "test_image.h"

namespace d88test {
namespace {

void put(Bytes& image, std::size_t at, std::initializer_list<int> bytes)
{
    for (const int byte : bytes) {
        image.at(at++) = static_cast<std::uint8_t>(byte);
    }
}

void fill(Bytes& image, std::size_t at, std::size_t size, std::uint8_t value)
{
    for (std::size_t i = 0; i < size; ++i) {
        image.at(at + i) = value;
    }
}

// Two disks and a trailing piece:
//   0x000  disk 0, "LITERAL", write-protected, media 0x20, 0x4F0 bytes
//   0x2B0  its track 0: sectors (0 0 1 0) and (0 0 2 0), 128 bytes each
//   0x3D0  its track 1: sectors (0 1 1 0) and (0 1 2 0)
//   0x4F0  disk 1, a name of 16 bytes, media 0x10, 0x2C4 bytes
//   0x7A0  its track 0: sector (0 0 1 1), 4 bytes of data
//   0x7B4  0x100 bytes that are not a disk
// The bytes the reader has no use for (the reserved ones, write protect,
// density, deleted mark, status) are not zero, so that a field taken from
// one of them reads wrong.
// One record's header to a line, as a hex dump shows it.
// clang-format off
Bytes literalImage()
{
    Bytes image(0x8B4, 0x00);
    put(image, 0x000, {'L', 'I', 'T', 'E', 'R', 'A', 'L'});
    fill(image, 0x010, 10, 0x5A);
    put(image, 0x01A, {0x10, 0x20, 0xF0, 0x04, 0x00, 0x00});
    put(image, 0x020, {0xB0, 0x02, 0x00, 0x00, 0xD0, 0x03, 0x00, 0x00});

    put(image, 0x2B0, {0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x40, 0x10,
                       0xB0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x80, 0x00});
    fill(image, 0x2C0, 0x80, 0xA1);
    put(image, 0x340, {0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x40, 0x10,
                       0xB0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x80, 0x00});
    fill(image, 0x350, 0x80, 0xA2);
    put(image, 0x3D0, {0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x40, 0x10,
                       0xB0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x80, 0x00});
    fill(image, 0x3E0, 0x80, 0xB1);
    put(image, 0x460, {0x00, 0x01, 0x02, 0x00, 0x02, 0x00, 0x40, 0x10,
                       0xB0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x80, 0x00});
    fill(image, 0x470, 0x80, 0xB2);

    put(image, 0x4F0, {'S', 'I', 'X', 'T', 'E', 'E', 'N', '-', 'B', 'Y', 'T', 'E', 'S', '-', 'N', 'M'});
    put(image, 0x500, {0xFF});
    put(image, 0x50B, {0x10, 0xC4, 0x02, 0x00, 0x00});
    put(image, 0x510, {0xB0, 0x02, 0x00, 0x00});
    put(image, 0x7A0, {0x00, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00});
    put(image, 0x7B0, {'t', 'w', 'o', '!'});
    fill(image, 0x7B4, 0x100, 0xEE);
    return image;
}
// clang-format on

Bytes repeated(std::uint8_t value, std::size_t size)
{
    return Bytes(size, value);
}

TEST(Format, LiteralImageReadsAsTheFormatSays)
{
    TestImage t(literalImage(), false);
    ASSERT_TRUE(t.opened);
    EXPECT_EQ(t.image.diskCount(), 2);

    ASSERT_TRUE(t.image.selectDisk(0));
    EXPECT_STREQ(t.image.diskName(), "LITERAL");
    EXPECT_EQ(t.image.mediaType(), 0x20);

    std::uint8_t dest[1024];
    ASSERT_EQ(t.image.readSector(0, 0, 0, 2, 0, dest, sizeof dest), 0x80);
    EXPECT_EQ(Bytes(dest, dest + 0x80), repeated(0xA2, 0x80));
    ASSERT_EQ(t.image.readSector(1, 0, 1, 1, 0, dest, 0x40), 0x40);
    EXPECT_EQ(Bytes(dest, dest + 0x40), repeated(0xB1, 0x40));
    EXPECT_EQ(t.image.readSector(1, 0, 0, 1, 0, dest, sizeof dest), 0);

    // Each track's header count (2) ends its listing.
    ASSERT_EQ(t.image.readTrackIds(0, dest, sizeof dest), 8);
    EXPECT_EQ(Bytes(dest, dest + 8), Bytes({0, 0, 1, 0, 0, 0, 2, 0}));
    ASSERT_EQ(t.image.readTrackIds(1, dest, sizeof dest), 8);
    EXPECT_EQ(Bytes(dest, dest + 8), Bytes({0, 1, 1, 0, 0, 1, 2, 0}));

    // Sectors 1 to 2 of side 0, then of side 1.
    t.image.setSectorRange(1, 2);
    ASSERT_EQ(t.image.readSectors(0, 0, 0, 1, 0, dest, 0x200), 0x200);
    EXPECT_EQ(Bytes(dest, dest + 0x200), concat({repeated(0xA1, 0x80), repeated(0xA2, 0x80),
                                                 repeated(0xB1, 0x80), repeated(0xB2, 0x80)}));

    // The second disk's track offsets count from its own header.
    ASSERT_TRUE(t.image.selectDisk(1));
    EXPECT_STREQ(t.image.diskName(), "SIXTEEN-BYTES-NM");
    EXPECT_EQ(t.image.mediaType(), 0x10);
    ASSERT_EQ(t.image.readSector(0, 0, 0, 1, 1, dest, sizeof dest), 4);
    EXPECT_EQ(std::memcmp(dest, "two!", 4), 0);
    EXPECT_EQ(t.image.readTrackIds(1, dest, sizeof dest), 0);
}

}  // namespace
}  // namespace d88test
