// d88info at the edges of the systems it runs on: a closed standard output,
// a terminal given as the image, control bytes in a path, a name Windows
// holds but UTF-8 cannot, a file past 4 GiB.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "d88_builder.h"
#include "run_tool.h"

namespace d88test {
namespace {

const ToolCommand& command = toolUnderTest;

// The listing is the product: on a closed pipe d88info ends as ls does,
// with SIGPIPE, and says nothing.
TEST(Output, ClosedPipeEndsTheRun)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the signal would be the launcher's";
    }
    TempDir dir;
    writeFile(dir.file("image.d88"), wexelDisk().bytes());
    RunOptions options;
    options.closedPipe = true;
    const ToolRun run = runTool(command, {dir.file("image.d88")}, dir.path(), options);
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_EQ(run.err, "");
}

// A terminal given as the image is refused without being opened: no open
// of it is seen, so none of a terminal's open-time effects can happen.
TEST(Open, TerminalIsNeverOpened)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the host's terminals are not the launcher's files";
    }
    const WatchedTerminal terminal;
    if (terminal.path.empty()) {
        GTEST_SKIP() << terminal.why;
    }
    TempDir dir;
    const ToolRun run = runTool(command, {terminal.path}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "d88info: " + terminal.path + ": Illegal seek\n");
    EXPECT_FALSE(terminal.opened()) << terminal.path << " was opened";
}

// C1 controls in a path reach the terminal escaped: U+009B as its UTF-8
// bytes, handed over as Unicode on any system, and a raw 0x9B byte where
// a path is bytes. A character whose UTF-8 holds bytes of that range is
// shown as it is.
TEST(Open, C1ControlsInAPathAreEscaped)
{
    TempDir dir;
    const std::string csi = "\x9b";
    const std::string csiInUtf8 = "\xc2\x9b";
    const ToolRun unicode = runToolUnicode(command, {csiInUtf8 + u8"31mディスク.d88"}, dir.path());
    EXPECT_EQ(unicode.status, 1);
    const std::string shown = std::string("d88info: \\xc2\\x9b") + u8"31mディスク.d88: ";
    EXPECT_EQ(unicode.err.rfind(shown, 0), 0u) << unicode.err;
    if (!command.launcher.empty()) {
        return;
    }
    const ToolRun raw = runTool(command, {csi + "31m.d88"}, dir.path());
    EXPECT_EQ(raw.status, 1);
    EXPECT_EQ(raw.err, "d88info: \\x9b31m.d88: No such file or directory\n");
}

// A name that holds a lone surrogate (U+D800, handed over as its WTF-8
// bytes) opens no other file, not the one U+FFFD in its place would name:
// it is refused as a path that cannot be opened, and shown safely.
TEST(Open, NameWithALoneSurrogateIsRefused)
{
    TempDir dir;
    writeFile(dir.file(u8"\uFFFD.d88"), wexelDisk().bytes());
    const ToolRun run = runToolUnicode(command, {"\xed\xa0\x80.d88"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("d88info: \\xed\\xa0\\x80.d88: ", 0), 0u) << run.err;
}

// A file past 4 GiB has its size whole. The file is sparse: the Wexel disk,
// then a second disk of 2^31 - 1 bytes, whose size ends the chain of
// disks, and 2,147,138,897 bytes after it, where a size taken in 32 bits
// (4,096) would have the disk run past the file's end.
TEST(Open, FilePastFourGiB)
{
    constexpr std::uintmax_t kSize = 0x100001000u;
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < kSize) {
        GTEST_SKIP() << "a file-size limit below 4 GiB";
    }
    Disk second;
    second.size = 0x7FFFFFFFu;
    TempDir dir;
    writeFile(dir.file("image.d88"), concat({wexelDisk().bytes(), second.bytes()}));
    std::filesystem::resize_file(dir.file("image.d88"), kSize);
    const ToolRun text = runTool(command, {dir.file("image.d88")}, dir.path());
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind(command.text("file: 4294971392 bytes, 2 disks\n"), 0), 0u) << text.out;
    EXPECT_NE(text.out.find(command.text("the file holds 2147138897 bytes after the disk's end\n")),
              std::string::npos)
        << text.out;
    const ToolRun json = runTool(command, {"--json", dir.file("image.d88")}, dir.path());
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find(",\"size\":4294971392,"), std::string::npos);
}

}  // namespace
}  // namespace d88test
