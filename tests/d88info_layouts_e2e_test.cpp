// d88info as a user runs it: the text listing and JSON of the layouts of
// images people have.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "d88info_e2e.h"
#include "fault_injection.h"
#include "run_tool.h"
#include "wexelcut_version.h"

namespace d88test {

Sector sectorWith(int c, int h, int r, int n, std::size_t length, std::uint32_t seed)
{
    Sector sector;
    sector.c = static_cast<std::uint8_t>(c);
    sector.h = static_cast<std::uint8_t>(h);
    sector.r = static_cast<std::uint8_t>(r);
    sector.n = static_cast<std::uint8_t>(n);
    sector.data = randomBytes(length, seed);
    return sector;
}

// A single-sided (1D) disk, write-protected, with a name that holds a space,
// 0x1F and 0x7F, and one byte after its end. Track 0's boot sector holds 20
// bytes; track 1 is a 1D track (C is the track) with one sector off its
// place; track 2 shows the record fields a dump keeps; track 3 has 70
// sectors, one short past the 64th and the last repeating the first's ID;
// track 4 is unformatted; the entries of tracks 5 and 6 lead into the
// disk header.
Bytes layoutsImage()
{
    Disk disk;
    disk.name = "A B\x1f\x7f";
    disk.media = 0x30;
    disk.writeProtect = 0x10;
    disk.tracks[0] = plainTrack(0, 2);
    const char boot[] = "0123456789ABCDEFGHIJ";
    disk.tracks[0][0].data.assign(boot, boot + 20);
    for (int r = 1; r <= 4; ++r) {
        disk.tracks[1].push_back(sectorWith(1, 0, r, 1, 256, 10 + r));
    }
    disk.tracks[1][2].c = 2;
    for (int r = 1; r <= 7; ++r) {
        disk.tracks[2].push_back(sectorWith(2, 0, r, 1, 256, 20 + r));
    }
    Track& fields = disk.tracks[2];
    fields[0].deleted = 0x10;
    fields[1].status = 0xB0;
    fields[2].status = 0x05;
    fields[3].density = 0x40;
    fields[4].count = 9;
    fields[5].n = 9;
    fields[6].status = 0xA0;
    fields[6].deleted = 0x10;
    for (int r = 1; r <= 70; ++r) {
        disk.tracks[3].push_back(sectorWith(3, 0, r, 0, 128, 100 + r));
    }
    disk.tracks[3][64].data.resize(64);
    disk.tracks[3][69].r = 1;
    disk.tracks[4] = {sectorWith(0, 0, 0, 0, 0, 1)};
    disk.tracks[4][0].count = 0;
    disk.trackOffsets[5] = 0x100;
    disk.trackOffsets[6] = 0x2AF;
    Bytes bytes = disk.bytes();
    bytes.push_back(0x1A);
    return bytes;
}

// The older header of 0x2A0 bytes (160 track offsets), made from a disk of
// the usual form by taking out the table's last 16 bytes: entries 160 to 163
// are then the first sector header of track 0. A second disk of the usual
// form follows, whose unused table entries hold its size, as some tools
// write them.
Bytes olderHeaderImage()
{
    Disk older;
    older.name = "OLDER";
    older.tracks[0] = plainTrack(0, 2);
    older.tracks[1] = plainTrack(1, 2);
    Bytes first = older.bytes();
    first.erase(first.begin() + 0x2A0, first.begin() + 0x2B0);
    auto le32 = [](const Bytes& b, std::size_t at) {
        return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                          b[at + 3] << 24);
    };
    auto put32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    put32(first, 0x1C, le32(first, 0x1C) - 16);
    for (std::size_t at = 0x20; at < 0x2A0; at += 4) {
        if (le32(first, at) != 0) {
            put32(first, at, le32(first, at) - 16);
        }
    }
    Disk filled;
    filled.name = "FILLED";
    filled.tracks[0] = plainTrack(0, 2);
    const std::uint32_t size = static_cast<std::uint32_t>(filled.bytes().size());
    for (int track = 1; track < 164; ++track) {
        filled.trackOffsets[track] = size;
    }
    return concat({first, filled.bytes()});
}

// The boot sector's record holds no data at all.
Bytes emptyBootImage()
{
    Disk disk;
    disk.tracks[0] = plainTrack(0, 2);
    disk.tracks[0][0].data.clear();
    return disk.bytes();
}

namespace {

// ---- The layouts of images people have ------------------------------------------

const std::string kLayoutsListing =
    "file: 14021 bytes, 1 disk\n"
    "disk 0: name \"A B\\x1f\\x7f\", media 0x30 (1D), write-protected, 14020 bytes\n"
    "  disk: the file holds 1 byte after the disk's end\n"
    "  boot   30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46  0123456789ABCDEF\n"
    "         47 48 49 4a                                      GHIJ\n"
    "  track   0: C 0 H 0, 2 sectors, R 1-2, N 1\n"
    "  track   0 sector  1 (C 0 H 0 R 1 N 1): 20 bytes, shorter than the 256 of N 1\n"
    "  track   1: C 1 H 0, 4 sectors, R 1-4, N 1\n"
    "  track   1 sector  3 (C 2 H 0 R 3 N 1): C belongs to track 2\n"
    "  track   2: C 2 H 0, 7 sectors, R 1-7, N 1 (5 times),9,1\n"
    "  track   2 sectors 1,7: deleted-data mark\n"
    "  track   2 sector  2 (C 2 H 0 R 2 N 1): status 0xb0: data CRC error\n"
    "  track   2 sector  3 (C 2 H 0 R 3 N 1): status 0x05\n"
    "  track   2 sector  4 (C 2 H 0 R 4 N 1): single density\n"
    "  track   2 sector  5 (C 2 H 0 R 5 N 1): sector count field says 9, the first sector's 7\n"
    "  track   2 sector  6 (C 2 H 0 R 6 N 9): size code 9: no 16-bit data length holds its 128 << "
    "9 bytes\n"
    "  track   2 sector  7 (C 2 H 0 R 7 N 1): status 0xa0: ID CRC error\n"
    "  track   3: C 3 H 0, 70 sectors, R 1-69,1, N 0\n"
    "  track   3 sector 65 (C 3 H 0 R 65 N 0): 64 bytes, shorter than the 128 of N 0\n"
    "  track   3 sector 70 (C 3 H 0 R 1 N 0): same ID as sector 1; only the first can be read\n"
    "  track   4: unformatted: its first sector count is 0\n"
    "  tracks 5-6: table entries inside the disk header\n"
    "  findings by code: shortData 2, offTrack 1, deletedData 2, status 3, singleDensity 1, "
    "countDiffers 1, sizeCodeTooLarge 1, repeatedId 1, unformatted 1\n"
    "  absent tracks: 157\n";

// A disk of three plain tracks whose file ends just after the first record
// of the last one.
Bytes truncatedImage()
{
    Disk disk;
    for (int track = 0; track < 3; ++track) {
        disk.tracks[track] = plainTrack(track);
    }
    Bytes bytes = disk.bytes();
    bytes.resize(0x2B0 + 2 * 16 * 272 + 272);
    return bytes;
}

// What a hostile image does to every track: all 164 entries of each of two
// disks lead to one chain of 300 records of 16 bytes with no data, each ID
// C 0 H 0 R 0 N 0.
Bytes chainsImage()
{
    std::vector<Bytes> disks;
    for (int d = 0; d < 2; ++d) {
        Disk disk;
        Track chain(300);
        disk.tracks[0] = chain;
        for (Sector& s : disk.tracks[0]) {
            s.r = 0;
            s.n = 0;
        }
        for (int track = 1; track < 164; ++track) {
            disk.trackOffsets[track] = 0x2B0;
        }
        disks.push_back(disk.bytes());
    }
    return concat(disks);
}

// Track 0: R 1, 1, 2, 3, 3, 4; track 1: four sectors, each of 128 bytes
// where N 1 says 256.
Bytes pairsAndRunsImage()
{
    Disk disk;
    disk.tracks[0] = plainTrack(0, 6);
    const int rs[] = {1, 1, 2, 3, 3, 4};
    for (std::size_t i = 0; i < 6; ++i) {
        disk.tracks[0][i].r = static_cast<std::uint8_t>(rs[i]);
    }
    disk.tracks[1] = plainTrack(1, 4);
    for (Sector& s : disk.tracks[1]) {
        s.data.resize(128);
    }
    return disk.bytes();
}

const std::string kPairsAndRunsListing =
    "file: 2896 bytes, 1 disk\n"
    "disk 0: name \"\", media 0x00 (2D), not write-protected, 2896 bytes\n"
    "  boot   dd 9a e6 33 ed d3 61 11 fd 69 a8 c4 a3 62 17 2b  ...3..a..i...b.+\n"
    "         af ad bb 92 0c 0c 8b dc a2 78 67 44 8f 2a f5 a2  .........xgD.*..\n"
    "  track   0: C 0 H 0, 6 sectors, R 1,1-3,3-4, N 1\n"
    "  track   0 sector  2 (C 0 H 0 R 1 N 1): same ID as sector 1; only the first can be read\n"
    "  track   0 sector  5 (C 0 H 0 R 3 N 1): same ID as sector 4; only the first can be read\n"
    "  track   1: C 0 H 1, 4 sectors, R 1-4, N 1\n"
    "  track   1 sectors 1-4: 128 bytes, shorter than the 256 of N 1\n"
    "  findings by code: repeatedId 2, shortData 4\n"
    "  absent tracks: 162\n";

// The edges of printable ASCII, in the name and in the boot sector; and two
// tracks in a row that repeat two different earlier ones.
Bytes edgesOfAsciiImage()
{
    Disk disk;
    disk.name = "~ } \x7f";
    disk.tracks[0] = plainTrack(0, 1);
    disk.tracks[1] = plainTrack(1, 1);
    const std::uint8_t edges[] = {0x1f, 0x20, 0x7e, 0x7f, 0x80, 0xff};
    std::copy(std::begin(edges), std::end(edges), disk.tracks[0][0].data.begin());
    Bytes bytes = disk.bytes();
    const std::uint8_t entries[8] = {0xb0, 0x02, 0, 0, 0xc0, 0x03, 0, 0};  // tracks 0 and 1
    std::copy(std::begin(entries), std::end(entries), bytes.begin() + 0x28);
    return bytes;
}

const std::string kEdgesOfAsciiListing =
    "file: 1232 bytes, 1 disk\n"
    "disk 0: name \"~ } \\x7f\", media 0x00 (2D), not write-protected, 1232 bytes\n"
    "  boot   1f 20 7e 7f 80 ff 61 11 fd 69 a8 c4 a3 62 17 2b  . ~...a..i...b.+\n"
    "         af ad bb 92 0c 0c 8b dc a2 78 67 44 8f 2a f5 a2  .........xgD.*..\n"
    "  track   0: C 0 H 0, 1 sector, R 1, N 1\n"
    "  track   1: C 0 H 1, 1 sector, R 1, N 1\n"
    "  track   2: the offset of track 0 (0x2b0), listed there\n"
    "  track   3: the offset of track 1 (0x3c0), listed there\n"
    "  absent tracks: 160\n";

// A header whose table ends at entry 163: track 0 begins at 0x2AC.
Bytes tableOf163Image()
{
    Disk disk;
    disk.tracks[0] = plainTrack(0, 2);
    Bytes bytes = disk.bytes();
    bytes.erase(bytes.begin() + 0x2AC, bytes.begin() + 0x2B0);
    const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    const std::uint8_t fields[8] = {static_cast<std::uint8_t>(size),
                                    static_cast<std::uint8_t>(size >> 8),
                                    0,
                                    0,
                                    0xAC,
                                    0x02,
                                    0,
                                    0};
    std::copy(fields, fields + 8, bytes.begin() + 0x1C);
    return bytes;
}

const std::string kTableOf163Listing =
    "file: 1228 bytes, 1 disk\n"
    "disk 0: name \"\", media 0x00 (2D), not write-protected, 1228 bytes\n"
    "  header: a table of 163 entries; entry 163 is the first track's bytes\n"
    "  boot   dd 9a e6 33 ed d3 61 11 fd 69 a8 c4 a3 62 17 2b  ...3..a..i...b.+\n"
    "         af ad bb 92 0c 0c 8b dc a2 78 67 44 8f 2a f5 a2  .........xgD.*..\n"
    "  track   0: C 0 H 0, 2 sectors, R 1-2, N 1\n"
    "  absent tracks: 162\n";

// The boot sector of a plain track 0.
std::string plainBoot()
{
    return bootDump(plainTrack(0).at(0).data);
}

std::string olderHeaderListing(const std::string&)
{
    return "file: 2992 bytes, 2 disks\n"
           "disk 0: name \"OLDER\", media 0x00 (2D), not write-protected, 1760 bytes\n"
           "  header: a table of 160 entries; entries 160-163 are the first track's bytes\n" +
           plainBoot() +
           "  track   0: C 0 H 0, 2 sectors, R 1-2, N 1\n"
           "  track   1: C 0 H 1, 2 sectors, R 1-2, N 1\n"
           "  absent tracks: 158\n"
           "\n"
           "disk 1: name \"FILLED\", media 0x00 (2D), not write-protected, 1232 bytes\n" +
           plainBoot() +
           "  track   0: C 0 H 0, 2 sectors, R 1-2, N 1\n"
           "  track   1: no sector: the file ends inside its first header, its offset is the "
           "disk's size: it lies at the disk's end\n"
           "  tracks 2-163: the offset of track 1 (0x4d0), listed there\n"
           "  findings by code: noSector 1, atDiskEnd 1\n"
           "  absent tracks: 0\n";
}

std::string truncatedListing(const std::string&)
{
    return "file: 9664 bytes, 1 disk\n"
           "disk 0: name \"\", media 0x00 (2D), not write-protected, 13744 bytes\n"
           "  disk: the disk runs 4080 bytes past the end of the file\n" +
           plainBoot() +
           "  track   0: C 0 H 0, 16 sectors, R 1-16, N 1\n"
           "  track   1: C 0 H 1, 16 sectors, R 1-16, N 1\n"
           "  track   2: C 1 H 0, 1 sector, R 1, N 1, header says 16, the file ends after 1\n"
           "  findings by code: truncated 1\n"
           "  absent tracks: 161\n";
}

// Each disk's 164 walks of one chain come to a few lines.
std::string chainsListing(const std::string&)
{
    std::string out = "file: 10976 bytes, 2 disks\n";
    for (int d = 0; d < 2; ++d) {
        out += std::string(d == 0 ? "" : "\n") + "disk " + std::to_string(d) +
               ": name \"\", media 0x00 (2D), not write-protected, 5488 bytes\n"
               "  boot   none: its first sector holds no data\n"
               "  track   0: C 0 H 0, 300 sectors, R 0 (300 times), N 0\n"
               "  track   0 sectors 1-300: 0 bytes, shorter than the 128 of N 0\n"
               "  track   0 sectors 2-300: same ID as sector 1; only the first can be read\n"
               "  tracks 1-163: the offset of track 0 (0x2b0), listed there\n"
               "  findings by code: shortData 300, repeatedId 299\n"
               "  absent tracks: 0\n";
    }
    return out;
}

const std::string kEmptyBootListing =
    "file: 976 bytes, 1 disk\n"
    "disk 0: name \"\", media 0x00 (2D), not write-protected, 976 bytes\n"
    "  boot   none: its first sector holds no data\n"
    "  track   0: C 0 H 0, 2 sectors, R 1-2, N 1\n"
    "  track   0 sector  1 (C 0 H 0 R 1 N 1): 0 bytes, shorter than the 256 of N 1\n"
    "  findings by code: shortData 1\n"
    "  absent tracks: 163\n";

// CRC errors on three tracks, a deleted-data mark and a repeated ID: each
// said where it is, and counted at the disk's end.
Bytes flawedImage()
{
    Disk disk;
    for (int track = 0; track < 4; ++track) {
        disk.tracks[track] = plainTrack(track);
    }
    disk.tracks[0][2].deleted = 0x10;
    disk.tracks[1][1].status = 0xB0;
    disk.tracks[2][4].status = 0xB0;
    disk.tracks[3][8].status = 0xA0;
    disk.tracks[3][11].r = 4;
    return disk.bytes();
}

std::string flawedListing(const std::string&)
{
    return "file: 18096 bytes, 1 disk\n"
           "disk 0: name \"\", media 0x00 (2D), not write-protected, 18096 bytes\n" +
           plainBoot() +
           "  track   0: C 0 H 0, 16 sectors, R 1-16, N 1\n"
           "  track   0 sector  3 (C 0 H 0 R 3 N 1): deleted-data mark\n"
           "  track   1: C 0 H 1, 16 sectors, R 1-16, N 1\n"
           "  track   1 sector  2 (C 0 H 1 R 2 N 1): status 0xb0: data CRC error\n"
           "  track   2: C 1 H 0, 16 sectors, R 1-16, N 1\n"
           "  track   2 sector  5 (C 1 H 0 R 5 N 1): status 0xb0: data CRC error\n"
           "  track   3: C 1 H 1, 16 sectors, R 1-11,4,13-16, N 1\n"
           "  track   3 sector  9 (C 1 H 1 R 9 N 1): status 0xa0: ID CRC error\n"
           "  track   3 sector 12 (C 1 H 1 R 4 N 1): same ID as sector 4; only the first can be "
           "read\n"
           "  findings by code: deletedData 1, status 3, repeatedId 1\n"
           "  absent tracks: 160\n";
}

// A table: one row to a line.
// clang-format off
const InfoCase kLayoutCases[] = {
    {"Layouts", layoutsImage, {"IMAGE"}, 0, text(kLayoutsListing), text("")},
    {"OlderHeader", olderHeaderImage, {"IMAGE"}, 0, olderHeaderListing, text("")},
    {"Truncated", truncatedImage, {"IMAGE"}, 0, truncatedListing, text("")},
    {"Chains", chainsImage, {"IMAGE"}, 0, chainsListing, text("")},
    {"EmptyBoot", emptyBootImage, {"IMAGE"}, 0, text(kEmptyBootListing), text("")},
    {"Flawed", flawedImage, {"IMAGE"}, 0, flawedListing, text("")},
    // Two alike in a row stay two; runs of the same findings from the first
    // sector on are said once.
    {"PairsAndRuns", pairsAndRunsImage, {"IMAGE"}, 0, text(kPairsAndRunsListing), text("")},
    {"TableOf163", tableOf163Image, {"IMAGE"}, 0, text(kTableOf163Listing), text("")},
    {"EdgesOfAscii", edgesOfAsciiImage, {"IMAGE"}, 0, text(kEdgesOfAsciiListing), text("")},
    {"OneEntryPastTheSize", [] { Disk d; d.tracks[0] = plainTrack(0, 1); d.trackOffsets[2] = 0x400; return d.bytes(); }, {"IMAGE"}, 0,
     [](const std::string&) {
         return "file: 960 bytes, 1 disk\n"
                "disk 0: name \"\", media 0x00 (2D), not write-protected, 960 bytes\n" + bootDump(plainTrack(0, 1).at(0).data) +
                "  track   0: C 0 H 0, 1 sector, R 1, N 1\n"
                "  track   2: table entry past the disk's size (960)\n"
                "  absent tracks: 162\n";
     }, text("")},
    {"UnterminatedName", [] { Disk d; d.name = "SIXTEEN-CHARS-XY"; return d.bytes(); }, {"IMAGE"}, 0,
     text("file: 688 bytes, 1 disk\n"
          "disk 0: name \"SIXTEEN-CHARS-XY\", media 0x00 (2D), not write-protected, 688 bytes\n"
          "  disk: the 16-byte name field has no terminator\n"
          "  boot   none: track 0 is absent\n"
          "  absent tracks: 164\n"), text("")},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Layouts, Info, testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Layouts, Json, testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace d88test
