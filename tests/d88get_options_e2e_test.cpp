// d88get's options and words where a user meets their edges: the disk
// numbers -d takes, the dates that become a file's time and those that
// cannot, the listing's names in the terminal's encoding, and its lines
// before the messages that follow them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "d88get_e2e.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;
const ToolCommand& command = toolUnderTest;

// ---- -d -----------------------------------------------------------------------------

// An image of 20 disks, each with one file named after its number: -d
// takes any of them in decimal, two digits too; 64 and more is no disk an
// image can hold, said as a wrong command line.
TEST(DiskNumber, EachDiskOfTwentyInDecimal)
{
    TempDir dir;
    Bytes image;
    for (int i = 0; i < 20; ++i) {
        FatDisk disk;
        FatEntry e;
        e.stored = fatName("DISK" + std::to_string(i), "TXT");
        e.data = randomBytes(10, static_cast<std::uint32_t>(i + 1));
        disk.entries.push_back(e);
        const Bytes bytes = disk.disk().bytes();
        image.insert(image.end(), bytes.begin(), bytes.end());
    }
    writeFile(dir.file("twenty.d88"), image);
    for (const int i : {0, 9, 10, 19}) {
        const std::string out = "out" + std::to_string(i);
        fs::create_directory(dir.file(out));
        const ToolRun run =
            runTool(command, {"-d", std::to_string(i), "-C", out, "twenty.d88"}, dir.path());
        EXPECT_EQ(run.status, 0) << i << run.err;
        EXPECT_EQ(
            treeOf(dir.file(out)),
            (std::map<std::string, Bytes>{{"DISK" + std::to_string(i) + ".TXT",
                                           randomBytes(10, static_cast<std::uint32_t>(i + 1))}}))
            << i;
    }
    const ToolRun absent = runTool(command, {"-d", "20", "-l", "twenty.d88"}, dir.path());
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.err, command.text("d88get: twenty.d88: no disk 20: the image holds 20\n"));
    for (const char* wrong : {"64", "100"}) {
        const ToolRun run = runTool(command, {"-d", wrong, "-l", "twenty.d88"}, dir.path());
        EXPECT_EQ(run.status, 1) << wrong;
        EXPECT_EQ(run.err.rfind("usage: d88get ", 0), 0u) << wrong << ": " << run.err;
    }
}

// ---- Dates --------------------------------------------------------------------------

struct DateCase {
    const char* name;
    int hour;
    int minute;
    int twoSeconds;
    bool set;  // the file's time is the date's; else the run's own
};

void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << c.name;
}

class Dates : public testing::TestWithParam<DateCase> {};

// A time of day a clock has becomes the file's time; one it has not
// (FAT's fields hold minutes to 63, hours to 31) leaves the file the time
// it was written at, never a date moved on to another.
TEST_P(Dates, AreSetWhereTheyAreTimes)
{
    TempDir dir;
    FatDisk disk;
    FatEntry e;
    e.stored = fatName("WHEN", "TXT");
    e.data = randomBytes(10, 4);
    const DateCase& c = GetParam();
    e.time = static_cast<std::uint16_t>(c.hour << 11 | c.minute << 5 | c.twoSeconds);
    disk.entries.push_back(e);
    fs::create_directory(dir.file("out"));
    RunOptions options;
    options.environment = {{"TZ", "UTC"}};
    const std::time_t before = std::time(nullptr);
    const ToolRun run = runTool(command, {"-C", "out", writeImage(dir, disk)}, dir.path(), options);
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat info {};
    ASSERT_EQ(stat(dir.file("out/WHEN.TXT").c_str(), &info), 0);
    if (c.set) {
        std::tm when{};
        when.tm_year = 2001 - 1900;
        when.tm_mon = 1;
        when.tm_mday = 3;
        when.tm_hour = c.hour;
        when.tm_min = c.minute;
        when.tm_sec = c.twoSeconds * 2;
        EXPECT_EQ(info.st_mtime, timegm(&when));
    } else {
        EXPECT_GE(info.st_mtime, before - 5);
    }
}

// clang-format off
const DateCase kDates[] = {
    {"Midnight", 0, 0, 0, true},
    {"OnTheMinute", 4, 5, 0, true},
    {"LastSecond", 23, 59, 29, true},
    {"MinuteSixty", 4, 60, 0, false},
    {"MidnightMinuteSixtyThree", 0, 63, 0, false},
    {"SecondSixty", 4, 5, 30, false},
    {"MidnightSecondSixtyTwo", 0, 0, 31, false},
    {"HourTwentyFour", 24, 0, 0, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(D88get, Dates, testing::ValuesIn(kDates),
                         [](const testing::TestParamInfo<DateCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Words --------------------------------------------------------------------------

// A name outside ASCII is listed as UTF-8 under a UTF-8 locale, and with
// its bytes escaped under the C locale.
TEST(Words, NamesInTheTerminalsEncoding)
{
    if (command.crlf) {
        GTEST_SKIP() << "a Windows program's pipe is not a terminal of a locale";
    }
    TempDir dir;
    FatDisk disk;
    FatEntry e;
    e.stored = std::string("\xb1\xb2\xb3     TXT", 11);
    e.data = randomBytes(5, 5);
    disk.entries.push_back(e);
    const std::string image = writeImage(dir, disk);
    RunOptions utf8;
    utf8.locale = "C.UTF-8";
    const ToolRun shown = runTool(command, {"-l", image}, dir.path(), utf8);
    EXPECT_NE(shown.out.find("  \xef\xbd\xb1\xef\xbd\xb2\xef\xbd\xb3.TXT\n"), std::string::npos)
        << shown.out;
    const ToolRun escaped = runTool(command, {"-l", image}, dir.path());
    EXPECT_NE(escaped.out.find("  \\xef\\xbd\\xb1\\xef\\xbd\\xb2\\xef\\xbd\\xb3.TXT\n"),
              std::string::npos)
        << escaped.out;
}

// What is listed comes before what is said after it, in one stream too.
TEST(Words, TheListingBeforeTheMessagesAfterIt)
{
    TempDir dir;
    const std::string image = writeImage(dir, sampleFatDisk());
    RunOptions merged;
    merged.merged = true;
    const ToolRun run = runTool(command, {"-l", image, "README.TXT", "NOPE"}, dir.path(), merged);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, command.text("        13  FILE  README.TXT\n"
                                    "d88get: NOPE: no such file or directory on the disk\n"));
}

}  // namespace
}  // namespace d88test
