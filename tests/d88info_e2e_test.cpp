// d88info as a user runs it, on images made by the builder: standard
// output and error byte for byte, and the exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "run_tool.h"

namespace d88test {
namespace {

const ToolCommand& command = toolUnderTest;

const char kUsage[] = "usage: d88info IMAGE\n";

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
    "disk 0: name \"ODD\\x81\\x22\", media 0x10 (2DD)\n"
    "  boot   00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f  ................\n"
    "         10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f  ................\n"
    "  track   0: C 0 H 0, 4 sectors, R 1-4, N 1\n"
    "  track   2: C 1 H 0, 5 sectors, R 1-3,3,5, N 1\n"
    "  track   2 sector  2 (C 7 H 0 R 2 N 1): C and H belong to track 14\n"
    "  track   2 sector  3 (C 1 H 0 R 3 N 1): 128 bytes, shorter than the 256 of N 1\n"
    "  track   2 sector  4 (C 1 H 0 R 3 N 1): repeated ID, only the first can be read\n"
    "  track   2 sector  5 (C 1 H 0 R 5 N 1): 300 bytes, longer than the 256 of N 1\n"
    "  track   3: C 1 H 1, 16 sectors, R 1-16, N 1\n"
    "  track   4: C 2 H 0, 2 sectors, R 1-2, N 1,2\n"
    "  absent tracks: 160\n";

// The listing of the whole Wexel X1 disk.
std::string wexelListing(int index)
{
    const Bytes boot = wexelDisk().tracks.at(0).at(0).data;
    std::string out = "disk " + std::to_string(index) + ": name \"WEXEL\", media 0x00 (2D)\n";
    char line[128];
    for (int at = 0; at < 32; at += 16) {
        std::string ascii;
        std::snprintf(line, sizeof line, "  %-6s", at == 0 ? "boot" : "");
        out += line;
        for (int i = at; i < at + 16; ++i) {
            const std::uint8_t b = boot[static_cast<std::size_t>(i)];
            std::snprintf(line, sizeof line, " %02x", b);
            out += line;
            ascii += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
        }
        out += "  " + ascii + "\n";
    }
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
     [](const std::string&) { return wexelListing(0); }, text("")},
    {"OddDisk", [] { return oddDisk().bytes(); }, {"IMAGE"}, 0, text(kOddListing), text("")},
    {"TwoDisks", [] { return concat({wexelDisk().bytes(), oddDisk().bytes()}); }, {"IMAGE"}, 0,
     [](const std::string&) {
         std::string odd = kOddListing;
         odd.replace(0, 6, "disk 1");
         return wexelListing(0) + "\n" + odd;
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
         out.replace(boot, track2 - boot, "  boot   none: track 0 is absent\n");
         out.replace(out.find("absent tracks: 160"), 18, "absent tracks: 161");
         return out;
     },
     text("")},
    {"EmptyFile", [] { return Bytes(); }, {"IMAGE"}, 0, text("no disk found\n"), text("")},
    {"ShorterThanAHeader", [] { return Bytes(100, 0x20); }, {"IMAGE"}, 0, text("no disk found\n"), text("")},
    {"NoArgument", nullptr, {}, 1, text(""), text(kUsage)},
    {"TwoArguments", [] { return Bytes(); }, {"IMAGE", "IMAGE"}, 1, text(""), text(kUsage)},
    {"ShortHelp", nullptr, {"-h"}, 0, text(kUsage), text("")},
    {"LongHelp", nullptr, {"--help"}, 0, text(kUsage), text("")},
    {"Version", nullptr, {"--version"}, 0, text("d88info " WEXELCUT_VERSION "\n"), text("")},
    {"MissingFile", nullptr, {"IMAGE"}, 1, text(""),
     [](const std::string& image) { return "d88info: " + image + ": No such file or directory\n"; }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(D88info, Info, testing::ValuesIn(kInfoCases),
                         [](const auto& info) { return std::string(info.param.name); });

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

// Held open for writing, so that the program's open does not wait.
TEST(Open, FifoIsRefused)
{
    TempDir dir;
    const std::string fifo = dir.file("image.d88");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int held = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    expectRefused(fifo, dir.path());
    close(held);
}

// On Linux a read of /proc/self/mem at offset 0 fails with EIO.
TEST(Open, ReadErrorIsSaid)
{
#ifndef __linux__
    GTEST_SKIP() << "needs Linux's /proc/self/mem";
#endif
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the launcher's own memory";
    }
    TempDir dir;
    const ToolRun run = runTool(command, {"/proc/self/mem"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "d88info: /proc/self/mem: Input/output error\n");
}

}  // namespace
}  // namespace d88test
