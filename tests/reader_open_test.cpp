// The reader: field readers, the disk scan, and what opens as an image and
// what does not.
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

TEST(LittleEndian, AssemblesBytesLowFirst)
{
    constexpr std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0xFE};
    static_assert(readLe16(bytes) == 0x0201, "usable at compile time");
    EXPECT_EQ(readLe16(bytes + 2), 0xFE03);
    EXPECT_EQ(readLe32(bytes), 0xFE030201u);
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

}  // namespace
}  // namespace d88test
