// d88get as a user runs it: listing a disk's files, taking them out, some
// of them by PATH, over files and links that stand already, on damaged and
// hostile disks, and against mtools reading the same disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <sstream>

#include "d88get_e2e.h"
#include "wexelcut_version.h"

namespace d88test {
namespace {

namespace fs = std::filesystem;
const ToolCommand& command = toolUnderTest;

const std::string kUsage = "usage: d88get [-d N] [-C DIR] [-f] [-l] IMAGE [PATH...]\n";

// A run into a fresh directory `out` of `dir`, the image beside it.
struct Taken {
    ToolRun run;
    std::string out;
};

Taken takeInto(const TempDir& dir, const std::string& image, std::vector<std::string> args = {},
               const RunOptions& options = {})
{
    const std::string out = dir.file("out");
    fs::create_directories(out);
    args.insert(args.begin(), {"-C", "out", image});
    return {runTool(command, args, dir.path(), options), out};
}

// ---- Listing and taking out ----------------------------------------------------

// Each line of -l: the size (or "-" for a directory), the type, the path;
// every file and directory once, nothing written.
TEST(List, SaysEachFileSizeTypeAndPath)
{
    TempDir dir;
    const std::string image = writeImage(dir, sampleFatDisk());
    const ToolRun run = runTool(command, {"-l", image}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::map<std::string, std::string> sizes;
    std::istringstream lines(run.out);
    const std::regex line(R"( *(\d+|-)  (\S+) +(\S+)\r?)");
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        sizes[m[3]] = m[1];
    }
    const std::map<std::string, std::string> expected = {
        {"README.TXT", "13"},     {"DATA.BIN", "3000"},      {"GAMES/", "-"},
        {"GAMES/RUN.BAS", "700"}, {"GAMES/BIG.DAT", "5000"}, {"GAMES/EMPTY/", "-"}};
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(everythingIn(dir.path()), std::set<std::string>{"disk.d88"});
}

// Every file under its host path, every directory made (an empty one too),
// quietly.
TEST(Take, WritesEveryFileAndDirectory)
{
    TempDir dir;
    const Taken taken = takeInto(dir, writeImage(dir, sampleFatDisk()));
    EXPECT_EQ(taken.run.status, 0) << taken.run.err;
    EXPECT_EQ(taken.run.out, "");
    EXPECT_EQ(taken.run.err, "");
    EXPECT_EQ(treeOf(taken.out), sampleTree());
    EXPECT_EQ(directoriesOf(taken.out), (std::set<std::string>{"GAMES", "GAMES/EMPTY"}));
}

// Into the current directory when no -C is given; the disk by -d.
TEST(Take, IntoTheCurrentDirectoryFromTheDiskAsked)
{
    TempDir dir;
    writeImage(dir, sampleFatDisk());
    fs::create_directory(dir.file("here"));
    const ToolRun run = runTool(command, {"-d", "0", "../disk.d88"}, dir.file("here"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(treeOf(dir.file("here")), sampleTree());
}

// The directory's date becomes the file's modification time, as local time.
TEST(Take, SetsTheFilesDate)
{
    TempDir dir;
    RunOptions options;
    options.environment = {{"TZ", "UTC"}};
    const Taken taken = takeInto(dir, writeImage(dir, sampleFatDisk()), {}, options);
    ASSERT_EQ(taken.run.status, 0) << taken.run.err;
    std::tm when{};
    when.tm_year = 2001 - 1900;
    when.tm_mon = 1;
    when.tm_mday = 3;
    when.tm_hour = 4;
    when.tm_min = 5;
    when.tm_sec = 6;
    struct stat info {};
    ASSERT_EQ(stat((taken.out + "/GAMES/RUN.BAS").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, timegm(&when));
}

// mtools, a trusted reader of FAT12, takes the same files with the same
// bytes and dates out of the same sectors written as a raw image.
TEST(Take, AgreesWithMtools)
{
    ToolCommand mcopy;
    mcopy.tool = "mcopy";
    TempDir dir;
    writeFile(dir.file("disk.img"), sampleFatDisk().raw());
    fs::create_directory(dir.file("mtools"));
    RunOptions options;
    options.environment = {{"TZ", "UTC"}, {"MTOOLS_NO_VFAT", "1"}};
    const ToolRun reference =
        runTool(mcopy, {"-s", "-m", "-n", "-i", "disk.img", "::*", "mtools/"}, dir.path(), options);
    if (reference.status != 0) {
        GTEST_SKIP() << "mcopy cannot run here: " << reference.err;
    }
    const Taken taken = takeInto(dir, writeImage(dir, sampleFatDisk()), {}, options);
    ASSERT_EQ(taken.run.status, 0) << taken.run.err;
    const auto ours = treeOf(taken.out);
    ASSERT_EQ(ours, treeOf(dir.file("mtools")));
    EXPECT_EQ(directoriesOf(taken.out), directoriesOf(dir.file("mtools")));
    for (const auto& file : ours) {
        struct stat mine {};
        struct stat theirs {};
        ASSERT_EQ(stat((taken.out + "/" + file.first).c_str(), &mine), 0);
        ASSERT_EQ(stat((dir.file("mtools") + "/" + file.first).c_str(), &theirs), 0);
        EXPECT_EQ(mine.st_mtime, theirs.st_mtime) << file.first;
    }
}

// ---- PATHs ------------------------------------------------------------------------

struct PathCase {
    const char* name;
    std::vector<std::string> paths;
    std::vector<std::string> taken;
    int status;
    const char* said;  // on standard error
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class Paths : public testing::TestWithParam<PathCase> {};

// PATHs choose files, a directory's path every file under it; letters in
// either case; a PATH that names nothing is said, and the rest is taken.
TEST_P(Paths, ChooseTheFiles)
{
    TempDir dir;
    const Taken taken = takeInto(dir, writeImage(dir, sampleFatDisk()), GetParam().paths);
    EXPECT_EQ(taken.run.status, GetParam().status) << taken.run.err;
    std::map<std::string, Bytes> expected;
    const auto all = sampleTree();
    for (const std::string& path : GetParam().taken) {
        expected[path] = all.at(path);
    }
    EXPECT_EQ(treeOf(taken.out), expected);
    EXPECT_EQ(taken.run.err, command.text(GetParam().said));
}

// clang-format off
const PathCase kPathCases[] = {
    {"OneFile", {"README.TXT"}, {"README.TXT"}, 0, ""},
    {"TwoFiles", {"DATA.BIN", "GAMES/RUN.BAS"}, {"DATA.BIN", "GAMES/RUN.BAS"}, 0, ""},
    {"ADirectory", {"GAMES"}, {"GAMES/BIG.DAT", "GAMES/RUN.BAS"}, 0, ""},
    {"ADirectoryWithSlashes", {"/GAMES/"}, {"GAMES/BIG.DAT", "GAMES/RUN.BAS"}, 0, ""},
    {"EitherCase", {"games/run.bas"}, {"GAMES/RUN.BAS"}, 0, ""},
    {"DotSlash", {"./README.TXT"}, {"README.TXT"}, 0, ""},
    {"NotAPrefix", {"GAM"}, {}, 2, "d88get: GAM: no such file or directory on the disk\n"},
    {"NothingOnTheDisk", {"NOPE", "README.TXT"}, {"README.TXT"}, 2,
     "d88get: NOPE: no such file or directory on the disk\n"},
    {"AfterDashDash", {"--", "README.TXT"}, {"README.TXT"}, 0, ""},
    // The whole disk, as a path of no name.
    {"Dot", {"."}, {"DATA.BIN", "GAMES/BIG.DAT", "GAMES/RUN.BAS", "README.TXT"}, 0, ""},
    {"Slash", {"/"}, {"DATA.BIN", "GAMES/BIG.DAT", "GAMES/RUN.BAS", "README.TXT"}, 0, ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(D88get, Paths, testing::ValuesIn(kPathCases),
                         [](const testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- What stands already ----------------------------------------------------------

// A file under a file's name is left and said (status 2), the others
// written; -f replaces it.
TEST(Existing, FileIsLeftUnlessForced)
{
    TempDir dir;
    const std::string image = writeImage(dir, sampleFatDisk());
    fs::create_directories(dir.file("out"));
    writeFile(dir.file("out/README.TXT"), {'m', 'i', 'n', 'e'});
    Taken taken = takeInto(dir, image);
    EXPECT_EQ(taken.run.status, 2);
    EXPECT_EQ(taken.run.err,
              command.text("d88get: README.TXT: exists: left as it is (-f replaces it)\n"));
    auto expected = sampleTree();
    expected["README.TXT"] = {'m', 'i', 'n', 'e'};
    EXPECT_EQ(treeOf(taken.out), expected);

    taken = takeInto(dir, image, {"-f"});
    EXPECT_EQ(taken.run.status, 0) << taken.run.err;
    EXPECT_EQ(treeOf(taken.out), sampleTree());
}

// A link planted under a file's name is never followed: left as it is,
// or with -f replaced by the file itself; what it leads to is untouched.
TEST(Existing, LinkUnderAFileNameIsNeverFollowed)
{
    TempDir dir;
    const std::string image = writeImage(dir, sampleFatDisk());
    fs::create_directories(dir.file("out"));
    fs::create_directories(dir.file("elsewhere"));
    writeFile(dir.file("elsewhere/target"), {'k', 'e', 'e', 'p'});
    fs::create_symlink("../elsewhere/target", dir.file("out/README.TXT"));
    fs::create_symlink("../elsewhere/nothing", dir.file("out/DATA.BIN"));
    Taken taken = takeInto(dir, image);
    EXPECT_EQ(taken.run.status, 2);
    EXPECT_TRUE(fs::is_symlink(dir.file("out/README.TXT")));
    // Wine shows a Windows program no link that leads nowhere: it is
    // replaced, never followed.
    EXPECT_TRUE(command.crlf || fs::is_symlink(dir.file("out/DATA.BIN")));
    EXPECT_FALSE(fs::exists(dir.file("elsewhere/nothing")));

    taken = takeInto(dir, image, {"-f"});
    EXPECT_EQ(taken.run.status, 0) << taken.run.err;
    EXPECT_EQ(treeOf(taken.out), sampleTree());
    EXPECT_FALSE(fs::is_symlink(dir.file("out/README.TXT")));
    EXPECT_EQ(readFile(dir.file("elsewhere/target")), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(everythingIn(dir.file("elsewhere")), std::set<std::string>{"target"});
}

struct StandingCase {
    const char* name;
    bool link;  // a link to a directory elsewhere; else a file
};

void PrintTo(const StandingCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnderADirectoryName : public testing::TestWithParam<StandingCase> {};

// A link (to a directory elsewhere) or a file under a directory's name is
// refused and said, with -f too; nothing is written under it or through it,
// and the other files are written.
TEST_P(UnderADirectoryName, IsRefused)
{
    TempDir dir;
    const std::string image = writeImage(dir, sampleFatDisk());
    fs::create_directories(dir.file("out"));
    fs::create_directories(dir.file("elsewhere"));
    if (GetParam().link) {
        fs::create_directory_symlink("../elsewhere", dir.file("out/GAMES"));
    } else {
        writeFile(dir.file("out/GAMES"), {'x'});
    }
    const Taken taken = takeInto(dir, image, {"-f"});
    EXPECT_EQ(taken.run.status, 2);
    EXPECT_NE(taken.run.err.find(command.text("d88get: GAMES: not a directory (a link or a file "
                                              "stands there): nothing written under it\n")),
              std::string::npos)
        << taken.run.err;
    EXPECT_TRUE(everythingIn(dir.file("elsewhere")).empty());
    auto expected = sampleTree();
    expected.erase("GAMES/BIG.DAT");
    expected.erase("GAMES/RUN.BAS");
    if (!GetParam().link) {
        expected["GAMES"] = {'x'};
    }
    EXPECT_EQ(treeOf(taken.out), expected);
}

INSTANTIATE_TEST_SUITE_P(D88get, UnderADirectoryName,
                         testing::Values(StandingCase{"Link", true}, StandingCase{"File", false}),
                         [](const testing::TestParamInfo<StandingCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Command line, image and disk -------------------------------------------------

struct WrongCase {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const WrongCase& c, std::ostream* os)
{
    *os << c.name;
}

class WrongCommandLine : public testing::TestWithParam<WrongCase> {};

TEST_P(WrongCommandLine, SaysTheUsage)
{
    TempDir dir;
    writeImage(dir, sampleFatDisk());
    const ToolRun run = runTool(command, GetParam().args, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, command.text(kUsage));
    EXPECT_EQ(everythingIn(dir.path()), std::set<std::string>{"disk.d88"});
}

// clang-format off
const WrongCase kWrongCases[] = {
    {"Nothing", {}},
    {"UnknownOption", {"-x", "disk.d88"}},
    {"DiskWithoutNumber", {"disk.d88", "-d"}},
    {"DiskNotANumber", {"-d", "one", "disk.d88"}},
    {"DiskNegative", {"-d", "-1", "disk.d88"}},
    {"DirectoryWithoutName", {"disk.d88", "-C"}},
    {"DirectoryEmpty", {"-C", "", "disk.d88"}},
    {"OptionsAlone", {"-f", "-l"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(D88get, WrongCommandLine, testing::ValuesIn(kWrongCases),
                         [](const testing::TestParamInfo<WrongCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CommandLine, HelpAndVersion)
{
    TempDir dir;
    ToolRun run = runTool(command, {"--help"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind(command.text(kUsage), 0), 0u) << run.out;
    EXPECT_NE(run.out.find("d88get(1)"), std::string::npos);
    run = runTool(command, {"--version"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, command.text(std::string("d88get ") + kVersion + "\n"));
}

// Options grouped and joined to their values, and after the image.
TEST(CommandLine, OptionsGroupedJoinedAndAfterTheImage)
{
    TempDir dir;
    writeImage(dir, sampleFatDisk());
    fs::create_directory(dir.file("out"));
    writeFile(dir.file("out/README.TXT"), {'o', 'l', 'd'});
    const ToolRun run = runTool(command, {"disk.d88", "-fd0", "-Cout"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(treeOf(dir.file("out")), sampleTree());
}

TEST(Image, NoFileSystemIsSaid)
{
    TempDir dir;
    writeFile(dir.file("wexel.d88"), wexelDisk().bytes());
    const ToolRun run = runTool(command, {"wexel.d88"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, command.text("d88get: wexel.d88: disk 0: no file system recognised\n"));
    EXPECT_EQ(everythingIn(dir.path()), std::set<std::string>{"wexel.d88"});
}

TEST(Image, ADiskTheImageLacksIsSaid)
{
    TempDir dir;
    writeImage(dir, sampleFatDisk());
    const ToolRun run = runTool(command, {"-d", "1", "disk.d88"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, command.text("d88get: disk.d88: no disk 1: the image holds 1\n"));
}

TEST(Image, TheSecondDiskIsRead)
{
    TempDir dir;
    FatDisk second = sampleFatDisk();
    second.entries.resize(1);
    writeFile(dir.file("two.d88"), concat({wexelDisk().bytes(), second.disk().bytes()}));
    fs::create_directory(dir.file("out"));
    const ToolRun run = runTool(command, {"-d", "1", "-C", "out", "two.d88"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(treeOf(dir.file("out")),
              (std::map<std::string, Bytes>{{"README.TXT", sampleTree().at("README.TXT")}}));
}

TEST(Image, MissingImageAndDirectoryAreSaid)
{
    TempDir dir;
    writeImage(dir, sampleFatDisk());
    ToolRun run = runTool(command, {"nope.d88"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, command.text("d88get: nope.d88: No such file or directory\n"));
    run = runTool(command, {"-C", "nodir", "disk.d88"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, command.text("d88get: nodir: No such file or directory\n"));
    EXPECT_EQ(everythingIn(dir.path()), std::set<std::string>{"disk.d88"});
}

// ---- Damage -----------------------------------------------------------------------

// A size past the chain's end: written with what the chain holds, said,
// status 2; the other files whole.
TEST(Damage, ASizePastTheChainIsWrittenAsFarAsItGoes)
{
    TempDir dir;
    FatDisk disk = sampleFatDisk();
    disk.entries[1].size = 9999;
    const Taken taken = takeInto(dir, writeImage(dir, disk));
    EXPECT_EQ(taken.run.status, 2);
    EXPECT_EQ(taken.run.err.rfind("d88get: DATA.BIN: incomplete: ", 0), 0u) << taken.run.err;
    auto tree = treeOf(taken.out);
    const Bytes data = tree["DATA.BIN"];
    ASSERT_GE(data.size(), 3000u);
    ASSERT_LT(data.size(), 9999u);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 3000), sampleTree().at("DATA.BIN"));
    tree.erase("DATA.BIN");
    auto expected = sampleTree();
    expected.erase("DATA.BIN");
    EXPECT_EQ(tree, expected);
}

// A sector of a file the image lacks: the file is said incomplete.
TEST(Damage, AMissingSectorIsSaid)
{
    TempDir dir;
    FatDisk disk = sampleFatDisk();
    // DATA.BIN's second cluster (3), its first sector.
    disk.missing = {14 + 2};
    const Taken taken = takeInto(dir, writeImage(dir, disk));
    EXPECT_EQ(taken.run.status, 2);
    EXPECT_EQ(taken.run.err.rfind("d88get: DATA.BIN: incomplete: ", 0), 0u) << taken.run.err;
    EXPECT_EQ(treeOf(taken.out).at("README.TXT"), sampleTree().at("README.TXT"));
}

}  // namespace
}  // namespace d88test
