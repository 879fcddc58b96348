// The reader's work in proportion to the image: what a whole cut reads of
// the file, counted by the system (Linux's /proc/self/io), on images whose
// tables make every lookup walk far, and the sectors it gives there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "reader/d88_image.h"
#include "tool/cut.h"

namespace d88test {
namespace {

// What this process has read so far: bytes, and read calls of any kind
// (read, pread). False where the system does not say.
struct ReadCount {
    std::int64_t bytes = 0;
    std::int64_t calls = 0;
};

#ifdef __linux__
bool readCount(ReadCount& count)
{
    std::FILE* in = std::fopen("/proc/self/io", "r");
    if (in == nullptr) {
        return false;
    }
    char line[64];
    int found = 0;
    while (std::fgets(line, sizeof line, in) != nullptr) {
        if (std::strncmp(line, "rchar: ", 7) == 0) {
            count.bytes = std::strtoll(line + 7, nullptr, 10);
            ++found;
        } else if (std::strncmp(line, "syscr: ", 7) == 0) {
            count.calls = std::strtoll(line + 7, nullptr, 10);
            ++found;
        }
    }
    std::fclose(in);
    return found == 2;
}
#else
bool readCount(ReadCount&)
{
    return false;
}
#endif

// A whole cut of the image at `path`, as wexelcut makes it, in a directory
// of its own: what it read, and the files it wrote.
struct CutWork {
    bool recognised = false;
    ReadCount read;
    std::vector<Bytes> files;
};

CutWork cutAll(const std::string& path, bool largeBuffer)
{
    TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    CutWork work;
    ReadCount start;
    ReadCount end;
    const bool counted = readCount(start);
    {
        D88Image image;
        if (largeBuffer) {
            static char streamBuffer[0x100000];
            image.setStreamBuffer(streamBuffer, sizeof streamBuffer);
        }
        EXPECT_TRUE(image.open(path.c_str()));
        work.recognised = recognise(image);
        FileWriter files;
        for (const CutEntry* row = cutTable(); work.recognised && row->sector != 0; ++row) {
            CutOutcome outcome;
            EXPECT_TRUE(cutFile(image, *row, files, outcome)) << row->name;
        }
    }
    if (counted && readCount(end)) {
        work.read = {end.bytes - start.bytes, end.calls - start.calls};
    } else {
        work.read = {-1, -1};
    }
    for (const CutEntry* row = cutTable(); work.recognised && row->sector != 0; ++row) {
        work.files.push_back(readFile(row->name));
    }
    std::filesystem::current_path(before);
    return work;
}

void expectTheDisksFiles(const CutWork& work, const Disk& disk)
{
    ASSERT_TRUE(work.recognised);
    ASSERT_EQ(work.files.size(), 11u);
    for (std::size_t i = 0; i < work.files.size(); ++i) {
        const CutEntry& row = cutTable()[i];
        EXPECT_EQ(work.files[i], plainRun(disk, row.track, row.length)) << row.name;
    }
}

// A chain that every track entry leads into, before the disk's records:
// each of the cut's 12 lookups and runs walks through all of it.
struct ChainCase {
    const char* name;
    int junk;
    int junkLength;
    int step;          // 0: every entry at the chain's start; else a step into it
    bool largeBuffer;  // wexelcut's 1 MiB, or the reader's own 4 KiB
    // The most the cut may read, in bytes of the file: a pass of each of
    // its operations at most, and for the holes of a sparse chain only the
    // headers' neighbourhood; a lookup of each sector from the chain's
    // start would read it 781 times, once for each sector the cut reads.
    double timesTheSize;
};

void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class Chain : public testing::TestWithParam<ChainCase> {};

TEST_P(Chain, CutReadsInProportionToTheImage)
{
    const ChainCase& p = GetParam();
    const Disk disk = wexelDisk();
    TempDir dir;
    const std::string path = dir.file("chained.d88");
    const std::int64_t size = writeChainedImage(path, disk, p.junk, p.junkLength, p.step);
    const CutWork work = cutAll(path, p.largeBuffer);
    expectTheDisksFiles(work, disk);
    if (work.read.bytes < 0) {
        GTEST_SKIP() << "the system does not count what a process reads";
    }
    EXPECT_LE(static_cast<double>(work.read.bytes), p.timesTheSize * static_cast<double>(size))
        << work.read.bytes << " bytes read of " << size << " in " << work.read.calls << " calls";
}

// A table: one row to a line.
// clang-format off
const ChainCase kChainCases[] = {
    // 13 MB, nearly all holes: the headers are read, not the holes.
    {"SparseLargeBuffer", 200, 0xFFFF, 0, true, 1.0},
    {"SparseOwnBuffer", 200, 0xFFFF, 0, false, 1.0},
    // Each track's entry at another place in the chain, every 7th record.
    {"SparseEntriesAlongTheChain", 200, 0xFFFF, 7, true, 1.0},
    // 20,000 records of no data in 320 KB, then the disk's 348 KB: what a
    // large buffer holds is read once, and through 4 KiB windows every
    // byte once an operation at most (the cut's 12, and the scan).
    {"DenseLargeBuffer", 20000, 0, 0, true, 1.1},
    {"DenseOwnBuffer", 20000, 0, 0, false, 13.0},
    {"DenseEntriesAlongTheChain", 20000, 0, 613, false, 13.0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Work, Chain, testing::ValuesIn(kChainCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The standard image with wexelcut's buffer: read whole in a few calls,
// not one for each sector.
TEST(Work, StandardImageIsReadInAFewCalls)
{
    const Disk disk = wexelDisk();
    TempDir dir;
    const std::string path = dir.file("standard.d88");
    const Bytes bytes = disk.bytes();
    writeFile(path, bytes);
    const CutWork work = cutAll(path, true);
    expectTheDisksFiles(work, disk);
    if (work.read.bytes < 0) {
        GTEST_SKIP() << "the system does not count what a process reads";
    }
    EXPECT_LE(work.read.calls, 12);
    EXPECT_LE(work.read.bytes, static_cast<std::int64_t>(bytes.size() + 4 * std::size_t{4096}));
}

// Lookups of every sector of the chained image in an order unlike the
// file's, and runs that start on each track: each equals the disk's own
// bytes, as a walk from the chain's first header finds them.
TEST(Work, ChainedImageInAnyOrder)
{
    Disk disk;
    disk.name = "CHAIN";
    for (int track = 0; track < 12; ++track) {
        disk.tracks[track] = plainTrack(track, 16, 1, 7);
    }
    TempDir dir;
    const std::string path = dir.file("chained.d88");
    writeChainedImage(path, disk, 40, 3000);
    D88Image image;
    ASSERT_TRUE(image.open(path.c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    static std::uint8_t dest[12 * 16 * 256];
    for (int i = 0; i < 12 * 16; ++i) {
        const int track = (i * 5) % 12;
        const int r = 16 - (i * 7) % 16;
        const Bytes& data = disk.tracks.at(track).at(static_cast<std::size_t>(r - 1)).data;
        ASSERT_EQ(image.readSector(track, track >> 1, track & 1, r, 1, dest, 256), 256)
            << "track " << track << " R " << r;
        ASSERT_EQ(Bytes(dest, dest + 256), data) << "track " << track << " R " << r;
    }
    for (int track = 11; track >= 0; --track) {
        const int length = (12 - track) * 16 * 256;
        ASSERT_EQ(image.readSectors(track, track >> 1, track & 1, 1, 1, dest, length), length);
        EXPECT_EQ(Bytes(dest, dest + length), plainRun(disk, track, length)) << "track " << track;
    }
    // Past the last track the chain's records run on, but no track 12.
    EXPECT_EQ(image.readSectors(11, 5, 1, 16, 1, dest, 512), 256);
}

// What one run of `length` bytes from sector 1 of track 0 reads, with the
// reader's own windows; -1 where the system does not say.
std::int64_t runReads(const std::string& path, const Disk& disk, int length)
{
    D88Image image;
    EXPECT_TRUE(image.open(path.c_str()));
    EXPECT_TRUE(image.selectDisk(0));
    static std::uint8_t dest[16 * 16 * 256];
    ReadCount start;
    ReadCount end;
    const bool counted = readCount(start);
    const int got = image.readSectors(0, 0, 0, 1, 1, dest, length);
    const bool ended = readCount(end);
    EXPECT_EQ(got, length);
    EXPECT_EQ(Bytes(dest, dest + got), plainRun(disk, 0, length));
    return counted && ended ? end.bytes - start.bytes : -1;
}

// A run of 256 sectors over 16 tracks is one pass: through a chain of 200
// records that every track leads into, each header is read once, 4 KiB
// about it (800 KiB in all); a second pass would read them all again.
TEST(Work, SixteenTracksOfARunAreOnePass)
{
    Disk disk;
    for (int track = 0; track < 16; ++track) {
        disk.tracks[track] = plainTrack(track, 16, 1, 9);
    }
    TempDir dir;
    const std::string path = dir.file("chained.d88");
    writeChainedImage(path, disk, 200, 0xFFFF);
    const std::int64_t read = runReads(path, disk, 16 * 16 * 256);
    if (read < 0) {
        GTEST_SKIP() << "the system does not count what a process reads";
    }
    EXPECT_LE(read, 1200 * 1024);
}

// A pass of a run takes at most 256 sectors, however few tracks hold them:
// 258 sectors of 32-sector tracks are tracks 0 to 7 and then R 1 and R 2
// of track 8, whose 100 records of 8,000 bytes before R 1 (400 KiB read
// through 4 KiB windows) a pass that had taken its R 1 would walk again.
TEST(Work, FullPassEndsBeforeTheNextTrack)
{
    Disk disk;
    for (int track = 0; track < 9; ++track) {
        disk.tracks[track] = plainTrack(track, 32, 1, 9);
    }
    Track& last = disk.tracks[8];
    for (int i = 0; i < 100; ++i) {
        Sector junk;
        junk.r = 0;
        junk.data = Bytes(8000);
        last.insert(last.begin(), junk);
    }
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    image.setSectorRange(1, 32);
    constexpr int kLength = 258 * 256;
    static std::uint8_t dest[kLength];
    ReadCount start;
    ReadCount end;
    const bool counted = readCount(start);
    ASSERT_EQ(image.readSectors(0, 0, 0, 1, 1, dest, kLength), kLength);
    const bool ended = readCount(end);
    for (std::size_t i = 0; i < 258; ++i) {
        const int track = static_cast<int>(i / 32);
        const std::size_t place = i % 32 + (track == 8 ? 100 : 0);
        const std::uint8_t* at = dest + i * 256;
        EXPECT_EQ(Bytes(at, at + 256), disk.tracks[track][place].data) << "sector " << i;
    }
    if (!counted || !ended) {
        GTEST_SKIP() << "the system does not count what a process reads";
    }
    RecordProperty("bytes", std::to_string(end.bytes - start.bytes));
    EXPECT_LE(end.bytes - start.bytes, 600 * 1024);
}

// A walk learns how much of a record's data the file holds from its last
// byte: over a track of four 32 KiB records, the last of them at the end of
// the file, it reads a window at each header and each last byte, not the
// data between (128 KiB) through the reader's 4 KiB windows.
TEST(Work, WalkReadsNoDataItPassesOver)
{
    Disk disk;
    for (int r = 1; r <= 4; ++r) {
        Sector sector;
        sector.r = static_cast<std::uint8_t>(r);
        sector.n = 8;
        sector.data = randomBytes(32768, static_cast<std::uint32_t>(r));
        disk.tracks[0].push_back(sector);
    }
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    SectorRecord records[8];
    TrackEnd end = TrackEnd::kNotRead;
    ReadCount start;
    ReadCount after;
    const bool counted = readCount(start);
    ASSERT_EQ(image.readTrackRecords(0, records, 8, end), 4);
    const bool ended = readCount(after);
    EXPECT_EQ(end, TrackEnd::kLastSector);
    EXPECT_EQ(records[3].held, 32768);
    if (!counted || !ended) {
        GTEST_SKIP() << "the system does not count what a process reads";
    }
    EXPECT_LE(after.bytes - start.bytes, 48 * 1024);
}

// A run that reaches R 256, which no header can hold, ends with R 255: it
// does not walk on through the 100 records of 8,000 bytes stored after
// its track's, which its last record's count lets a walk go on into.
TEST(Work, RunEndsWhereNoHeaderCanHoldItsId)
{
    Disk disk;
    for (int r = 250; r <= 255; ++r) {
        Sector sector;
        sector.r = static_cast<std::uint8_t>(r);
        sector.count = 0xFFFF;
        sector.data = randomBytes(256, static_cast<std::uint32_t>(r));
        disk.tracks[0].push_back(sector);
    }
    for (int i = 0; i < 100; ++i) {
        Sector junk;
        junk.r = 0;
        junk.count = 0xFFFF;
        junk.data = Bytes(8000);
        disk.tracks[1].push_back(junk);
    }
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    image.setSectorRange(1, 300);
    std::uint8_t dest[10 * 256];
    ReadCount start;
    ReadCount end;
    const bool counted = readCount(start);
    ASSERT_EQ(image.readSectors(0, 0, 0, 250, 1, dest, sizeof dest), 6 * 256);
    const bool ended = readCount(end);
    for (int r = 250; r <= 255; ++r) {
        const Bytes& data = disk.tracks[0][static_cast<std::size_t>(r - 250)].data;
        const std::uint8_t* at = dest + static_cast<std::size_t>(r - 250) * 256;
        EXPECT_EQ(Bytes(at, at + 256), data) << "R " << r;
    }
    if (!counted || !ended) {
        GTEST_SKIP() << "the system does not count what a process reads";
    }
    EXPECT_LE(end.bytes - start.bytes, 64 * 1024);
}

}  // namespace
}  // namespace d88test
