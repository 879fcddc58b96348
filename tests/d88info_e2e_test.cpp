// d88info as a user runs it, on images made by the builder: standard
// output and error byte for byte, and the exit status.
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
#include "fault_injection.h"
#include "run_tool.h"
#include "wexelcut_version.h"

namespace d88test {
namespace {

const ToolCommand& command = toolUnderTest;

const char kUsage[] = "usage: d88info [--json] IMAGE\n";
// What --help says: the usage line, then what the program does.
const char kHelp[] =
    "usage: d88info [--json] IMAGE\n"
    "List what a D88 disk image holds: the file's size and disks, each disk's\n"
    "header and boot sector, one line per track, and the sectors worth a look.\n"
    "  --json      the same facts as one JSON document\n"
    "  -h, --help  show this help\n"
    "  --version   show the version\n"
    "Exit status: 0 listed (a file with no disk too); 1 a wrong command line,\n"
    "an image that cannot be opened or read, or a listing that cannot be written.\n"
    "See d88info(1).\n";

// A disk with something odd on most of its tracks. Track 0's boot sector
// holds the bytes 0 to 255, so its dump is known.
Disk oddDisk()
{
    Disk disk;
    disk.name = "ODD\x81\"";
    disk.media = 0x10;
    disk.tracks[0] = plainTrack(0, 4);
    for (int i = 0; i < 256; ++i) {
        disk.tracks[0][0].data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    Track odd = plainTrack(2, 5);
    odd[1].c = 7;             // belongs to track 14
    odd[2].data.resize(128);  // short
    odd[3].r = 3;             // repeats sector 3
    odd[4].data.resize(300);  // long
    disk.tracks[2] = odd;
    disk.tracks[3] = plainTrack(3);
    Track mixed = plainTrack(4, 2);
    mixed[1].n = 2;
    mixed[1].data.resize(512);
    disk.tracks[4] = mixed;
    return disk;
}

const std::string kOddListing =
    "disk 0: name \"ODD\\x81\\x22\", media 0x10 (2DD), not write-protected, 8204 bytes\n"
    "  boot   00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f  ................\n"
    "         10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f  ................\n"
    "  track   0: C 0 H 0, 4 sectors, R 1-4, N 1\n"
    "  track   2: C 1 H 0, 5 sectors, R 1-3,3,5, N 1\n"
    "  track   2 sector  2 (C 7 H 0 R 2 N 1): C and H belong to track 14\n"
    "  track   2 sector  3 (C 1 H 0 R 3 N 1): 128 bytes, shorter than the 256 of N 1\n"
    "  track   2 sector  4 (C 1 H 0 R 3 N 1): same ID as sector 3; only the first can be read\n"
    "  track   2 sector  5 (C 1 H 0 R 5 N 1): 300 bytes, longer than the 256 of N 1\n"
    "  track   3: C 1 H 1, 16 sectors, R 1-16, N 1\n"
    "  track   4: C 2 H 0, 2 sectors, R 1-2, N 1,2\n"
    "  findings by code: offTrack 1, shortData 1, repeatedId 1, longData 1\n"
    "  absent tracks: 160\n";

// The dump of the first 32 bytes of a boot sector, 16 to a line: its own
// code, so that a wrong dump shows.
std::string bootDump(const Bytes& boot)
{
    std::string out;
    char line[16];
    const std::size_t size = std::min<std::size_t>(boot.size(), 32);
    for (std::size_t at = 0; at < size; at += 16) {
        std::string ascii;
        out += at == 0 ? "  boot  " : "        ";
        for (std::size_t i = at; i < at + 16; ++i) {
            if (i < size) {
                std::snprintf(line, sizeof line, " %02x", boot[i]);
                out += line;
                ascii += boot[i] >= 0x20 && boot[i] < 0x7F ? static_cast<char>(boot[i]) : '.';
            } else {
                out += "   ";
            }
        }
        out += "  " + ascii + "\n";
    }
    return out;
}

// The listing of the whole Wexel X1 disk.
std::string wexelListing(int index)
{
    std::string out = "disk " + std::to_string(index) +
                      ": name \"WEXEL\", media 0x00 (2D), not write-protected, 348848 bytes\n" +
                      bootDump(wexelDisk().tracks.at(0).at(0).data);
    char line[128];
    for (int track = 0; track < 80; ++track) {
        std::snprintf(line, sizeof line, "  track %3d: C %d H %d, 16 sectors, R 1-16, N 1\n", track,
                      track >> 1, track & 1);
        out += line;
    }
    return out + "  absent tracks: 84\n";
}

struct InfoCase {
    const char* name;
    std::function<Bytes()> image;   // written as the image; null: no file
    std::vector<std::string> args;  // "IMAGE" stands for the image's path
    int status;
    std::function<std::string(const std::string& image)> out;
    std::function<std::string(const std::string& image)> err;
};

void PrintTo(const InfoCase& c, std::ostream* os)
{
    *os << c.name;
}

std::function<std::string(const std::string&)> text(const std::string& t)
{
    return [t](const std::string&) { return t; };
}

class Info : public testing::TestWithParam<InfoCase> {};

TEST_P(Info, DescribesTheImage)
{
    const InfoCase& p = GetParam();
    TempDir dir;
    const std::string image = dir.file("image.d88");
    if (p.image) {
        writeFile(image, p.image());
    }
    std::vector<std::string> args = p.args;
    std::replace(args.begin(), args.end(), std::string("IMAGE"), image);

    const ToolRun run = runTool(command, args, dir.path());
    EXPECT_EQ(run.status, p.status);
    EXPECT_EQ(run.out, command.text(p.out(image)));
    EXPECT_EQ(run.err, command.text(p.err(image)));
}

// A table: one row to a line.
// clang-format off
const InfoCase kInfoCases[] = {
    {"WholeImage", [] { return wexelDisk().bytes(); }, {"IMAGE"}, 0,
     [](const std::string&) { return "file: 348848 bytes, 1 disk\n" + wexelListing(0); }, text("")},
    {"OddDisk", [] { return oddDisk().bytes(); }, {"IMAGE"}, 0, text("file: 8204 bytes, 1 disk\n" + kOddListing), text("")},
    {"TwoDisks", [] { return concat({wexelDisk().bytes(), oddDisk().bytes()}); }, {"IMAGE"}, 0,
     [](const std::string&) {
         std::string odd = kOddListing;
         odd.replace(0, 6, "disk 1");
         return "file: 357052 bytes, 2 disks\n" + wexelListing(0) + "\n" + odd;
     },
     text("")},
    {"NoTrackZero",
     [] {
         Disk d = oddDisk();
         d.tracks.erase(0);
         return d.bytes();
     },
     {"IMAGE"}, 0,
     [](const std::string&) {
         std::string out = kOddListing;
         const std::size_t boot = out.find("  boot");
         const std::size_t track2 = out.find("  track   2:");
         out.replace(out.find("8204 bytes"), 10, "7116 bytes");  // less track 0's 4 records
         out.replace(boot, track2 - boot, "  boot   none: track 0 is absent\n");
         out.replace(out.find("absent tracks: 160"), 18, "absent tracks: 161");
         return "file: 7116 bytes, 1 disk\n" + out;
     },
     text("")},
    {"EmptyFile", [] { return Bytes(); }, {"IMAGE"}, 0, text("file: 0 bytes, no disk found\n"), text("")},
    {"ShorterThanAHeader", [] { return Bytes(100, 0x20); }, {"IMAGE"}, 0, text("file: 100 bytes, no disk found\n"), text("")},
    {"NoArgument", nullptr, {}, 1, text(""), text(kUsage)},
    {"TwoArguments", [] { return Bytes(); }, {"IMAGE", "IMAGE"}, 1, text(""), text(kUsage)},
    {"ShortHelp", nullptr, {"-h"}, 0, text(kHelp), text("")},
    {"LongHelp", nullptr, {"--help"}, 0, text(kHelp), text("")},
    {"Version", nullptr, {"--version"}, 0, text(std::string("d88info ") + kVersion + "\n"), text("")},
    {"MissingFile", nullptr, {"IMAGE"}, 1, text(""),
     [](const std::string& image) { return "d88info: " + image + ": No such file or directory\n"; }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(D88info, Info, testing::ValuesIn(kInfoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The layouts of images people have ------------------------------------------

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

// The boot sector's record holds no data at all.
Bytes emptyBootImage()
{
    Disk disk;
    disk.tracks[0] = plainTrack(0, 2);
    disk.tracks[0][0].data.clear();
    return disk.bytes();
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

// ---- --json --------------------------------------------------------------------

class Json : public testing::TestWithParam<InfoCase> {};

// tests/check_json.py, which validates a document against
// doc/d88info.schema.json, with the arguments given after the schema.
ToolRun checkJson(std::vector<std::string> args, const TempDir& dir)
{
    ToolCommand python;
    python.tool = CHECK_JSON_PYTHON;
    args.insert(args.begin(), {CHECK_JSON_SCRIPT, JSON_SCHEMA});
    return runTool(python, args, dir.path());
}

// The JSON document of each image parses (with Python's json module) and
// holds the same facts as the text listing, which it is checked against.
TEST_P(Json, ParsesAndMatchesTheText)
{
    const InfoCase& p = GetParam();
    if (!p.image || p.status != 0 || p.args != std::vector<std::string>{"IMAGE"}) {
        GTEST_SKIP() << "not a listing";
    }
    TempDir dir;
    const std::string image = dir.file("image.d88");
    writeFile(image, p.image());
    const ToolRun listing = runTool(command, {image}, dir.path());
    const ToolRun document = runTool(command, {"--json", image}, dir.path());
    ASSERT_EQ(document.status, 0);
    EXPECT_EQ(document.err, "");
    writeFile(dir.file("listing.txt"), Bytes(listing.out.begin(), listing.out.end()));
    writeFile(dir.file("document.json"), Bytes(document.out.begin(), document.out.end()));

    const ToolRun check = checkJson({dir.file("document.json"), dir.file("listing.txt")}, dir);
    EXPECT_EQ(check.status, 0) << check.err;
}

INSTANTIATE_TEST_SUITE_P(D88info, Json, testing::ValuesIn(kInfoCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Layouts, Json, testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Track 0 of three records; track 1 starts at its second, and is listed
// there.
Bytes joinsImage()
{
    Disk disk;
    disk.tracks[0] = plainTrack(0, 3);
    disk.trackOffsets[1] = 0x2B0 + 16 + 256;
    return disk.bytes();
}

// Names are JSON strings whose every byte outside printable ASCII is
// \u00NN: users' tools read them back byte for byte.
TEST(Json, NameBytesAreEscaped)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), layoutsImage());
    const ToolRun run = runTool(command, {"--json", dir.file("image.d88")}, dir.path());
    EXPECT_NE(run.out.find("\"name\":\"A B\\u001f\\u007f\""), std::string::npos);
}

// Golden documents of a few small images, every key and value pinned: what
// users' scripts read.
struct GoldenCase {
    const char* name;
    std::function<Bytes()> image;
};

void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.name;
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, DocumentIsAsPinned)
{
    TempDir dir;
    const std::string image = dir.file("image.d88");
    writeFile(image, GetParam().image());
    const ToolRun document = runTool(command, {"--json", image}, dir.path());
    ASSERT_EQ(document.status, 0);
    writeFile(dir.file("document.json"), Bytes(document.out.begin(), document.out.end()));
    const std::string golden = std::string(GOLDEN_DIR) + "/" + GetParam().name + ".json";
    const ToolRun check = checkJson({dir.file("document.json"), "--golden", golden}, dir);
    EXPECT_EQ(check.status, 0) << check.err;
}

// A table: one row to a line.
// clang-format off
const GoldenCase kGoldenCases[] = {
    {"empty-boot", emptyBootImage},
    {"older-header", olderHeaderImage},
    {"layouts", layoutsImage},
    {"joins", joinsImage},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(D88info, Golden, testing::ValuesIn(kGoldenCases), [](const auto& info) {
    std::string name = info.param.name;
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    return name;
});

// ---- The file's facts -------------------------------------------------------------

// The file's line and the document's top level: how many disks, and, for a
// file that holds more after its 64th, how many bytes follow them, not
// listed. The 64th disk does not say it again.
struct FileCase {
    const char* name;
    int disks;          // of 960 bytes each
    std::size_t extra;  // bytes after them
    const char* line;
    const char* top;  // the document's fields after "file"
};

void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileFacts : public testing::TestWithParam<FileCase> {};

TEST_P(FileFacts, SaidAtTheFilesLevel)
{
    const FileCase& p = GetParam();
    Disk disk;
    disk.tracks[0] = plainTrack(0, 1);
    Bytes bytes = concat(std::vector<Bytes>(static_cast<std::size_t>(p.disks), disk.bytes()));
    bytes.resize(bytes.size() + p.extra);
    TempDir dir;
    const std::string image = dir.file("image.d88");
    writeFile(image, bytes);

    const ToolRun listing = runTool(command, {image}, dir.path());
    ASSERT_EQ(listing.status, 0);
    EXPECT_EQ(listing.out.substr(0, listing.out.find('\n') + 1), command.text(p.line));
    int disks = 0;
    for (std::size_t at = 0; at < listing.out.size(); at = listing.out.find('\n', at) + 1) {
        disks += listing.out.compare(at, 5, "disk ") == 0 ? 1 : 0;
        EXPECT_NE(listing.out.compare(at, 8, "  disk: "), 0) << listing.out.substr(at, 80);
    }
    EXPECT_EQ(disks, std::min(p.disks, 64));

    const ToolRun document = runTool(command, {"--json", image}, dir.path());
    ASSERT_EQ(document.status, 0);
    // Right after the path, whatever its form.
    EXPECT_EQ(document.out.rfind("{\"format\":2,\"file\":\"", 0), 0u);
    EXPECT_NE(document.out.find(p.top), std::string::npos) << document.out.substr(0, 200);
    EXPECT_EQ(document.out.find(p.top), document.out.find(",\"size\":"));
    writeFile(dir.file("listing.txt"), Bytes(listing.out.begin(), listing.out.end()));
    writeFile(dir.file("document.json"), Bytes(document.out.begin(), document.out.end()));
    const ToolRun check = checkJson({dir.file("document.json"), dir.file("listing.txt")}, dir);
    EXPECT_EQ(check.status, 0) << check.err;
}

// A table: one row to a line.
// clang-format off
const FileCase kFileCases[] = {
    {"TwoHundredDisks", 200, 0, "file: 192000 bytes, 64 disks listed; the file holds 130560 more bytes after them\n",
     ",\"size\":192000,\"diskCount\":64,\"bytesNotListed\":130560,\"repeatFrom\":null,\"disks\":[{\"index\":0,"},
    {"OneByteAfter64", 64, 1, "file: 61441 bytes, 64 disks listed; the file holds 1 more byte after them\n",
     ",\"size\":61441,\"diskCount\":64,\"bytesNotListed\":1,\"repeatFrom\":null,\"disks\":[{\"index\":0,"},
    {"Exactly64", 64, 0, "file: 61440 bytes, 64 disks\n", ",\"size\":61440,\"diskCount\":64,\"bytesNotListed\":0,\"repeatFrom\":null,\"disks\":[{"},
    {"ThreeDisks", 3, 0, "file: 2880 bytes, 3 disks\n", ",\"size\":2880,\"diskCount\":3,\"bytesNotListed\":0,\"repeatFrom\":null,\"disks\":[{"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(D88info, FileFacts, testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A size of 0 leads the scan back to the same header, which fills every
// slot left: the disk is listed once, and the rest said in a line, so that
// 688 bytes do not list as 64 disks.
TEST(FileFacts, ASizeOf0IsSaidOnce)
{
    Bytes looping(0x2B0, 0);  // every entry 0, and a size of 0
    Disk first;
    first.tracks[0] = plainTrack(0, 1);
    const struct {
        Bytes bytes;
        const char* line;
        int listed;
    } cases[] = {
        {looping,
         "file: 688 bytes, 64 disks; disks 1-63 the header of disk 0 again, as its size of 0 "
         "leads back to it\n",
         1},
        {concat({first.bytes(), looping}),
         "file: 1648 bytes, 64 disks; disks 2-63 the header of disk 1 again, as its size of 0 "
         "leads back to it\n",
         2},
        // Only the last slot repeats.
        {concat({concat(std::vector<Bytes>(62, first.bytes())), looping}),
         "file: 60208 bytes, 64 disks; disk 63 the header of disk 62 again, as its size of 0 "
         "leads back to it\n",
         63},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir.file("image.d88"), c.bytes);
        const ToolRun listing = runTool(command, {dir.file("image.d88")}, dir.path());
        ASSERT_EQ(listing.status, 0);
        EXPECT_EQ(listing.out.substr(0, listing.out.find('\n') + 1), command.text(c.line));
        EXPECT_EQ(listing.out.find("disk " + std::to_string(c.listed) + ":"), std::string::npos);
        const ToolRun document = runTool(command, {"--json", dir.file("image.d88")}, dir.path());
        ASSERT_EQ(document.status, 0);
        EXPECT_NE(document.out.find(",\"diskCount\":64,\"bytesNotListed\":0,\"repeatFrom\":" +
                                    std::to_string(c.listed) + ","),
                  std::string::npos);
        EXPECT_LT(document.out.size(), 24 * c.bytes.size());
        writeFile(dir.file("listing.txt"), Bytes(listing.out.begin(), listing.out.end()));
        writeFile(dir.file("document.json"), Bytes(document.out.begin(), document.out.end()));
        const ToolRun check = checkJson({dir.file("document.json"), dir.file("listing.txt")}, dir);
        EXPECT_EQ(check.status, 0) << check.err;
    }
}

// The media byte's names, and the write-protect byte as it is when it is
// neither of the two values the format gives it.
struct MediaCase {
    int media;
    int protect;
    const char* line;
};

class Media : public testing::TestWithParam<MediaCase> {};

TEST_P(Media, NamesTheMedia)
{
    Disk disk;
    disk.media = static_cast<std::uint8_t>(GetParam().media);
    disk.writeProtect = static_cast<std::uint8_t>(GetParam().protect);
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    const ToolRun run = runTool(command, {dir.file("image.d88")}, dir.path());
    EXPECT_EQ(run.out.substr(0, run.out.find('\n', run.out.find('\n') + 1) + 1),
              command.text(std::string("file: 688 bytes, 1 disk\n") + GetParam().line));
}

// A table: one row to a line.
// clang-format off
const MediaCase kMediaCases[] = {
    {0x00, 0x00, "disk 0: name \"\", media 0x00 (2D), not write-protected, 688 bytes\n"},
    {0x10, 0x10, "disk 0: name \"\", media 0x10 (2DD), write-protected, 688 bytes\n"},
    {0x20, 0x00, "disk 0: name \"\", media 0x20 (2HD), not write-protected, 688 bytes\n"},
    {0x30, 0x00, "disk 0: name \"\", media 0x30 (1D), not write-protected, 688 bytes\n"},
    {0x40, 0x01, "disk 0: name \"\", media 0x40 (1DD), write-protect byte 0x01, 688 bytes\n"},
    {0x50, 0x00, "disk 0: name \"\", media 0x50 (unknown), not write-protected, 688 bytes\n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(D88info, Media, testing::ValuesIn(kMediaCases));

// A crafted image of 1 MiB: its 164 table entries lead to successive
// records of one chain of 65,535 records with no data, whose R and status
// alternate, so that no two neighbours are alike. Each record is listed
// under track 0; each other track lists its first and names the rest.
Bytes chainOfAlternatingRecords()
{
    Disk disk;
    Track chain(65535);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        chain[i].r = static_cast<std::uint8_t>(1 + i % 2);
        chain[i].n = 0;
        chain[i].status = static_cast<std::uint8_t>(i % 2 == 0 ? 0 : 0xB0);
    }
    disk.tracks[0] = chain;
    for (int track = 1; track < 164; ++track) {
        disk.trackOffsets[track] = 0x2B0 + 16 * static_cast<std::uint32_t>(track);
    }
    return disk.bytes();
}

// The same chain, its 164 entries a byte apart: each walk's headers lie
// across those of the walks before it.
Bytes chainWalkedAByteApart()
{
    Bytes bytes = chainOfAlternatingRecords();
    for (std::size_t track = 1; track < 164; ++track) {
        const std::uint32_t offset = 0x2B0 + static_cast<std::uint32_t>(track);
        for (std::size_t i = 0; i < 4; ++i) {
            bytes[0x20 + 4 * track + i] = static_cast<std::uint8_t>(offset >> (8 * i));
        }
    }
    return bytes;
}

// One track of 65,493 records of 16 bytes, each with six or seven findings
// that alternate from record to record (R, the read status, the marks),
// and a sector count of its own, so that no two records are alike.
Bytes recordsFullOfFindings()
{
    Disk disk;
    Track track(65493);
    for (std::size_t i = 0; i < track.size(); ++i) {
        Sector& s = track[i];
        s.c = static_cast<std::uint8_t>(5 + i % 2);
        s.r = static_cast<std::uint8_t>(1 + i % 2);
        s.n = 0;
        s.count = static_cast<int>(i + 2);  // never its own place: the file ends the walk
        s.status = static_cast<std::uint8_t>(i % 2 == 0 ? 0xB0 : 0xA0);
        s.deleted = static_cast<std::uint8_t>(i % 2 == 0 ? 0x10 : 0x01);
        s.density = static_cast<std::uint8_t>(i % 2 == 0 ? 0x40 : 0x01);
    }
    disk.tracks[0] = track;
    return disk.bytes();
}

// Two or three lines of some 60 bytes for each 16-byte record, and a few
// lines for each other track: 13 bytes of text for a byte of the image;
// some 420 bytes of JSON for each record, its fields with the facts they
// give: 27 for a byte.
TEST(Output, InProportionToTheImage)
{
    for (const auto& image :
         {chainOfAlternatingRecords, chainWalkedAByteApart, recordsFullOfFindings}) {
        TempDir dir;
        const Bytes bytes = image();
        writeFile(dir.file("image.d88"), bytes);
        const ToolRun listing = runTool(command, {dir.file("image.d88")}, dir.path());
        ASSERT_EQ(listing.status, 0);
        EXPECT_LT(listing.out.size(), 16 * bytes.size());
        const ToolRun json = runTool(command, {"--json", dir.file("image.d88")}, dir.path());
        ASSERT_EQ(json.status, 0);
        EXPECT_LT(json.out.size(), 32 * bytes.size());
        std::printf("image of %zu bytes: text %zu, JSON %zu\n", bytes.size(), listing.out.size(),
                    json.out.size());
    }
    TempDir dir;
    writeFile(dir.file("image.d88"), chainOfAlternatingRecords());
    const ToolRun listing = runTool(command, {dir.file("image.d88")}, dir.path());
    EXPECT_NE(listing.out.find(command.text("  track   1: C 0 H 0, 1 sector, R 2, N 0, then it "
                                            "runs into the records of track 0, listed there\n")),
              std::string::npos);
    EXPECT_NE(listing.out.find(command.text("  track 163: C 0 H 0, 1 sector, R 2, N 0, then it "
                                            "runs into the records of track 0, listed there\n")),
              std::string::npos);
}

TEST(Output, FullDeviceFails)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), wexelDisk().bytes());
    for (const char* mode : {"", "--json"}) {
        RunOptions full;
        full.outPath = "/dev/full";
        std::vector<std::string> args = {dir.file("image.d88")};
        if (*mode != '\0') {
            args.insert(args.begin(), mode);
        }
        const ToolRun run = runTool(command, args, dir.path(), full);
        EXPECT_EQ(run.status, 1) << mode;
        EXPECT_EQ(run.err, command.text("d88info: standard output: No space left on device\n"))
            << mode;
    }
}

// What cannot serve as an image is said with the system's reason, whose
// words differ from one C library to the next.
void expectRefused(const std::string& path, const std::string& cwd)
{
    const ToolRun run = runTool(command, {path}, cwd);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string start = "d88info: " + path + ": ";
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
    EXPECT_GT(run.err.size(), command.text(start + "\n").size()) << run.err;
}

TEST(Open, DirectoryIsRefused)
{
    TempDir dir;
    expectRefused(dir.path(), dir.path());
}

TEST(Open, FifoIsRefused)
{
    TempDir dir;
    const HeldFifo fifo(dir.file("image.d88"));
    ASSERT_TRUE(fifo.ready);
    expectRefused(dir.file("image.d88"), dir.path());
}

// Names outside any ANSI code page, and names that a code page's best fit
// would turn into another file's (Łodz into Lodz, straße into strase): each
// opens its own file, never the decoy beside it. A Windows program is
// handed the names as Unicode, through the launcher; under Wine the UTF-8
// locale gives it the ANSI code page 1252.
TEST(Open, NamesOutsideTheCodePage)
{
    TempDir dir;
    const Bytes wexel = wexelDisk().bytes();
    writeFile(dir.file("Lodz.d88"), oddDisk().bytes());
    writeFile(dir.file("strase.d88"), oddDisk().bytes());
    RunOptions utf8;
    utf8.locale = "C.UTF-8";
    for (const char* name :
         {u8"ディスク.d88", u8"😀.d88", u8"Ελ.d88", u8"Łodz.d88", u8"straße.d88"}) {
        writeFile(dir.file(name), wexel);
        const ToolRun run = runToolUnicode(command, {name}, dir.path(), utf8);
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n', run.out.find('\n') + 1) + 1),
                  command.text("file: 348848 bytes, 1 disk\n"
                               "disk 0: name \"WEXEL\", media 0x00 (2D), not write-protected, "
                               "348848 bytes\n"))
            << name;
    }
}

// A FIFO with no writer, and devices that never end: refused at once, as
// an image that cannot be opened.
TEST(Open, FifoWithoutWriterAndDevicesAreRefused)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the host's devices and FIFOs are not the launcher's files";
    }
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo.d88").c_str(), 0600), 0);
    for (const std::string& path : {dir.file("fifo.d88"), std::string("/dev/zero"),
                                    std::string("/dev/urandom"), std::string("/dev/null")}) {
        const ToolRun run = runTool(command, {path}, dir.path());
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_EQ(run.out, "") << path;
        EXPECT_EQ(run.err, command.text("d88info: " + path + ": Illegal seek\n")) << path;
    }
}

// Control characters in a path reach the terminal escaped.
TEST(Open, ControlCharactersInAPathAreEscaped)
{
    TempDir dir;
    const ToolRun run = runTool(command, {"\x1b[31mred\x7f.d88"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("d88info: \\x1b[31mred\\x7f.d88: ", 0), 0u) << run.err;
}

TEST(Output, HelpAndVersionThatCannotBeWrittenFail)
{
    for (const char* option : {"--help", "--version"}) {
        RunOptions full;
        full.outPath = "/dev/full";
        TempDir dir;
        const ToolRun run = runTool(command, {option}, dir.path(), full);
        EXPECT_EQ(run.status, 1) << option;
        EXPECT_EQ(run.err, command.text("d88info: standard output: No space left on device\n"))
            << option;
    }
}

TEST(Open, ReadErrorIsSaid)
{
    const std::string path = readErrorPath(command);
    if (path.empty()) {
        GTEST_SKIP() << "no path whose read fails here";
    }
    TempDir dir;
    const ToolRun run = runTool(command, {path}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "d88info: " + path + ": Input/output error\n");
    // The document closes where it stood, with the reason.
    const ToolRun json = runTool(command, {"--json", path}, dir.path());
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out, "{\"format\":2,\"file\":\"" + path +
                            "\",\"size\":0,\"diskCount\":0,\"bytesNotListed\":0,\"repeatFrom\":"
                            "null,\"disks\":[],\"readError\":\"Input/output error\"}\n");
}

// Each call through which d88info reaches its image and its output fails in
// turn, once and from then on. The listing is then the whole listing, or a
// part of it followed by the true reason: never a track or a disk said as
// damaged because a read failed. A failure while the system loads the
// program is the loader's to say.
TEST(Faults, EachFailingCallIsSaidTruly)
{
    if (!faultsCanBeInjected(command)) {
        GTEST_SKIP() << "strace cannot run the program here";
    }
    TempDir images;
    const std::string image = writeFaultImage(images);
    TempDir dir;
    const ToolRun reference = runTool(command, {image}, dir.path());
    ASSERT_EQ(reference.status, 0) << reference.err;

    const std::map<std::string, int> counts = countCalls(command, {image}, dir.path(), kIoCalls);
    const std::vector<std::string> said = {
        "d88info: " + image + ": Input/output error\n",
        "d88info: standard output: Input/output error\n",
    };
    for (const Fault& fault : everyFault(counts)) {
        const ToolRun run = runWithFault(command, {image}, dir.path(), fault);
        if (run.status == 127) {
            EXPECT_NE(run.err.find("error while loading shared libraries"), std::string::npos)
                << fault.describe() << ": " << run.err;
            continue;
        }
        EXPECT_EQ(reference.out.rfind(run.out, 0), 0u) << fault.describe() << ": not a part of it";
        if (run.status == 0) {
            EXPECT_EQ(run.out, reference.out) << fault.describe();
            EXPECT_EQ(run.err, "") << fault.describe();
        } else {
            EXPECT_EQ(run.status, 1) << fault.describe() << ": signal " << run.signal;
            // With every write failing, not even the reason can be written.
            const bool mute = fault.call == "write" && fault.onward && run.err.empty();
            EXPECT_TRUE(mute || std::find(said.begin(), said.end(), run.err) != said.end())
                << fault.describe() << ": " << run.err;
        }
    }
}

}  // namespace
}  // namespace d88test
