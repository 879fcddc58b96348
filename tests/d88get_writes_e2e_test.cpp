// How d88get puts each file in place: names as long as a disk keeps them,
// whatever stands under a name (a FIFO, a directory, a file made while the
// run is under way), and each of the ways the system may allow or refuse
// (a file with no name, its link, a rename that never replaces, a second
// link), with and without -f.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "d88get_e2e.h"
#include "fault_injection.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;
const ToolCommand& command = toolUnderTest;

bool isTemporary(const std::string& path)
{
    const std::string name = fs::path(path).filename().string();
    return name.size() > 5 && name[0] == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// ---- Long names ---------------------------------------------------------------------

std::u16string repeated(char16_t unit, int count)
{
    return std::u16string(static_cast<std::size_t>(count), unit);
}

struct LongCase {
    const char* name;
    std::u16string longName;
    std::string hostName;  // as the host takes it: cut to 240 bytes
    bool force;
};

void PrintTo(const LongCase& c, std::ostream* os)
{
    *os << c.name;
}

class LongName : public testing::TestWithParam<LongCase> {};

// A long name of 255 units (the most FAT keeps) is written under its host
// name, whole, however its temporary file is named: no name the run makes
// is past what a file system takes (255 bytes).
TEST_P(LongName, IsWrittenWhole)
{
    TempDir dir;
    FatDisk disk = sampleFatDisk();
    FatEntry e;
    e.stored = fatName("LONG~1", "TXT");
    e.longName = GetParam().longName;
    e.data = randomBytes(2500, 31);
    disk.entries.push_back(e);
    const std::string image = writeImage(dir, disk);
    fs::create_directory(dir.file("out"));
    std::vector<std::string> args = {"-C", "out", image};
    if (GetParam().force) {
        args.insert(args.begin(), "-f");
    }
    // Under a UTF-8 locale, as a desktop's: Wine maps a Windows program's
    // names to the Unix locale's bytes.
    RunOptions options;
    options.locale = "C.UTF-8";
    const ToolRun run = runTool(command, args, dir.path(), options);
    EXPECT_EQ(run.status, 0) << run.err;
    auto expected = sampleTree();
    expected[GetParam().hostName] = e.data;
    EXPECT_EQ(treeOf(dir.file("out")), expected);
}

// clang-format off
const LongCase kLongCases[] = {
    {"Ascii", repeated(u'a', 255), std::string(240, 'a'), false},
    {"AsciiForced", repeated(u'a', 255), std::string(240, 'a'), true},
    // Three bytes a unit in UTF-8: 80 of them.
    {"KatakanaForced", repeated(u'\u30a2', 255), [] {
        std::string s;
        for (int i = 0; i < 80; ++i) {
            s += "\xe3\x82\xa2";
        }
        return s;
    }(), true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(D88get, LongName, testing::ValuesIn(kLongCases),
                         [](const testing::TestParamInfo<LongCase>& info) {
                             return std::string(info.param.name);
                         });

// Directories of long names nested past the longest path d88get holds
// (1024 bytes): those past it, and their files, are said and not written;
// the ones above are.
TEST(LongName, APathPastTheLongestIsSaidNotWritten)
{
    TempDir dir;
    FatDisk disk;
    std::string path;
    for (int level = 0; level < 6; ++level) {
        FatEntry d;
        d.stored = fatName("DIR" + std::to_string(level), "");
        d.directory = true;
        d.parent = level == 0 ? -1 : static_cast<int>(disk.entries.size()) - 1;
        d.longName = std::u16string(1, static_cast<char16_t>(u'0' + level)) + repeated(u'n', 199);
        disk.entries.push_back(d);
        path += (level == 0 ? "" : "/") + std::to_string(level) + std::string(199, 'n');
    }
    FatEntry file;
    file.stored = fatName("DEEP", "TXT");
    file.parent = static_cast<int>(disk.entries.size()) - 1;
    file.data = randomBytes(100, 3);
    disk.entries.push_back(file);
    const std::string image = writeImage(dir, disk);
    fs::create_directory(dir.file("out"));
    const ToolRun run = runTool(command, {"-C", "out", image}, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(command.text(path + ": not a path a host takes: not written\n")),
              std::string::npos)
        << run.err;
    EXPECT_NE(
        run.err.find(command.text(path + "/DEEP.TXT: not a path a host takes: not written\n")),
        std::string::npos);
    // Windows makes directories only within MAX_PATH: those past it are
    // said as not made.
    if (!command.crlf) {
        EXPECT_TRUE(fs::is_directory(dir.file("out/" + path.substr(0, 200 * 5 + 4))));
    }
    EXPECT_TRUE(treeOf(dir.file("out")).empty());
}

// ---- What stands under a file's name ------------------------------------------------

struct StandsCase {
    const char* name;
    void (*plant)(const std::string& path);
    bool forcedReplaces;  // with -f the file takes the name
};

void PrintTo(const StandsCase& c, std::ostream* os)
{
    *os << c.name;
}

class Standing : public testing::TestWithParam<StandsCase> {};

// Without -f whatever stands under a file's name is left as it was and said
// (status 2), never opened (a FIFO would hold the run); with -f a FIFO is
// replaced by the file, and a directory is said and left.
TEST_P(Standing, IsLeftOrReplacedNeverOpened)
{
    if (command.crlf && std::string(GetParam().name) == "Fifo") {
        GTEST_SKIP() << "Windows has no FIFO";
    }
    TempDir dir;
    const std::string image = writeImage(dir, sampleFatDisk());
    fs::create_directory(dir.file("out"));
    GetParam().plant(dir.file("out/README.TXT"));
    const fs::file_type before = fs::symlink_status(dir.file("out/README.TXT")).type();
    ToolRun run = runTool(command, {"-C", "out", image}, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              command.text("d88get: README.TXT: exists: left as it is (-f replaces it)\n"));
    EXPECT_EQ(fs::symlink_status(dir.file("out/README.TXT")).type(), before);

    run = runTool(command, {"-f", "-C", "out", image}, dir.path());
    auto expected = sampleTree();
    if (GetParam().forcedReplaces) {
        EXPECT_EQ(run.status, 0) << run.err;
    } else {
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("d88get: README.TXT: cannot be written: ", 0), 0u) << run.err;
        EXPECT_EQ(fs::symlink_status(dir.file("out/README.TXT")).type(), before);
        expected.erase("README.TXT");
    }
    auto tree = treeOf(dir.file("out"));
    for (auto it = tree.begin(); it != tree.end();) {
        it = it->first.rfind("README.TXT/", 0) == 0 ? tree.erase(it) : std::next(it);
    }
    EXPECT_EQ(tree, expected);
    for (const std::string& path : everythingIn(dir.file("out"))) {
        EXPECT_FALSE(isTemporary(path)) << path;
    }
}

// clang-format off
const StandsCase kStandsCases[] = {
    {"Fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }, true},
    {"EmptyDirectory", [](const std::string& path) { fs::create_directory(path); }, false},
    {"Directory", [](const std::string& path) {
        fs::create_directory(path);
        writeFile(path + "/inside", {'i'});
    }, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(D88get, Standing, testing::ValuesIn(kStandsCases),
                         [](const testing::TestParamInfo<StandsCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Each way the system allows -----------------------------------------------------

// The number (from 1) of the run's first open of a file with no name, or 0.
int firstUnnamedOpen(const std::vector<std::string>& args, const std::string& cwd)
{
    TempDir log;
    ToolCommand traced = command;
    traced.launcher = {"strace", "-f", "-qq", "-o", log.file("calls"), "-e", "trace=openat"};
    runTool(traced, args, cwd);
    std::ifstream in(log.file("calls"));
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("openat(") == std::string::npos ||
            line.find("resumed>") != std::string::npos) {
            continue;
        }
        ++n;
        if (line.find("O_TMPFILE") != std::string::npos) {
            return n;
        }
    }
    return 0;
}

struct WayCase {
    const char* name;
    bool refuseUnnamed;  // no file with no name (an older kernel, a file system without)
    // More of strace's injections: the ways refused further down.
    std::vector<std::string> injections;
    // The call the run is held at (its Nth), while a file is made under
    // the first file's name; empty where the system gives no single step.
    std::string heldCall;
    int heldNth;
};

void PrintTo(const WayCase& c, std::ostream* os)
{
    *os << c.name;
}

class Ways : public testing::TestWithParam<WayCase> {};

// The command with the way's injections, for a run with `args` in `cwd`
// (run once here to count its calls); held at the way's call where `held`
// says so. With -f no file with no name is made, so none is refused.
ToolCommand injected(const WayCase& way, const std::vector<std::string>& args,
                     const std::string& cwd, bool force, bool held)
{
    ToolCommand run = command;
    run.launcher = {"strace", "-f", "-qq", "-o", "/dev/null"};
    std::vector<std::string> injections = way.injections;
    if (way.refuseUnnamed && !force) {
        const int nth = firstUnnamedOpen(args, cwd);
        EXPECT_GT(nth, 0) << "no file with no name was made";
        injections.push_back("inject=openat:error=EOPNOTSUPP:when=" + std::to_string(nth));
    }
    if (held) {
        injections.push_back("inject=" + way.heldCall +
                             ":delay_enter=1500000:when=" + std::to_string(way.heldNth));
    }
    for (const std::string& injection : injections) {
        run.launcher.insert(run.launcher.end(), {"-e", injection});
    }
    return run;
}

// Each way writes every file whole and no temporary file stays; a file
// that stands is left, and with -f replaced.
TEST_P(Ways, WriteEveryFileAndLeaveWhatStands)
{
    if (!faultsCanBeInjected(command)) {
        GTEST_SKIP() << "strace cannot run the program here";
    }
    TempDir dir;
    const std::string image = writeImage(dir, sampleFatDisk());
    const std::vector<std::string> args = {"-C", "out", image};
    for (const bool force : {false, true}) {
        fs::create_directory(dir.file("out"));
        const ToolCommand way = injected(GetParam(), args, dir.path(), force, false);
        fs::remove_all(dir.file("out"));
        fs::create_directory(dir.file("out"));
        writeFile(dir.file("out/DATA.BIN"), {'m', 'i', 'n', 'e'});
        std::vector<std::string> forced = args;
        if (force) {
            forced.insert(forced.begin(), "-f");
        }
        const ToolRun run = runTool(way, forced, dir.path());
        auto expected = sampleTree();
        if (force) {
            EXPECT_EQ(run.status, 0) << run.err;
        } else {
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_EQ(run.err,
                      command.text("d88get: DATA.BIN: exists: left as it is (-f replaces it)\n"));
            expected["DATA.BIN"] = {'m', 'i', 'n', 'e'};
        }
        EXPECT_EQ(treeOf(dir.file("out")), expected) << (force ? "with -f" : "without -f");
        for (const std::string& path : everythingIn(dir.file("out"))) {
            EXPECT_FALSE(isTemporary(path)) << path;
        }
    }
}

// A file made under a name after the run began, just before the file of
// that name is put in place, is left as it stands and said: the run does
// not look and then rename, it puts the file in place in one step that
// fails on a name that stands.
TEST_P(Ways, AFileMadeMeanwhileIsLeft)
{
    if (GetParam().heldCall.empty()) {
        GTEST_SKIP() << "no single step where the system has none";
    }
    if (!faultsCanBeInjected(command)) {
        GTEST_SKIP() << "strace cannot run the program here";
    }
    TempDir dir;
    const std::string image = writeImage(dir, sampleFatDisk());
    fs::create_directory(dir.file("out"));
    const std::vector<std::string> args = {"-C", "out", image};
    const ToolCommand way = injected(GetParam(), args, dir.path(), false, true);
    fs::remove_all(dir.file("out"));
    fs::create_directory(dir.file("out"));
    // The first file put in place is README.TXT, the root's first entry.
    std::thread meanwhile([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        writeFile(dir.file("out/README.TXT"), {'m', 'i', 'n', 'e'});
    });
    const ToolRun run = runTool(way, args, dir.path());
    meanwhile.join();
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err,
              command.text("d88get: README.TXT: exists: left as it is (-f replaces it)\n"));
    auto expected = sampleTree();
    expected["README.TXT"] = {'m', 'i', 'n', 'e'};
    EXPECT_EQ(treeOf(dir.file("out")), expected);
}

// clang-format off
const WayCase kWays[] = {
    {"UnnamedLinkedByDescriptor", false, {}, "linkat", 1},
    // An unprivileged run before Linux 6.10: linked by its name in /proc.
    // (Held at the copy of its descriptor just before: strace takes one
    // injection a call.)
    {"UnnamedLinkedThroughProc", false, {"inject=linkat:error=ENOENT:when=1"}, "dup", 1},
    // No /proc either: a temporary name, renamed.
    {"NoLinkOfTheUnnamed", false, {"inject=linkat:error=ENOENT:when=1..2"}, "renameat2", 1},
    {"RenameThatNeverReplaces", true, {}, "renameat2", 1},
    // A kernel or file system without it: a second link, then the first
    // name removed.
    {"SecondLink", true, {"inject=renameat2:error=EINVAL"}, "link", 1},
    // A file system without links either (FAT): looked at, then renamed.
    {"NoLinks", true, {"inject=renameat2:error=EINVAL", "inject=link:error=EPERM"}, "", 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(D88get, Ways, testing::ValuesIn(kWays),
                         [](const testing::TestParamInfo<WayCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace d88test
