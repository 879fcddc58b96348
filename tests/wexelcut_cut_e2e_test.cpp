// wexelcut as a user runs it: the cut, its files made safely, and the cut
// under signals and a closed input.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "fault_injection.h"
#include "run_tool.h"
#include "wexelcut_e2e.h"
#include "wexelcut_version.h"

namespace d88test {

namespace {

const ToolCommand& command = toolUnderTest;

// ---- Cutting -------------------------------------------------------------

// What became of one file.
struct Outcome {
    enum Kind { kWhole, kUnreadable, kBrokenOff, kUnwritable } kind = kWhole;
    int got = 0;  // for kBrokenOff: the bytes read
};

struct CutCase {
    const char* name;
    std::function<void(Disk&)> damage;                // on the disk's layout, not its data
    std::function<void(Bytes&)> cut;                  // on the image's bytes
    std::function<void(const std::string&)> prepare;  // on the run's directory
    std::map<std::string, Outcome> outcomes;          // files not named are cut whole
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

// Where sector R of track T starts in the whole image: the header, then 80
// tracks of 16 records of a 16-byte header and 256 bytes of data.
std::size_t recordAt(int track, int r)
{
    return 0x2B0 + static_cast<std::size_t>(track) * 16 * 272 +
           static_cast<std::size_t>(r - 1) * 272;
}

void eachFileExisting(const std::string& cwd)
{
    for (const FileRow& row : kFiles) {
        writeFile(cwd + "/" + row.name, Bytes(0x50000, 0xAA));
    }
}

class Cut : public testing::TestWithParam<CutCase> {};

TEST_P(Cut, WritesEachFileOrSaysWhyNot)
{
    const CutCase& p = GetParam();
    const Disk disk = wexelDisk();
    Disk damaged = disk;
    if (p.damage) {
        p.damage(damaged);
    }
    Bytes image = damaged.bytes();
    if (p.cut) {
        p.cut(image);
    }
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    writeFile(dir.file("image.d88"), image);
    if (p.prepare) {
        p.prepare(cwd);
    }

    std::string out = kRecognised;
    std::string err;
    int status = 0;
    std::map<std::string, Bytes> files;
    for (const FileRow& row : kFiles) {
        const auto found = p.outcomes.find(row.name);
        const Outcome outcome = found == p.outcomes.end() ? Outcome() : found->second;
        Bytes data = plainRun(disk, row.track, row.length);
        switch (outcome.kind) {
        case Outcome::kWhole:
            out += cutting(row.name);
            files[row.name] = data;
            break;
        case Outcome::kUnreadable:
            err += cannotRead(row.name);
            status = 2;
            break;
        case Outcome::kBrokenOff:
            out += cutting(row.name);
            err += readOnly(row.name, row.length, outcome.got);
            std::fill(data.begin() + outcome.got, data.end(), 0);
            files[row.name] = data;
            status = 2;
            break;
        case Outcome::kUnwritable:
            out += cutting(row.name);
            err += cannotWrite(row.name);
            status = 2;
            break;
        }
    }

    const ToolRun run = runTool(command, {dir.file("image.d88")}, cwd);
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(run.out, command.text(out));
    EXPECT_EQ(withoutReasons(run.err), command.text(err));
    const std::map<std::string, Bytes> left = filesIn(cwd);
    for (const FileRow& row : kFiles) {
        const auto expected = files.find(row.name);
        const auto actual = left.find(row.name);
        if (expected == files.end()) {
            EXPECT_EQ(actual, left.end()) << row.name << " should not be a file";
            continue;
        }
        ASSERT_NE(actual, left.end()) << row.name << " is missing";
        EXPECT_EQ(actual->second.size(), static_cast<std::size_t>(row.length)) << row.name;
        EXPECT_TRUE(actual->second == expected->second) << row.name << " holds other bytes";
    }
}

// A table: one row to a line.
// clang-format off
const CutCase kCutCases[] = {
    {"WholeImage", {}, {}, {}, {}},
    {"ExistingLongerFilesAreTruncated", {}, {}, eachFileExisting, {}},
    // Sectors are found by ID, not by place.
    {"SectorsStoredOutOfOrder",
     [](Disk& d) {
         for (auto& [index, track] : d.tracks) {
             std::reverse(track.begin(), track.end());
             std::swap(track[3], track[11]);
         }
     },
     {}, {}, {}},
    {"TrackTwoAbsent", [](Disk& d) { d.tracks.erase(2); }, {}, {}, {{"PAGE01", {Outcome::kUnreadable}}}},
    // Sector 11 of track 10 is missing: PAGE02 keeps its length, zero past
    // its first 10 sectors, and never PAGE01's bytes.
    {"PageTwoBreaksOffAfterTenSectors",
     [](Disk& d) { d.tracks[10].erase(d.tracks[10].begin() + 10); },
     {}, {}, {{"PAGE02", {Outcome::kBrokenOff, 10 * 256}}}},
    // PAGE04 runs over all of PAGE05's sectors: one gap breaks both.
    {"GapInsidePageFive",
     [](Disk& d) { d.tracks[20][4].r = 0x55; },
     {}, {}, {{"PAGE04", {Outcome::kBrokenOff, 0x2000 + 16 * 256 + 4 * 256}}, {"PAGE05", {Outcome::kBrokenOff, 16 * 256 + 4 * 256}}}},
    // The file ends in ENDING's run, on track 50, sector 3.
    {"FileEndsInsideASector", {}, [](Bytes& b) { b.resize(recordAt(50, 3) + 16 + 100); }, {},
     {{"ENDING", {Outcome::kBrokenOff, 34 * 256}}}},
    {"FileEndsInsideASectorHeader", {}, [](Bytes& b) { b.resize(recordAt(50, 3) + 8); }, {},
     {{"ENDING", {Outcome::kBrokenOff, 34 * 256}}}},
    {"FileEndsBeforeEnding", {}, [](Bytes& b) { b.resize(recordAt(48, 1)); }, {},
     {{"ENDING", {Outcome::kUnreadable}}}},
    // A file that cannot be written is said and the walk goes on.
    {"DirectoryInTheWay", {}, {}, [](const std::string& cwd) { mkdir((cwd + "/PAGE03").c_str(), 0700); },
     {{"PAGE03", {Outcome::kUnwritable}}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Wexelcut, Cut, testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Files made safely -------------------------------------------------------

// What stands under a file's name before the cut: it is replaced by the
// file, never opened or written through, and what it led to is untouched.
struct PlantCase {
    const char* name;
    std::function<void(const std::string& cwd, const std::string& victim)> plant;
    // The file planted over, for a thing Windows does not have (a FIFO, a
    // link to a device): Wine refuses to rename over it, which leaves it
    // as it was and says the file cannot be written.
    const char* hostOnly;
};

void PrintTo(const PlantCase& c, std::ostream* os)
{
    *os << c.name;
}

class Planted : public testing::TestWithParam<PlantCase> {};

TEST_P(Planted, NameIsReplacedNotWrittenThrough)
{
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    const Disk disk = wexelDisk();
    writeFile(dir.file("image.d88"), disk.bytes());
    const std::string victim = dir.file("victim");
    const Bytes victimBytes = {'k', 'e', 'e', 'p', '\n'};
    writeFile(victim, victimBytes);
    GetParam().plant(cwd, victim);

    const ToolRun run = runTool(command, {dir.file("image.d88")}, cwd);
    const char* refused = command.launcher.empty() ? nullptr : GetParam().hostOnly;
    EXPECT_EQ(run.status, refused == nullptr ? 0 : 2) << run.err;
    EXPECT_EQ(withoutReasons(run.err),
              refused == nullptr ? "" : command.text(cannotWrite(refused)));
    EXPECT_EQ(readFile(victim), victimBytes);
    EXPECT_FALSE(std::filesystem::exists(dir.file("dangling")));
    EXPECT_EQ(namesIn(cwd), theElevenNames());
    const std::map<std::string, Bytes> left = filesIn(cwd);
    for (const FileRow& row : kFiles) {
        if (refused != nullptr && std::string(refused) == row.name) {
            EXPECT_EQ(left.count(row.name), 0u);
            continue;
        }
        ASSERT_EQ(left.count(row.name), 1u) << row.name;
        EXPECT_EQ(left.at(row.name), plainRun(disk, row.track, row.length)) << row.name;
    }
}

// A table: one row to a line.
// clang-format off
const PlantCase kPlantCases[] = {
    {"Symlink", [](const std::string& cwd, const std::string& victim) { ASSERT_EQ(symlink(victim.c_str(), (cwd + "/PAGE01").c_str()), 0); }, nullptr},
    {"DanglingSymlink", [](const std::string& cwd, const std::string& victim) { ASSERT_EQ(symlink((victim + "/../dangling").c_str(), (cwd + "/PAGE02").c_str()), 0); }, nullptr},
    {"HardLink", [](const std::string& cwd, const std::string& victim) { ASSERT_EQ(link(victim.c_str(), (cwd + "/PAGE03").c_str()), 0); }, nullptr},
    {"Fifo", [](const std::string& cwd, const std::string&) { ASSERT_EQ(mkfifo((cwd + "/PAGE04").c_str(), 0600), 0); }, "PAGE04"},
    {"LinkToFullDevice", [](const std::string& cwd, const std::string&) { ASSERT_EQ(symlink("/dev/full", (cwd + "/PAGE07").c_str()), 0); }, "PAGE07"},
    {"ReadOnlyFile", [](const std::string& cwd, const std::string&) { writeFile(cwd + "/ENDING", {1, 2, 3}); ASSERT_EQ(chmod((cwd + "/ENDING").c_str(), 0444), 0); }, nullptr},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Wexelcut, Planted, testing::ValuesIn(kPlantCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A run ended by a signal at any moment leaves each name whole or as it
// was (here: not there at all), and no temporary file. The moments step
// through a whole run.
TEST(Cut, SignalLeavesNoShortFile)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the signal would be the launcher's";
    }
    TempDir dir;
    const Disk disk = wexelDisk();
    writeFile(dir.file("image.d88"), disk.bytes());
    const std::vector<std::string> all = theElevenNames();
    int interrupted = 0;
    for (int moment = 0; moment < 60; ++moment) {
        const std::string cwd = dir.file("run" + std::to_string(moment));
        std::filesystem::create_directory(cwd);
        RunOptions options;
        options.signal = moment % 3 == 0 ? SIGINT : moment % 3 == 1 ? SIGTERM : SIGHUP;
        options.signalAfterMicroseconds = 50 * moment;
        const ToolRun run = runTool(command, {dir.file("image.d88")}, cwd, options);
        if (run.signal != 0) {
            EXPECT_EQ(run.signal, options.signal);
            ++interrupted;
        } else {
            EXPECT_EQ(run.status, 0);
        }
        for (const std::string& name : namesIn(cwd)) {
            ASSERT_TRUE(std::binary_search(all.begin(), all.end(), name)) << name << " left behind";
        }
        for (const auto& file : filesIn(cwd)) {
            const std::string& name = file.first;
            const FileRow& row = *std::find_if(std::begin(kFiles), std::end(kFiles),
                                               [&](const FileRow& r) { return name == r.name; });
            EXPECT_EQ(file.second, plainRun(disk, row.track, row.length))
                << name << " at " << moment;
        }
    }
    EXPECT_GT(interrupted, 0);
}

// A run started as nohup starts it keeps SIGHUP ignored: a hangup does not
// end it, and every file is made whole.
TEST(Cut, IgnoredHangupStaysIgnored)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the signal would be the launcher's";
    }
    TempDir dir;
    const Disk disk = wexelDisk();
    writeFile(dir.file("image.d88"), disk.bytes());
    for (int moment = 0; moment < 10; ++moment) {
        const std::string cwd = dir.file("run" + std::to_string(moment));
        std::filesystem::create_directory(cwd);
        RunOptions options;
        options.ignored = SIGHUP;
        options.signal = SIGHUP;
        options.signalAfterMicroseconds = 200 * moment;
        const ToolRun run = runTool(command, {dir.file("image.d88")}, cwd, options);
        EXPECT_EQ(run.signal, 0) << moment;
        EXPECT_EQ(run.status, 0) << moment;
        EXPECT_EQ(filesIn(cwd).size(), 11u) << moment;
    }
}

// With standard input closed, a file's temporary may be descriptor 0.
TEST(Cut, ClosedStandardInput)
{
    TempDir dir;
    const Disk disk = wexelDisk();
    writeFile(dir.file("image.d88"), disk.bytes());
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    RunOptions options;
    options.closeInput = true;
    const ToolRun run = runTool(command, {dir.file("image.d88")}, cwd, options);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::map<std::string, Bytes> left = filesIn(cwd);
    ASSERT_EQ(left.size(), 11u);
    for (const FileRow& row : kFiles) {
        EXPECT_EQ(left.at(row.name), plainRun(disk, row.track, row.length)) << row.name;
    }
}

// Standard output is flushed before each message on standard error, so the
// two read in the order things happened when they share a terminal.
TEST(Cut, MessagesFollowTheirProgressLines)
{
    const Disk disk = unreadableAndBrokenOff();
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    writeFile(dir.file("image.d88"), disk.bytes());

    mkdir((cwd + "/PAGE04").c_str(), 0700);

    RunOptions merged;
    merged.merged = true;
    const ToolRun run = runTool(command, {dir.file("image.d88")}, cwd, merged);
    EXPECT_EQ(run.status, 2);
    const std::string start = kRecognised + cannotRead("PAGE01") + cutting("PAGE02") +
                              readOnly("PAGE02", 0x2600, 2560) + cutting("PAGE03") +
                              cutting("PAGE04") + cannotWrite("PAGE04") + cutting("PAGE05");
    EXPECT_EQ(withoutReasons(run.out).substr(0, command.text(start).size()), command.text(start));
}

// A full disk often shows only when a file is closed. Below 9,628 bytes a
// file may not grow: PAGE02 (9,728 bytes, the smallest) goes to the C
// library's buffer whole and fails as it is flushed at the close; the
// others already fail as they are written.
TEST(Cut, CloseThatFailsIsSaid)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the limit would be the launcher's";
    }
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    writeFile(dir.file("image.d88"), wexelDisk().bytes());

    RunOptions limited;
    limited.fileSizeLimit = 0x2600 - 100;
    const ToolRun run = runTool(command, {dir.file("image.d88")}, cwd, limited);
    std::string out = kRecognised;
    std::string err;
    for (const FileRow& row : kFiles) {
        out += cutting(row.name);
        err += cannotWrite(row.name);
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(withoutReasons(run.err), err);
    // A write past the limit is a write error, not the end of the run, and
    // leaves nothing behind.
    EXPECT_EQ(run.signal, 0);
    EXPECT_TRUE(namesIn(cwd).empty());
}

}  // namespace
}  // namespace d88test
