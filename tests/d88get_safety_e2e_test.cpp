// d88get where a run can go wrong: names that would lead outside the
// directory given, a signal while a file is being written, each of its
// system calls failing in turn, and names outside ASCII on every system.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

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

// ---- Hostile names ------------------------------------------------------------------

// Stored names that are a path's parts, separators or controls: each file
// is written inside the directory given and nowhere else, and no host path
// holds "." or "..".
TEST(HostileNames, NothingOutsideTheDirectory)
{
    TempDir dir;
    FatDisk disk = sampleFatDisk();
    const std::vector<std::string> names = {
        fatName("..", ""),
        fatName(".", "TXT"),
        std::string("../../XX   ", 11),
        std::string("A/B     C/D", 11),
        std::string("A\\B     TXT", 11),
        std::string("\x01\x1b[2J    TXT", 11),
        fatName("CON", ""),
        fatName("nul", "txt"),
    };
    // In a directory of their own: a root whose names hold control bytes is
    // not taken for a FAT directory at all.
    FatEntry hostile;
    hostile.stored = fatName("HOSTILE", "");
    hostile.directory = true;
    disk.entries.push_back(hostile);
    const int hostileAt = static_cast<int>(disk.entries.size()) - 1;
    for (const std::string& name : names) {
        FatEntry e;
        e.stored = name;
        e.parent = hostileAt;
        e.data = randomBytes(100, static_cast<std::uint32_t>(name[0]));
        disk.entries.push_back(e);
    }
    // Under a directory whose own name is "..".
    FatEntry up;
    up.stored = fatName("..", "");
    up.directory = true;
    disk.entries.push_back(up);
    FatEntry inside;
    inside.stored = fatName("IN", "");
    inside.parent = static_cast<int>(disk.entries.size()) - 1;
    inside.data = randomBytes(10, 99);
    disk.entries.push_back(inside);

    const std::string image = dir.file("disk.d88");
    writeFile(image, disk.disk().bytes());
    fs::create_directories(dir.file("deep/out"));
    const ToolRun run = runTool(command, {"-C", "out", image}, dir.file("deep"));
    EXPECT_TRUE(run.status == 0 || run.status == 2) << run.status << run.err;
    EXPECT_EQ(everythingIn(dir.path()).count("deep/XX"), 0u);
    for (const std::string& path : everythingIn(dir.path())) {
        EXPECT_TRUE(path == "disk.d88" || path == "deep" || path.rfind("deep/out", 0) == 0)
            << path << " written outside the directory";
        for (const auto& part : fs::path(path)) {
            EXPECT_NE(part, "..") << path;
            EXPECT_NE(part, ".") << path;
        }
    }
    // Every file of the disk was written somewhere inside.
    EXPECT_EQ(treeOf(dir.file("deep/out")).size(), sampleTree().size() + names.size() + 1);
}

// ---- Signals ------------------------------------------------------------------------

struct SignalCase {
    const char* name;
    int number;
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class Signal : public testing::TestWithParam<SignalCase> {};

// A disk of many files in its root, so that a run is caught while one's
// temporary file stands.
FatDisk manyFiles()
{
    FatDisk disk;
    for (int i = 0; i < 100; ++i) {
        FatEntry e;
        e.stored = fatName("F" + std::to_string(i), "BIN");
        e.data = randomBytes(4000, static_cast<std::uint32_t>(i + 1));
        disk.entries.push_back(e);
    }
    return disk;
}

// Sent while a temporary file stands (with -f each file is written under
// one first), the signal removes it and ends the run with itself; each
// file in place is whole.
TEST_P(Signal, LeavesNoTemporaryAndNothingShort)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the signal would be the launcher's";
    }
    TempDir dir;
    const FatDisk disk = manyFiles();
    writeFile(dir.file("disk.d88"), disk.disk().bytes());
    RunOptions options;
    options.signal = GetParam().number;
    options.signalAtTemporary = true;
    ToolRun run;
    std::string cwd;
    for (int attempt = 0; attempt < 20 && !run.signalledAtTemporary; ++attempt) {
        cwd = dir.file("run" + std::to_string(attempt));
        fs::create_directory(cwd);
        run = runTool(command, {"-f", dir.file("disk.d88")}, cwd, options);
    }
    ASSERT_TRUE(run.signalledAtTemporary) << "no run was caught while a temporary file stood";
    EXPECT_EQ(run.signal, GetParam().number);
    for (const std::string& path : everythingIn(cwd)) {
        EXPECT_FALSE(isTemporary(path)) << path << " left behind";
    }
    for (const auto& [path, bytes] : treeOf(cwd)) {
        const int i = std::stoi(path.substr(1));
        EXPECT_EQ(bytes, disk.entries[static_cast<std::size_t>(i)].data) << path;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(D88get, Signal, testing::Values(
    SignalCase{"SIGINT", SIGINT}, SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGHUP", SIGHUP},
    SignalCase{"SIGQUIT", SIGQUIT}, SignalCase{"SIGALRM", SIGALRM}),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });
// clang-format on

// Without -f no temporary name stands at any time: a signal at any moment
// leaves every file in place whole, and nothing else.
TEST_P(Signal, AtAnyMomentLeavesNothingShort)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the signal would be the launcher's";
    }
    TempDir dir;
    const FatDisk disk = manyFiles();
    writeFile(dir.file("disk.d88"), disk.disk().bytes());
    bool signalled = false;
    for (const int after : {500, 1000, 2000, 4000, 8000}) {
        const std::string cwd = dir.file("run" + std::to_string(after));
        fs::create_directory(cwd);
        RunOptions options;
        options.signal = GetParam().number;
        options.signalAfterMicroseconds = after;
        const ToolRun run = runTool(command, {dir.file("disk.d88")}, cwd, options);
        EXPECT_TRUE(run.status == 0 || run.signal == GetParam().number)
            << run.status << " " << run.signal;
        signalled = signalled || run.signal == GetParam().number;
        for (const std::string& path : everythingIn(cwd)) {
            EXPECT_FALSE(isTemporary(path)) << path << " left behind";
        }
        for (const auto& [path, bytes] : treeOf(cwd)) {
            const int i = std::stoi(path.substr(1));
            EXPECT_EQ(bytes, disk.entries[static_cast<std::size_t>(i)].data) << path;
        }
    }
    EXPECT_TRUE(signalled) << "every run ended before its signal";
}

// ---- Faults -------------------------------------------------------------------------

class Faults : public testing::TestWithParam<bool> {};

// Each system call of a run failing in turn, once and from then on, with
// -f and without: the run says why and ends with 1 or 2, every file under
// its name is whole, and no temporary file stays but one it says it
// cannot remove.
TEST_P(Faults, EachFailingCallIsSaidAndLeavesNothingShort)
{
    if (!faultsCanBeInjected(command)) {
        GTEST_SKIP() << "strace cannot run the program here";
    }
    TempDir images;
    const std::string image = writeImage(images, sampleFatDisk());
    std::vector<std::string> args = {"-C", "out", image};
    if (GetParam()) {
        args.insert(args.begin(), "-f");
    }
    TempDir clean;
    fs::create_directory(clean.file("out"));
    const ToolRun reference = runTool(command, args, clean.path());
    ASSERT_EQ(reference.status, 0) << reference.err;
    const auto whole = treeOf(clean.file("out"));
    ASSERT_EQ(whole, sampleTree());

    std::vector<std::string> calls = kIoCalls;
    calls.insert(calls.end(), {"mkdirat", "fchdir", "utimensat", "getrandom", "linkat", "dup",
                               "renameat2", "link"});
    fs::remove_all(clean.file("out"));
    fs::create_directory(clean.file("out"));
    const std::map<std::string, int> counts = countCalls(command, args, clean.path(), calls);
    std::map<int, int> byStatus;
    for (const Fault& fault : everyFault(counts)) {
        TempDir dir;
        fs::create_directory(dir.file("out"));
        const ToolRun run = runWithFault(command, args, dir.path(), fault);
        ++byStatus[run.status];
        const bool saysLeftBehind =
            run.err.find("the temporary file cannot be removed") != std::string::npos;
        for (const std::string& path : everythingIn(dir.file("out"))) {
            EXPECT_TRUE(!isTemporary(path) || saysLeftBehind)
                << fault.describe() << ": " << path << " left behind";
        }
        for (const auto& [path, bytes] : treeOf(dir.file("out"))) {
            if (!isTemporary(path)) {
                EXPECT_TRUE(whole.count(path) == 1 && whole.at(path) == bytes)
                    << fault.describe() << ": " << path << " left wrong";
            }
        }
        if (run.status == 0) {
            // A call whose failure changes nothing the run keeps (a date,
            // a close of a directory).
            EXPECT_EQ(treeOf(dir.file("out")), whole) << fault.describe();
        } else if (run.status == 1 || run.status == 2) {
            // Where every write fails, standard error's fail too.
            const bool mute = fault.call == "write" && fault.onward;
            EXPECT_TRUE(run.err.rfind("d88get: ", 0) == 0 || (mute && run.err.empty()))
                << fault.describe() << ": " << run.err;
        } else if (run.status == 127) {
            // A dynamic build (a sanitizer's) failing while the system loads it.
            EXPECT_NE(run.err.find("error while loading shared libraries"), std::string::npos)
                << fault.describe() << ": " << run.err;
            EXPECT_TRUE(treeOf(dir.file("out")).empty()) << fault.describe();
        } else {
            ADD_FAILURE() << fault.describe() << ": status " << run.status << ", signal "
                          << run.signal << "\n"
                          << run.err;
        }
    }
    std::string figures;
    for (const auto& [status, runs] : byStatus) {
        figures += "; status " + std::to_string(status) + ": " + std::to_string(runs) + " runs";
    }
    RecordProperty("figures", figures);
}

INSTANTIATE_TEST_SUITE_P(D88get, Faults, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Replacing" : "Leaving");
                         });

// ---- Names outside ASCII ------------------------------------------------------------

// A name of half-width katakana (stored as the systems' single bytes) is
// written as its UTF-8 on every system, a Windows build's under Wine too,
// into a directory named outside ASCII.
TEST(Unicode, KatakanaNamesIntoADirectoryOutsideAscii)
{
    TempDir dir;
    FatDisk disk;
    FatEntry e;
    e.stored = std::string("\xb1\xb2\xb3     TXT", 11);
    e.data = randomBytes(321, 5);
    disk.entries.push_back(e);
    writeFile(dir.file("disk.d88"), disk.disk().bytes());
    const std::string out = "\xe5\x87\xba\xe5\x8a\x9b";  // 出力
    fs::create_directory(dir.file(out));
    // Under a UTF-8 locale, as a desktop's: Wine maps a Windows program's
    // names to the Unix locale's bytes, and the C locale has none for these.
    RunOptions options;
    options.locale = "C.UTF-8";
    const ToolRun run = runToolUnicode(command, {"-C", out, "disk.d88"}, dir.path(), options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(treeOf(dir.file(out)),
              (std::map<std::string, Bytes>{{"\xef\xbd\xb1\xef\xbd\xb2\xef\xbd\xb3.TXT", e.data}}));
    const ToolRun listed =
        runToolUnicode(command, {"-l", "disk.d88", "\xef\xbd\xb1\xef\xbd\xb2\xef\xbd\xb3.TXT"},
                       dir.path(), options);
    EXPECT_EQ(listed.status, 0) << listed.err;
}

}  // namespace
}  // namespace d88test
