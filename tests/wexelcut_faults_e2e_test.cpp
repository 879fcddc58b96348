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

}  // namespace
}  // namespace d88test
