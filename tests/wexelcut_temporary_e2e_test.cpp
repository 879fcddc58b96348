// wexelcut's temporary files when a run ends early or cannot tidy up:
// every signal that ends a run, sent while a temporary file stands, and a
// directory where nothing can be removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "run_tool.h"
#include "wexelcut_e2e.h"

namespace d88test {
namespace {

const ToolCommand& command = toolUnderTest;

// ---- Signals ------------------------------------------------------------------

struct SignalCase {
    const char* name;
    int number;
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class Signal : public testing::TestWithParam<SignalCase> {};

// Cuts the image in dir/image.d88 into fresh directories under `dir`, up to
// 20 times, until a run is signalled while a temporary file stands; that
// run, and its directory as `cwd`.
ToolRun runSignalledAtTemporary(const TempDir& dir, RunOptions options, std::string& cwd)
{
    options.signalAtTemporary = true;
    ToolRun run;
    for (int attempt = 0; attempt < 20 && !run.signalledAtTemporary; ++attempt) {
        cwd = dir.file("run" + std::to_string(attempt));
        std::filesystem::create_directory(cwd);
        run = runTool(command, {dir.file("image.d88")}, cwd, options);
    }
    return run;
}

// Sent while a file's temporary stands, each signal removes it and ends the
// run with itself; the files already in place stay whole.
TEST_P(Signal, RemovesTheTemporaryAndEndsTheRun)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the signal would be the launcher's";
    }
    TempDir dir;
    const Disk disk = wexelDisk();
    writeFile(dir.file("image.d88"), disk.bytes());
    RunOptions options;
    options.signal = GetParam().number;
    std::string cwd;
    const ToolRun run = runSignalledAtTemporary(dir, options, cwd);
    ASSERT_TRUE(run.signalledAtTemporary) << "no run was caught while a temporary file stood";
    EXPECT_EQ(run.signal, GetParam().number);
    const std::vector<std::string> all = theElevenNames();
    for (const std::string& name : namesIn(cwd)) {
        ASSERT_TRUE(std::binary_search(all.begin(), all.end(), name)) << name << " left behind";
    }
    for (const auto& file : filesIn(cwd)) {
        const std::string& name = file.first;
        const FileRow& row = *std::find_if(std::begin(kFiles), std::end(kFiles),
                                           [&](const FileRow& r) { return name == r.name; });
        EXPECT_EQ(file.second, plainRun(disk, row.track, row.length)) << name;
    }
}

// Started with the signal ignored, as nohup starts a program with SIGHUP,
// the run keeps it ignored and cuts every file.
TEST_P(Signal, IgnoredStaysIgnored)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the signal would be the launcher's";
    }
    TempDir dir;
    const Disk disk = wexelDisk();
    writeFile(dir.file("image.d88"), disk.bytes());
    RunOptions options;
    options.ignored = GetParam().number;
    options.signal = GetParam().number;
    std::string cwd;
    const ToolRun run = runSignalledAtTemporary(dir, options, cwd);
    ASSERT_TRUE(run.signalledAtTemporary) << "no run was caught while a temporary file stood";
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    expectElevenFiles(cwd);
}

// A table: one row to a line.
// clang-format off
const SignalCase kSignalCases[] = {
    {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT},
    {"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2}, {"SIGALRM", SIGALRM}, {"SIGVTALRM", SIGVTALRM},
    {"SIGPROF", SIGPROF}, {"SIGXCPU", SIGXCPU},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Wexelcut, Signal, testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.name); });
// ---- Temporary files that cannot be removed ----------------------------------

// Takes the append-only flag off the directory open as `fd`.
void clearAppendOnly(int fd)
{
#ifdef FS_IOC_SETFLAGS
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0) {
        flags &= ~FS_APPEND_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
#else
    (void)fd;
#endif
}

// A directory made append-only (chattr +a) while the object lives: files
// can be made in it, but none renamed or removed. Root alone may do it.
// Whatever ends the test, the flag goes: the object's end takes it off,
// and should the test be killed first (a timeout, a crash), a watcher
// process takes it off once this one is gone, so that the directory can
// be removed. The watcher is in a session of its own and not this
// process's child, so that what kills this process's group or its
// children leaves it be; it learns of this process's end from a pipe
// whose only writer this process holds.
class AppendOnly {
public:
    explicit AppendOnly(const std::string& path)
    {
#ifdef FS_IOC_SETFLAGS
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && startWatcher()) {
            flags |= FS_APPEND_FL;
            set = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
#else
        (void)path;
#endif
    }
    ~AppendOnly()
    {
        if (set) {
            clearAppendOnly(fd);
        }
        if (watcher >= 0) {
            close(watcher);
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    AppendOnly(const AppendOnly&) = delete;
    AppendOnly& operator=(const AppendOnly&) = delete;

    bool set = false;

private:
    // Starts the watcher; false when it cannot be, and then no flag is set.
    bool startWatcher()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            return false;
        }
        const pid_t child = fork();
        if (child == 0) {
            // The child's own child is the watcher, left to init.
            if (setsid() < 0 || fork() != 0) {
                _exit(0);
            }
            close(ends[1]);
            char byte = 0;
            while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
            }
            clearAppendOnly(fd);
            _exit(0);
        }
        close(ends[0]);
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) {
            close(ends[1]);
            return false;
        }
        watcher = ends[1];
        return true;
    }

    int fd = -1;
    int watcher = -1;  // the pipe's writing end: closed, it frees the watcher
};

// The cut into an append-only directory: the temporary file of each name,
// its random part among them.
struct LeftBehind {
    ToolRun run;
    std::vector<std::string> said;         // each file's temporary, in the cut's order
    std::vector<std::string> randomParts;  // theirs, as 16 hex digits
};

LeftBehind cutIntoAppendOnly(const std::string& cwd, const std::string& image,
                             const ToolCommand& cut = command)
{
    LeftBehind result;
    result.run = runTool(cut, {image}, cwd);
    std::istringstream lines(withoutReasons(result.run.err));
    std::string line;
    const std::regex temporary(R"(\.([A-Z0-9]+)\.[0-9]+-([0-9a-f]{16})\.tmp)");
    std::smatch match;
    for (std::size_t i = 0; std::getline(lines, line); ++i) {
        const std::string name = line.substr(0, line.find(':'));
        if (i % 2 == 1 && std::regex_match(name, match, temporary)) {
            result.said.push_back(name);
            result.randomParts.push_back(match[2]);
        }
    }
    return result;
}

// Each file that cannot be written is said, and so is the temporary file
// the system would not let go: its name, which is what the directory holds.
TEST(Temporary, OneThatCannotBeRemovedIsNamed)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), wexelDisk().bytes());
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    const AppendOnly appendOnly(cwd);
    if (!appendOnly.set) {
        GTEST_SKIP() << "no append-only directory here (chattr +a needs root and ext4 or tmpfs)";
    }
    const LeftBehind left = cutIntoAppendOnly(cwd, dir.file("image.d88"));
    EXPECT_EQ(left.run.status, 2);
    EXPECT_EQ(left.run.out, command.text(progressLines()));
    ASSERT_EQ(left.said.size(), 11u) << left.run.err;
    std::string err;
    for (std::size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(left.said[i].rfind(std::string(".") + kFiles[i].name + ".", 0), 0u);
        err += cannotWrite(kFiles[i].name) + leftBehind(left.said[i]);
    }
    EXPECT_EQ(withoutReasons(left.run.err), command.text(err));
    std::vector<std::string> said = left.said;
    std::sort(said.begin(), said.end());
    EXPECT_EQ(namesIn(cwd), said);
}

// A temporary file's name cannot be foreseen: its random part differs from
// one file to the next and from one run to the next.
TEST(Temporary, NamesCarryARandomPart)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), wexelDisk().bytes());
    std::vector<std::string> parts;
    for (const char* run : {"run1", "run2"}) {
        const std::string cwd = dir.file(run);
        std::filesystem::create_directory(cwd);
        const AppendOnly appendOnly(cwd);
        if (!appendOnly.set) {
            GTEST_SKIP()
                << "no append-only directory here (chattr +a needs root and ext4 or tmpfs)";
        }
        const LeftBehind left = cutIntoAppendOnly(cwd, dir.file("image.d88"));
        ASSERT_EQ(left.randomParts.size(), 11u) << left.run.err;
        parts.insert(parts.end(), left.randomParts.begin(), left.randomParts.end());
    }
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(std::unique(parts.begin(), parts.end()), parts.end());
}

#ifdef WITHOUT_RANDOM
// Where getrandom is refused, the names draw on the random device; where no
// random source answers at all, they count up, one for each file in turn.
TEST(Temporary, NamesWithoutGetrandom)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the sandbox is this system's";
    }
    TempDir dir;
    writeFile(dir.file("image.d88"), wexelDisk().bytes());
    std::vector<std::string> counted;
    for (int i = 0; i < 11; ++i) {
        char part[17];
        std::snprintf(part, sizeof part, "%016x", i);
        counted.push_back(part);
    }
    for (const char* mode : {"getrandom", "none"}) {
        const std::string cwd = dir.file(mode);
        std::filesystem::create_directory(cwd);
        const AppendOnly appendOnly(cwd);
        if (!appendOnly.set) {
            GTEST_SKIP()
                << "no append-only directory here (chattr +a needs root and ext4 or tmpfs)";
        }
        ToolCommand sandboxed = command;
        sandboxed.launcher = {WITHOUT_RANDOM, mode};
        const LeftBehind left = cutIntoAppendOnly(cwd, dir.file("image.d88"), sandboxed);
        ASSERT_EQ(left.randomParts.size(), 11u) << left.run.err;
        if (std::string(mode) == "none") {
            EXPECT_EQ(left.randomParts, counted);
        } else {
            std::vector<std::string> parts = left.randomParts;
            std::sort(parts.begin(), parts.end());
            EXPECT_EQ(std::unique(parts.begin(), parts.end()), parts.end());
            EXPECT_EQ(
                std::find_first_of(parts.begin(), parts.end(), counted.begin(), counted.end()),
                parts.end());
        }
    }
}
#endif

}  // namespace
}  // namespace d88test
