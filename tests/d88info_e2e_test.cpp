// d88info as a user runs it, on images made by the builder: standard
// output and error byte for byte, and the exit status. Here the command
// line and the text listing of plain and odd disks.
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
    // The demonstration's IPL record: its flag, name and extension, then
    // the random bytes of the sector read as its fields.
    return out + "  absent tracks: 84\n" +
           "  boot record: \"Wexel X1 disk\" Sys, flag 0xdd, 37563 bytes, load 0x0c0c, exec "
           "0xdc8b, start sector 41717\n";
}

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

INSTANTIATE_TEST_SUITE_P(D88info, Json, testing::ValuesIn(kInfoCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace d88test
