// wexelcut as a user runs it: a fresh directory, an image made by the
// builder, and the bytes of standard output, standard error, the exit status
// and the files left behind.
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

Bytes prefix(const Bytes& bytes, std::size_t size)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size));
}

// ---- Command line and recognition -----------------------------------------

struct StartCase {
    const char* name;
    std::function<Bytes()> image;   // written as image.d88 beside the run's directory
    std::vector<std::string> args;  // "IMAGE" stands for the image's path, "DIR" for its directory
    int status;
    std::string out;  // "CUT": the recognition line and eleven files; "USAGE": the usage
                      // text; "HELP": the usage text and the help
    std::string err;  // "USAGE" stands for the usage text
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

Bytes wexelWith(const std::function<void(Disk&)>& change)
{
    Disk disk = wexelDisk();
    change(disk);
    return disk.bytes();
}

void putSignatureAt(Disk& disk, int at)
{
    Bytes& boot = disk.tracks[0][0].data;
    std::fill(boot.begin(), boot.begin() + 17, 0);
    std::copy(kWexelSignature, kWexelSignature + 16, boot.begin() + at);
}

// The text a stream holds; "USAGE" stands for the usage text, whose
// invocation name is what the system hands the program, and "HELP" for the
// usage text and the help after it.
void expectText(const std::string& actual, const std::string& expected)
{
    if (expected != "USAGE" && expected != "HELP") {
        EXPECT_EQ(actual, command.text(expected));
        return;
    }
    const std::string tail = command.text(" [d88file]\n" + (expected == "HELP" ? kHelp : ""));
    EXPECT_EQ(actual.rfind("Usage: ", 0), 0u) << actual;
    ASSERT_GE(actual.size(), tail.size());
    EXPECT_EQ(actual.substr(actual.size() - tail.size()), tail);
    if (command.launcher.empty()) {
        EXPECT_EQ(actual, "Usage: " + command.tool + tail);
    }
}

class Start : public testing::TestWithParam<StartCase> {};

TEST_P(Start, RecognisesOnlyTheWexelDisk)
{
    const StartCase& p = GetParam();
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    const std::string image = dir.file("image.d88");
    if (p.image) {
        writeFile(image, p.image());
    }
    std::vector<std::string> args = p.args;
    std::replace(args.begin(), args.end(), std::string("IMAGE"), image);
    std::replace(args.begin(), args.end(), std::string("DIR"), dir.path());

    const ToolRun run = runTool(command, args, cwd);
    EXPECT_EQ(run.status, p.status);
    if (p.out == "CUT") {
        const std::string recognised = command.text(kRecognised);
        EXPECT_EQ(run.out.substr(0, recognised.size()), recognised);
        EXPECT_EQ(filesIn(cwd).size(), 11u);
    } else {
        expectText(run.out, p.out);
        EXPECT_TRUE(filesIn(cwd).empty());
    }
    expectText(withoutReasons(run.err), p.err);
}

// A table: one row to a line.
// clang-format off
const StartCase kStartCases[] = {
    {"NoArgument", nullptr, {}, 1, "", "USAGE"},
    {"TwoArguments", [] { return wexelDisk().bytes(); }, {"IMAGE", "IMAGE"}, 1, "", "USAGE"},
    // What a user of a command-line tool tries first; any other argument is a path.
    {"ShortHelp", nullptr, {"-h"}, 0, "HELP", ""},
    {"LongHelp", nullptr, {"--help"}, 0, "HELP", ""},
    {"Version", nullptr, {"--version"}, 0, std::string("wexelcut ") + kVersion + "\n", ""},
    {"HelpWithAnotherArgument", nullptr, {"--help", "IMAGE"}, 1, "", "USAGE"},
    {"OptionLikePath", nullptr, {"-v"}, 1, "", kCannotOpen},
    {"MissingFile", nullptr, {"IMAGE"}, 1, "", kCannotOpen},
    // A directory opens on some systems and fails every read: never taken
    // for an empty image.
    {"Directory", nullptr, {"DIR"}, 1, "", kCannotOpen},
    {"EmptyFile", [] { return Bytes(); }, {"IMAGE"}, 0, "", ""},
    {"NotAnImage", [] { return randomBytes(5000, 7); }, {"IMAGE"}, 0, "", ""},
    {"SignatureAtByteZero", [] { return wexelWith([](Disk& d) { putSignatureAt(d, 0); }); }, {"IMAGE"}, 0, "", ""},
    {"SignatureWithOneByteWrong", [] { return wexelWith([](Disk& d) { d.tracks[0][0].data[16] ^= 0x20; }); }, {"IMAGE"}, 0, "", ""},
    {"NoBootSector", [] { return wexelWith([](Disk& d) { d.tracks[0].erase(d.tracks[0].begin()); }); }, {"IMAGE"}, 0, "", ""},
    {"NoTrackZero", [] { return wexelWith([](Disk& d) { d.tracks.erase(0); }); }, {"IMAGE"}, 0, "", ""},
    // Only the first disk of a file is examined.
    {"WexelDiskSecond", [] { Disk other; other.tracks[0] = plainTrack(0); return concat({other.bytes(), wexelDisk().bytes()}); }, {"IMAGE"}, 0, "", ""},
    {"WexelDiskFirst", [] { Disk other; other.tracks[0] = plainTrack(0); return concat({wexelDisk().bytes(), other.bytes()}); }, {"IMAGE"}, 0, "CUT", ""},
    // Byte 0 of the boot sector is not looked at.
    {"AnyFirstByte", [] { return wexelWith([](Disk& d) { d.tracks[0][0].data[0] = 0xFF; }); }, {"IMAGE"}, 0, "CUT", ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Wexelcut, Start, testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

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

// ---- Inputs that are not image files ----------------------------------------

// A FIFO, as a shell's <(zcat image.d88.gz) hands the program, cannot be
// positioned: every sector lookup seeks. It is held open for writing here,
// so that the program's open does not wait for a writer.
TEST(Open, FifoCannotBeOpened)
{
    TempDir dir;
    const HeldFifo fifo(dir.file("image.d88"));
    ASSERT_TRUE(fifo.ready);
    const Bytes head = prefix(wexelDisk().bytes(), 4096);
    ASSERT_EQ(write(fifo.fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));

    const ToolRun run = runTool(command, {dir.file("image.d88")}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(withoutReasons(run.err), command.text(kCannotOpen));
}

// On Linux a read of /proc/self/mem at offset 0 fails with EIO: a read
// error, which must not pass for an image of another disk.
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
    EXPECT_EQ(run.err, "wexelcut: " + path + ": Input/output error\n");
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

// Each call through which the cut reaches its image, its files and its
// streams fails in turn, once and from then on. Every run either cuts the
// eleven files whole, or says truly why not: the image's I/O error
// (status 1), or that a file cannot be written (status 2). Never a missing
// sector or a short run for a failing drive, never another disk, and never
// a wrong or short file, nor a temporary one, left behind.
// A write a signal interrupts before it wrote a byte is made again: the
// first, a middle and the last file's write each so, and every file is
// cut whole.
TEST(Faults, InterruptedWritesAreMadeAgain)
{
    if (!faultsCanBeInjected(command)) {
        GTEST_SKIP() << "strace cannot run the program here";
    }
    TempDir images;
    const std::string image = writeFaultImage(images);
    TempDir clean;
    ASSERT_EQ(runTool(command, {image}, clean.path()).status, 0);
    const std::map<std::string, Bytes> whole = filesIn(clean.path());
    for (const int nth : {1, 6, 11}) {
        TempDir dir;
        const ToolRun run =
            runWithFault(command, {image}, dir.path(), {"write", nth, false}, "EINTR");
        EXPECT_EQ(run.status, 0) << "write " << nth << ": " << run.err;
        EXPECT_EQ(filesIn(dir.path()), whole) << "write " << nth;
    }
}

TEST(Faults, EachFailingCallIsSaidTruly)
{
    if (!faultsCanBeInjected(command)) {
        GTEST_SKIP() << "strace cannot run the program here";
    }
    TempDir images;
    const std::string image = writeFaultImage(images);
    TempDir clean;
    const ToolRun reference = runTool(command, {image}, clean.path());
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::map<std::string, Bytes> whole = filesIn(clean.path());
    ASSERT_EQ(whole.size(), 11u);

    const std::map<std::string, int> counts = countCalls(command, {image}, clean.path(), kIoCalls);
    ASSERT_GT(counts.at("read") + counts.at("pread64"), 3)
        << "the image is read in more than one piece";
    const std::string ioError = "wexelcut: " + image + ": Input/output error\n";
    std::map<int, int> byStatus;
    for (const Fault& fault : everyFault(counts)) {
        TempDir dir;
        const ToolRun run = runWithFault(command, {image}, dir.path(), fault);
        ++byStatus[run.status];
        const std::map<std::string, Bytes> left = filesIn(dir.path());
        for (const auto& [name, bytes] : left) {
            EXPECT_TRUE(whole.count(name) == 1 && whole.at(name) == bytes)
                << fault.describe() << ": " << name << " left wrong";
        }
        switch (run.status) {
        case 0: EXPECT_EQ(left, whole) << fault.describe(); break;
        case 1:
            EXPECT_TRUE(run.err == ioError || withoutReasons(run.err) == kCannotOpen)
                << fault.describe() << ": " << run.err;
            break;
        case 2:
            for (std::size_t at = 0, end = 0; at < withoutReasons(run.err).size(); at = end + 1) {
                end = withoutReasons(run.err).find('\n', at);
                const std::string line = withoutReasons(run.err).substr(at, end - at + 1);
                const std::string name = line.substr(0, line.find(':'));
                EXPECT_EQ(line, cannotWrite(name)) << fault.describe();
                EXPECT_EQ(left.count(name), 0u) << fault.describe();
            }
            break;
        case 127:
            // A dynamic build (a sanitizer's) failing while the system loads it.
            EXPECT_NE(run.err.find("error while loading shared libraries"), std::string::npos)
                << fault.describe() << ": " << run.err;
            EXPECT_TRUE(left.empty()) << fault.describe();
            break;
        default:
            ADD_FAILURE() << fault.describe() << ": status " << run.status << ", signal "
                          << run.signal << "\n"
                          << run.err;
        }
    }
    std::string figures;
    for (const auto& [call, count] : counts) {
        figures += " " + call + " " + std::to_string(count);
    }
    for (const auto& [status, runs] : byStatus) {
        figures += "; status " + std::to_string(status) + ": " + std::to_string(runs) + " runs";
    }
    RecordProperty("figures", figures);
    std::printf("calls of a cut:%s\n", figures.c_str());
}

// A path's control characters reach the terminal escaped.
TEST(Open, ControlCharactersInAPathAreEscaped)
{
    const std::string target = readErrorPath(command);
    if (target.empty()) {
        GTEST_SKIP() << "no path whose read fails here";
    }
    TempDir dir;
    ASSERT_EQ(symlink(target.c_str(), dir.file("\x1b]0;title\x07.d88").c_str()), 0);
    const ToolRun run = runTool(command, {"\x1b]0;title\x07.d88"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "wexelcut: \\x1b]0;title\\x07.d88: Input/output error\n");
}

// A FIFO with no writer and a device that never ends are refused at once.
TEST(Open, FifoWithoutWriterAndDevicesAreRefused)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the host's devices and FIFOs are not the launcher's files";
    }
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo.d88").c_str(), 0600), 0);
    for (const std::string& path :
         {dir.file("fifo.d88"), std::string("/dev/zero"), std::string("/dev/urandom")}) {
        const ToolRun run = runTool(command, {path}, dir.path());
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_EQ(withoutReasons(run.err), command.text(kCannotOpen)) << path;
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"fifo.d88"});
}

// /dev/stdin from a file is a regular file, and serves.
TEST(Open, StandardInputFromAFileServes)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "/dev/stdin is the host's";
    }
    TempDir dir;
    writeFile(dir.file("image.d88"), wexelDisk().bytes());
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    RunOptions options;
    options.inPath = dir.file("image.d88");
    const ToolRun run = runTool(command, {"/dev/stdin"}, cwd, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(filesIn(cwd).size(), 11u);
}

// The cut of a name outside the code page, beside the decoy a best fit
// would open.
TEST(Open, NameOutsideTheCodePage)
{
    TempDir dir;
    writeFile(dir.file(u8"Łodz.d88"), wexelDisk().bytes());
    Disk other = wexelDisk();
    other.tracks.erase(0);
    writeFile(dir.file("Lodz.d88"), other.bytes());
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    RunOptions utf8;
    utf8.locale = "C.UTF-8";
    const ToolRun run = runToolUnicode(command, {dir.file(u8"Łodz.d88")}, cwd, utf8);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(filesIn(cwd).size(), 11u);
}

TEST(Output, HelpAndVersionThatCannotBeWrittenFail)
{
    for (const char* option : {"--help", "--version"}) {
        RunOptions full;
        full.outPath = "/dev/full";
        TempDir dir;
        const ToolRun run = runTool(command, {option}, dir.path(), full);
        EXPECT_EQ(run.status, 1) << option;
        EXPECT_EQ(run.err, command.text("wexelcut: standard output: No space left on device\n"))
            << option;
    }
}

// ---- The texts in the terminal's encoding -------------------------------------

// The texts as UTF-8, written out here as the characters they are.
const std::string kRecognisedUtf8 = u8"WEXEL(X1版)を認識しました.\n";
const std::string kCannotOpenUtf8 = u8"ファイルをオープンできません.\n";

struct EncodingCase {
    const char* name;
    const char* locale;      // LC_ALL; "" for unset
    bool utf8;               // for a POSIX program; the Windows one writes Shift-JIS to any file
    const char* ctype = "";  // LC_CTYPE and LANG, unset when ""
    const char* lang = "";
    const char* empty = "";  // a variable set to the empty string instead
    // Run without a launcher only: Wine's fontconfig warns on standard
    // error of a locale it cannot take for a language.
    bool hostOnly = false;
};

void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << c.name;
}

class Encoding : public testing::TestWithParam<EncodingCase> {};

// Each of the five texts, from a damaged image: PAGE01 cannot be read,
// PAGE02 breaks off, PAGE03 cannot be written; then an image that is not
// there, and the help. Names and numbers are ASCII in every encoding.
TEST_P(Encoding, TextsFollowTheLocale)
{
    if (GetParam().hostOnly && !command.launcher.empty()) {
        GTEST_SKIP() << "the launcher's own messages would be in the output";
    }
    const bool utf8 = GetParam().utf8 && !command.crlf;
    const Disk disk = unreadableAndBrokenOff();
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    mkdir((cwd + "/PAGE03").c_str(), 0700);
    writeFile(dir.file("image.d88"), disk.bytes());

    RunOptions options;
    options.locale = GetParam().locale;
    options.environment = {{"LC_CTYPE", GetParam().ctype}, {"LANG", GetParam().lang}};
    if (GetParam().empty[0] != '\0') {
        options.emptyVariables = {GetParam().empty};
    }
    ToolRun run = runTool(command, {dir.file("image.d88")}, cwd, options);
    EXPECT_EQ(run.status, 2);
    const std::string out =
        (utf8 ? kRecognisedUtf8 : kRecognised) + cutting("PAGE02") + cutting("PAGE03");
    EXPECT_EQ(run.out.substr(0, command.text(out).size()), command.text(out));
    const std::string err =
        utf8 ? std::string(
                   u8"PAGE01: ディスクから読み込めません.\n"
                   u8"PAGE02: 9728 バイト中 2560 バイトしか読み込めません.\n"
                   u8"PAGE03: 書き込めません.\n")
             : cannotRead("PAGE01") + readOnly("PAGE02", 9728, 2560) + cannotWrite("PAGE03");
    EXPECT_EQ(withoutReasons(run.err), command.text(err));

    run = runTool(command, {dir.file("absent.d88")}, cwd, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(withoutReasons(run.err), command.text(utf8 ? kCannotOpenUtf8 : kCannotOpen));

    // The help after the usage line, which is ASCII.
    run = runTool(command, {"--help"}, cwd, options);
    EXPECT_EQ(run.status, 0);
    const std::string help = command.text(utf8 ? kHelpUtf8 : kHelp);
    ASSERT_GE(run.out.size(), help.size());
    EXPECT_EQ(run.out.substr(run.out.size() - help.size()), help);
}

// A table: one row to a line.
// clang-format off
const EncodingCase kEncodingCases[] = {
    {"CLocale", "C", false},
    {"PosixLocale", "POSIX", false},
    {"Utf8Locale", "C.UTF-8", true},
    {"Utf8LocaleByLcCtype", "", true, "C.UTF-8", "C"},
    // Not installed here: setlocale fails, and the name of the locale asked
    // for says the codeset, whatever its case and spelling.
    {"LocaleNotInstalled", "xx_XX.UTF-8", true},
    {"LocaleNotInstalledUtf8InLowerCase", "xx_XX.utf8", true},
    {"LocaleNotInstalledWithModifier", "xx_XX.Utf-8@euro", true},
    {"LocaleNotInstalledOtherCodeset", "xx_XX.ISO-8859-1", false},
    {"LocaleNotInstalledLongerCodeset", "xx_XX.UTF-88", false},
    {"LocaleNotInstalledUtf16", "xx_XX.UTF-16", false},
    {"LocaleNotInstalledUtfLikeCodeset", "xx_XX.UTF-7", false},
    {"LocaleNotInstalledFourLetterCodeset", "xx_XX.SJIS", false},
    {"LocaleNotInstalledNoCodeset", "xx_XX", false},
    // The first set of LC_ALL, LC_CTYPE and LANG decides.
    {"NotInstalledLcCtypeOverLang", "", true, "xx_XX.UTF-8", "xx_XX.ISO-8859-1"},
    {"NotInstalledLcAllOverLang", "xx_XX.ISO-8859-1", false, "", "xx_XX.UTF-8"},
    {"NotInstalledLcAllOverLcCtype", "xx_XX.ISO-8859-1", false, "xx_XX.UTF-8", ""},
    {"NotInstalledLangAlone", "", true, "", "xx_XX.UTF-8"},
    {"NotInstalledOneLetterLcAllOverLang", "x", false, "", "xx_XX.UTF-8", "", true},
    // One set to nothing counts as unset.
    {"EmptyLcAllLeavesItToLang", "", true, "", "xx_XX.UTF-8", "LC_ALL"},
    {"EmptyLcCtypeLeavesItToLang", "", true, "", "xx_XX.UTF-8", "LC_CTYPE"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Wexelcut, Encoding, testing::ValuesIn(kEncodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An image named like an option is reached by its path.
TEST(Start, ImageNamedLikeAnOption)
{
    TempDir dir;
    writeFile(dir.file("-h"), wexelDisk().bytes());
    const ToolRun run = runTool(command, {"./-h"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, command.text(kRecognised).size()), command.text(kRecognised));
    EXPECT_EQ(filesIn(dir.path()).size(), 12u);
}

}  // namespace
}  // namespace d88test
