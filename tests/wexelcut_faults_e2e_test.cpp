// wexelcut as a user runs it: inputs that are not image files, failing
// calls, and output that cannot be written.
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
#include "failing_calls.h"
#include "fault_injection.h"
#include "run_tool.h"
#include "tool/wexelcut.h"
#include "wexelcut_e2e.h"
#include "wexelcut_version.h"

namespace d88test {

namespace {

const ToolCommand& command = toolUnderTest;

Bytes prefix(const Bytes& bytes, std::size_t size)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size));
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

// The calls through which the cut reaches its image and its files are the
// ones its table of system calls makes, each of them: the program under
// strace makes as many of each kind as the table counts for the same run
// here, so that failing the table's calls fails every call a drive or a
// directory could fail (the fault tests, tests/cut_faults_test.cpp).
TEST(Faults, EveryCallOnAFileIsOneOfTheTables)
{
    if (!faultsCanBeInjected(command)) {
        GTEST_SKIP() << "strace cannot run the program here";
    }
    TempDir images;
    const std::string image = writeSpreadImage(images);
    TempDir traced;
    const std::map<std::string, int> calls = tracedCalls(command, {image}, traced.path(), image);
    ASSERT_EQ(filesIn(traced.path()).size(), 11u);

    TempDir here;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(here.path());
    std::string program = "wexelcut";
    std::string path = image;
    char* argv[] = {program.data(), path.data(), nullptr};
    arm({});
    const int status = wexelcutMain(2, argv, failingCalls());
    std::fflush(stdout);
    std::filesystem::current_path(before);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(filesIn(here.path()), filesIn(traced.path()));
    const std::map<std::string, int> counted = kindsOf(callCounts());
    EXPECT_EQ(calls, counted);
    EXPECT_GT(counted.at("pread"), 3) << "the image is read in pieces";
    std::string figures;
    for (const auto& [kind, count] : calls) {
        figures += " " + kind + " " + std::to_string(count);
    }
    RecordProperty("calls", figures);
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

}  // namespace
}  // namespace d88test
