// wexelcut at the edges of the systems it runs on, as a hostile user or a
// bad day leaves them: a closed or full standard output, an image under
// one of the files' names, a terminal given as the image, control bytes in
// names, a name Windows holds but UTF-8 cannot, a file past 4 GiB.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "run_tool.h"
#include "wexelcut_e2e.h"

namespace d88test {
namespace {

const ToolCommand& command = toolUnderTest;

// The Wexel disk without sector 11 of track 10: PAGE02 breaks off after
// 2,560 of its 9,728 bytes and is still made, with a zero tail.
Disk brokenOff()
{
    Disk disk = wexelDisk();
    disk.tracks[10].erase(disk.tracks[10].begin() + 10);
    return disk;
}

// ---- Standard output that cannot be written ------------------------------------

struct LostOutputCase {
    const char* name;
    bool closedPipe;
    const char* outPath;
};

void PrintTo(const LostOutputCase& c, std::ostream* os)
{
    *os << c.name;
}

class LostOutput : public testing::TestWithParam<LostOutputCase> {};

// `wexelcut damaged.d88 | head -n 1`: the progress lines are lost, the cut
// is not. Every file is made, the message is said, and the status is the
// damaged image's.
TEST_P(LostOutput, CutGoesOnWithItsStatus)
{
    const Disk disk = brokenOff();
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    writeFile(dir.file("image.d88"), disk.bytes());
    RunOptions options;
    options.closedPipe = GetParam().closedPipe;
    options.outPath = GetParam().outPath;
    const ToolRun run = runTool(command, {dir.file("image.d88")}, cwd, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, command.text(readOnly("PAGE02", 0x2600, 2560)));
    expectElevenFiles(cwd, nullptr, "PAGE02", 2560);
}

// A table: one row to a line.
// clang-format off
const LostOutputCase kLostOutputCases[] = {
    {"ClosedPipe", true, ""},
    {"FullDevice", false, "/dev/full"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Wexelcut, LostOutput, testing::ValuesIn(kLostOutputCases),
                         [](const auto& info) { return std::string(info.param.name); });
// ---- The image under one of the files' names ----------------------------------

struct KeptCase {
    const char* name;
    const char* file;  // the file whose name is the image's
    bool hardLink;     // a second name of an image elsewhere, not the image's only one
};

void PrintTo(const KeptCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeptImage : public testing::TestWithParam<KeptCase> {};

// The image is never replaced by a file cut from it, on any system (Windows
// could not replace the name of the open image at all): that one file is
// refused and said, and the others are cut.
TEST_P(KeptImage, IsNotReplaced)
{
    const KeptCase& p = GetParam();
    const Disk disk = wexelDisk();
    const Bytes image = disk.bytes();
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    std::string arg = p.file;
    if (p.hardLink) {
        writeFile(dir.file("image.d88"), image);
        ASSERT_EQ(link(dir.file("image.d88").c_str(), (cwd + "/" + p.file).c_str()), 0);
        arg = dir.file("image.d88");
    } else {
        writeFile(cwd + "/" + p.file, image);
    }
    const ToolRun run = runTool(command, {arg}, cwd);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, command.text(progressLines()));
    EXPECT_EQ(run.err, command.text(isImage(p.file)));
    EXPECT_EQ(readFile(cwd + "/" + p.file), image);
    expectElevenFiles(cwd, p.file);
}

// A table: one row to a line.
// clang-format off
const KeptCase kKeptCases[] = {
    {"ImageNamedAsTheFirstFile", "PAGE01", false},
    {"ImageNamedAsTheLastFile", "ENDING", false},
    {"HardLinkToTheImage", "PAGE05", true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Wexelcut, KeptImage, testing::ValuesIn(kKeptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- What is not a regular file, and names -------------------------------------

// CSI, which a terminal takes as the start of an escape sequence: the C1
// byte, and U+009B as UTF-8.
const std::string kCsi = "\x9b";
const std::string kCsiInUtf8 = "\xc2\x9b";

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
    EXPECT_EQ(withoutReasons(run.err), command.text(kCannotOpen));
    EXPECT_FALSE(terminal.opened()) << terminal.path << " was opened";
}

// A path's C1 controls, raw or as UTF-8, reach the terminal escaped; a
// character whose UTF-8 holds such bytes is shown as it is.
TEST(Open, C1ControlsInAPathAreEscaped)
{
    const std::string target = readErrorPath(command);
    if (target.empty()) {
        GTEST_SKIP() << "no path whose read fails here";
    }
    TempDir dir;
    const std::string name = kCsi + "2J" + u8"ディスク" + kCsiInUtf8 + "31m.d88";
    ASSERT_EQ(symlink(target.c_str(), dir.file(name).c_str()), 0);
    const ToolRun run = runTool(command, {name}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("wexelcut: \\x9b2J") + u8"ディスク" +
                           "\\xc2\\x9b31m.d88: Input/output error\n");
}

// The name the program was started by, in its usage text, is shown as a
// path is.
TEST(Start, ProgramNameIsShownSafely)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "argv[0] would be the launcher's";
    }
    TempDir dir;
    RunOptions options;
    options.argv0 = "wexel\x1b]0;title\x07" + kCsi + "2J" + kCsiInUtf8 + "cut";
    const std::string usage = "Usage: wexel\\x1b]0;title\\x07\\x9b2J\\xc2\\x9bcut [d88file]\n";
    const ToolRun wrong = runTool(command, {}, dir.path(), options);
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.err, usage);
    const ToolRun help = runTool(command, {"--help"}, dir.path(), options);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usage + kHelp);
}

// A name that holds a lone surrogate, which NTFS allows, opens no other
// file: not the one a U+FFFD in its place would name. The arguments are
// WTF-8, the surrogate's own three bytes, as the Unicode launcher hands
// them on.
TEST(Open, NameWithALoneSurrogateIsRefused)
{
    TempDir dir;
    writeFile(dir.file(u8"\uFFFD.d88"), wexelDisk().bytes());
    writeFile(dir.file(u8"\uFFFD\uFFFD.d88"), wexelDisk().bytes());
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    // U+D800 and U+DFFF alone, and a low surrogate before a high one.
    for (const char* name :
         {"\xed\xa0\x80.d88", "\xed\xbf\xbf.d88", "\xed\xb0\x80\xed\xa0\x80.d88"}) {
        const ToolRun run = runToolUnicode(command, {dir.file(name)}, cwd);
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_EQ(withoutReasons(run.err), command.text(kCannotOpen)) << name;
        EXPECT_TRUE(namesIn(cwd).empty()) << name;
    }
}

// An image in a file past 4 GiB is cut as any other: a size taken in 32
// bits would see a file of 4 KiB. The file is sparse.
TEST(Open, ImagePastFourGiB)
{
    constexpr std::uintmax_t kSize = 0x100001000u;
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < kSize) {
        GTEST_SKIP() << "a file-size limit below 4 GiB";
    }
    const Disk disk = wexelDisk();
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    std::filesystem::resize_file(dir.file("image.d88"), kSize);
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    const ToolRun run = runTool(command, {dir.file("image.d88")}, cwd);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, command.text(progressLines()));
    expectElevenFiles(cwd);
}

}  // namespace
}  // namespace d88test
