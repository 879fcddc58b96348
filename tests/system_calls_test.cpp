// The reader when the system's calls do what they may but seldom do: a read
// at a position that gives fewer bytes than asked, one that fails, a file
// put in the place of the image while it is opened. The reader's calls of
// open and pread reach the wrappers below (the linker's --wrap), which pass
// them on unchanged until a test arms them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "d88_builder.h"
#include "reader/d88_image.h"

namespace {

// Each pread gives at most this many bytes; 0: as many as asked.
std::atomic<std::size_t> preadStep{0};
// A pread from this position on fails with EIO; -1: none does.
std::atomic<std::int64_t> preadFailsFrom{-1};
// This many preads fail with EINTR before the next is made.
std::atomic<int> preadInterruptions{0};
// The descriptor the last open gave.
std::atomic<int> lastOpened{-1};
// The next open of `swapPath` first renames `swapWith` over it.
std::string swapPath;
std::string swapWith;

}  // namespace

// The names are the ones --wrap gives: __wrap_ for the call, __real_ for
// the system's own.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
ssize_t __real_pread(int fd, void* buffer, size_t size, off_t offset);
int __real_open(const char* path, int flags, ...);

ssize_t __wrap_pread(int fd, void* buffer, size_t size, off_t offset)
{
    const std::int64_t failsFrom = preadFailsFrom.load();
    if (failsFrom >= 0 && offset >= failsFrom) {
        errno = EIO;
        return -1;
    }
    if (preadInterruptions > 0) {
        --preadInterruptions;
        errno = EINTR;
        return -1;
    }
    const std::size_t step = preadStep.load();
    return __real_pread(fd, buffer, step > 0 && size > step ? step : size, offset);
}

int __wrap_open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (!swapPath.empty() && swapPath == path) {
        swapPath.clear();
        if (std::rename(swapWith.c_str(), path) != 0) {
            return -1;
        }
    }
    lastOpened = __real_open(path, flags, mode);
    return lastOpened;
}
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace d88test {
namespace {

// Leaves the wrappers as it found them.
struct Armed {
    ~Armed()
    {
        preadStep = 0;
        preadFailsFrom = -1;
        preadInterruptions = 0;
        swapPath.clear();
    }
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
    preadStep = 7;
    D88Image image;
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
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    preadInterruptions = 3;
    static std::uint8_t dest[10000];
    ASSERT_EQ(image.readSector(0, 0, 0, 1, 1, dest, sizeof dest), 10000);
    EXPECT_EQ(Bytes(dest, dest + 10000), disk.tracks.at(0)[0].data);
    EXPECT_EQ(preadInterruptions, 0);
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
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    const std::int64_t pastFirstByte = kDiskHeaderSize + kSectorHeaderSize + 1;
    preadFailsFrom = pastFirstByte;
    static std::uint8_t dest[10000];
    EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, dest, sizeof dest), 0);
    EXPECT_TRUE(image.failed());
    EXPECT_EQ(image.errorNumber(), EIO);

    D88Image byPlace;
    preadFailsFrom = -1;
    ASSERT_TRUE(byPlace.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(byPlace.selectDisk(0));
    preadFailsFrom = pastFirstByte;
    EXPECT_EQ(byPlace.readRecordData(0, 0, dest, sizeof dest), 0);
    EXPECT_TRUE(byPlace.failed());
    EXPECT_EQ(byPlace.errorNumber(), EIO);

    // A track's IDs read through the error are none of its IDs.
    D88Image ids;
    preadFailsFrom = -1;
    ASSERT_TRUE(ids.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(ids.selectDisk(0));
    preadFailsFrom = pastFirstByte;
    std::uint8_t found[8];
    EXPECT_EQ(ids.readTrackIds(0, found, sizeof found), 0);
    EXPECT_TRUE(ids.failed());
}

// Another file put in the image's place between the look at its path and
// its open is not read as the image: the open fails, and says why.
TEST(SystemCalls, FileReplacedWhileOpened)
{
    const Armed armed;
    TempDir dir;
    writeFile(dir.file("image.d88"), largeSectorDisk().bytes());
    writeFile(dir.file("other.d88"), largeSectorDisk().bytes());
    swapPath = dir.file("image.d88");
    swapWith = dir.file("other.d88");
    D88Image image;
    EXPECT_FALSE(image.open(dir.file("image.d88").c_str()));
    EXPECT_EQ(image.errorNumber(), EAGAIN);
    EXPECT_EQ(image.diskCount(), 0);
    // Nor is the file it found kept open.
    EXPECT_EQ(fcntl(lastOpened, F_GETFD), -1);
    // The file now in its place is an image like any other.
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    EXPECT_EQ(image.diskCount(), 1);
}

// Closing an image gives its descriptor back to the system.
TEST(SystemCalls, ClosingGivesTheDescriptorBack)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), largeSectorDisk().bytes());
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    const int opened = lastOpened;
    ASSERT_NE(fcntl(opened, F_GETFD), -1);
    ASSERT_TRUE(image.open(nullptr));
    EXPECT_EQ(fcntl(opened, F_GETFD), -1);
    EXPECT_EQ(image.diskCount(), 0);
}

}  // namespace
}  // namespace d88test
