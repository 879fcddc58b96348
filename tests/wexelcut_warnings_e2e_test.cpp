// What wexelcut says beyond the progress lines: a warning for each sector
// a file was cut from that the image stores with an error, the system's
// reason after a failure's own line, text from outside shown so that it
// cannot reorder or garble the terminal's line, the locale's bare UTF-8
// codeset, and temporary names where the system has no random source.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "run_tool.h"
#include "wexelcut_e2e.h"

namespace d88test {
namespace {

const ToolCommand& command = toolUnderTest;

// ---- Sectors stored with an error -------------------------------------------

// "NAME: sector C H R N is stored with status XX.", and as deleted data, and
// both, in Shift-JIS.
std::string sectorId(const std::string& name, int c, int h, int r)
{
    return name + ": \x83\x5a\x83\x4e\x83\x5e C " + std::to_string(c) + " H " + std::to_string(h) +
           " R " + std::to_string(r) + " N 1 \x82\xcd";
}

const std::string kStored =
    "\x82\xc5\x8b\x4c\x98\x5e\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7.\n";
const std::string kAsDeleted =
    "\x8d\xed\x8f\x9c\x83\x66\x81\x5b\x83\x5e\x82\xc6\x82\xb5\x82\xc4\x8b"
    "\x4c\x98\x5e\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7.\n";
const std::string kStatusWord = "\x83\x58\x83\x65\x81\x5b\x83\x5e\x83\x58 ";

std::string withStatus(const std::string& name, int c, int h, int r, const std::string& status)
{
    return sectorId(name, c, h, r) + kStatusWord + status + " " + kStored;
}

std::string asDeleted(const std::string& name, int c, int h, int r)
{
    return sectorId(name, c, h, r) + kAsDeleted;
}

std::string withStatusAsDeleted(const std::string& name, int c, int h, int r,
                                const std::string& status)
{
    return sectorId(name, c, h, r) + kStatusWord + status + " \x82\xcc" + kAsDeleted;
}

struct StoredCase {
    const char* name;
    std::function<void(Disk&)> mark;
    std::string err;  // the warnings, in the order of the files
};

void PrintTo(const StoredCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredWithError : public testing::TestWithParam<StoredCase> {};

// The file is cut as the image stores it, whole, and the status stays 0:
// nothing of the cut failed. Each sector it was cut from that the image
// says was dumped with an error, or as deleted data, is named once for
// each file cut from it.
TEST_P(StoredWithError, IsSaidAndTheFileCutWhole)
{
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    Disk disk = wexelDisk();
    GetParam().mark(disk);
    writeFile(dir.file("image.d88"), disk.bytes());
    const ToolRun run = runTool(command, {dir.file("image.d88")}, cwd);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, command.text(progressLines()));
    EXPECT_EQ(run.err, command.text(GetParam().err));
    expectElevenFiles(cwd);
}

// Track 10, R 3: PAGE02's third sector (C 5 H 0). Track 19 is PAGE05's
// first and PAGE04's 33rd.
// A table: one row to a line.
// clang-format off
const StoredCase kStoredCases[] = {
    {"DataCrcError", [](Disk& d) { d.tracks[10][2].status = 0xB0; }, withStatus("PAGE02", 5, 0, 3, "B0")},
    {"DeletedData", [](Disk& d) { d.tracks[13][0].deleted = 0x10; }, asDeleted("PAGE03", 6, 1, 1)},
    {"BothOnTheLastSector", [](Disk& d) { d.tracks[52][5].status = 0xA0; d.tracks[52][5].deleted = 0x10; }, withStatusAsDeleted("ENDING", 26, 0, 6, "A0")},
    {"EachSectorOnce", [](Disk& d) { d.tracks[10][15].status = 0xE0; d.tracks[11][0].status = 0x01; }, withStatus("PAGE02", 5, 0, 16, "E0") + withStatus("PAGE02", 5, 1, 1, "01")},
    {"OneSectorOfTwoFiles", [](Disk& d) { d.tracks[19][0].status = 0xF0; }, withStatus("PAGE04", 9, 1, 1, "F0") + withStatus("PAGE05", 9, 1, 1, "F0")},
    // Another byte in the deleted-data field is not the mark.
    {"OtherDeletedByte", [](Disk& d) { d.tracks[10][2].deleted = 0x01; }, ""},
    // A sector no file is cut from says nothing.
    {"OutsideTheFiles", [](Disk& d) { d.tracks[60][0].status = 0xB0; d.tracks[9][3].status = 0xB0; }, ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Wexelcut, StoredWithError, testing::ValuesIn(kStoredCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sector past where a run broke off was not cut: no word of how it is
// stored, nor of the sectors the file before it was cut from at the same
// places of its run (PAGE01's R 11 and R 12), which are said once, for
// PAGE01. The one before it was.
TEST(StoredWithError, OnlyTheSectorsRead)
{
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    Disk disk = wexelDisk();
    disk.tracks[2][10].status = 0xC0;
    disk.tracks[2][11].status = 0xC0;
    disk.tracks[10][9].status = 0xB0;
    disk.tracks[10][11].status = 0xB0;
    disk.tracks[10].erase(disk.tracks[10].begin() + 10);
    writeFile(dir.file("image.d88"), disk.bytes());
    const ToolRun run = runTool(command, {dir.file("image.d88")}, cwd);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(
        run.err,
        command.text(withStatus("PAGE01", 1, 0, 11, "C0") + withStatus("PAGE01", 1, 0, 12, "C0") +
                     withStatus("PAGE02", 5, 0, 10, "B0") + readOnly("PAGE02", 9728, 2560)));
}

// In a UTF-8 locale, in UTF-8.
TEST(StoredWithError, InTheLocalesEncoding)
{
    if (command.crlf) {
        GTEST_SKIP() << "Windows writes to a pipe in Shift-JIS whatever the locale";
    }
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    Disk disk = wexelDisk();
    disk.tracks[10][2].status = 0xB0;
    disk.tracks[10][3].deleted = 0x10;
    disk.tracks[10][4].status = 0xA0;
    disk.tracks[10][4].deleted = 0x10;
    writeFile(dir.file("image.d88"), disk.bytes());
    RunOptions options;
    options.locale = "C.UTF-8";
    const ToolRun run = runTool(command, {dir.file("image.d88")}, cwd, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        run.err,
        u8"PAGE02: セクタ C 5 H 0 R 3 N 1 はステータス B0 で記録されています.\n"
        u8"PAGE02: セクタ C 5 H 0 R 4 N 1 は削除データとして記録されています.\n"
        u8"PAGE02: セクタ C 5 H 0 R 5 N 1 はステータス A0 の削除データとして記録されています.\n");
}

// ---- The system's reason -------------------------------------------------------

// "wexelcut: PATH: REASON": the system's words for the error, as this
// process's C library has them; a Windows program's are its own.
void expectReason(const std::string& line, const std::string& path, int error)
{
    if (command.crlf) {
        const std::regex said(
            "wexelcut: " +
            std::regex_replace(path, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
            ": [^\r\n]+\r\n");
        EXPECT_TRUE(std::regex_match(line, said)) << line;
        return;
    }
    EXPECT_EQ(line, "wexelcut: " + path + ": " + std::strerror(error) + "\n");
}

// After the open's own line, which stays as it is, the reason it failed.
TEST(Reason, OfAnOpenThatFails)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("dir.d88"));
    const struct {
        std::string path;
        int error;
    } kOpens[] = {{dir.file("absent.d88"), ENOENT}, {dir.file("dir.d88"), EISDIR}};
    for (const auto& open : kOpens) {
        const ToolRun run = runTool(command, {open.path}, dir.path());
        EXPECT_EQ(run.status, 1);
        const std::string own = command.text(kCannotOpen);
        ASSERT_EQ(run.err.substr(0, own.size()), own) << open.path;
        expectReason(run.err.substr(own.size()), open.path, open.error);
    }
}

// After "cannot write", the reason the file could not be: a directory
// standing under its name, which no rename replaces.
TEST(Reason, OfAFileThatCannotBeWritten)
{
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    std::filesystem::create_directory(cwd + "/PAGE02");
    writeFile(dir.file("image.d88"), wexelDisk().bytes());
    const ToolRun run = runTool(command, {dir.file("image.d88")}, cwd);
    EXPECT_EQ(run.status, 2);
    const std::string own = command.text(cannotWrite("PAGE02"));
    ASSERT_EQ(run.err.substr(0, own.size()), own) << run.err;
    expectReason(run.err.substr(own.size()), "PAGE02", EISDIR);
}

// A file-size limit fails the write (or, for PAGE02, whose bytes wait in
// the C library's buffer, the close): the reason is that call's.
TEST(Reason, OfAWriteThatFails)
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
    EXPECT_EQ(run.status, 2);
    std::string err;
    for (const FileRow& row : kFiles) {
        err += cannotWrite(row.name) + "wexelcut: " + row.name + ": " + std::strerror(EFBIG) + "\n";
    }
    EXPECT_EQ(run.err, err);
}

// ---- Text from outside ---------------------------------------------------------

// The bidirectional controls, which reorder the rest of the line, and
// bytes that are no UTF-8, in the program's name and in a path: each byte
// escaped, the rest as it is.
TEST(Shown, ReorderingAndBrokenTextEscaped)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the names would be the launcher's to hand over";
    }
    TempDir dir;
    RunOptions options;
    options.argv0 =
        "wexel\xe2\x80\xae"
        "cut";
    ToolRun run = runTool(command, {}, dir.path(), options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Usage: wexel\\xe2\\x80\\xaecut [d88file]\n");

    const std::string path = dir.file(
        "a\xe2\x81\xa6"
        "b\xd8\x9c\xff\xe3\x83\x87.d88");
    run = runTool(command, {path}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(withoutReasons(run.err), kCannotOpen);
    EXPECT_NE(run.err.find(dir.path() + "/a\\xe2\\x81\\xa6b\\xd8\\x9c\\xff\xe3\x83\x87.d88: "),
              std::string::npos)
        << run.err;
}

// ---- The locale ----------------------------------------------------------------

struct CodesetCase {
    const char* name;
    const char* lcAll;
    const char* lcCtype;
    bool utf8;
};

void PrintTo(const CodesetCase& c, std::ostream* os)
{
    *os << c.name;
}

class BareCodeset : public testing::TestWithParam<CodesetCase> {};

// A locale named by its codeset alone, as macOS's ssh sends LC_CTYPE=UTF-8,
// asks for UTF-8 as a full name does.
TEST_P(BareCodeset, SaysTheEncoding)
{
    if (command.crlf) {
        GTEST_SKIP() << "Windows writes to a pipe in Shift-JIS whatever the locale";
    }
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    writeFile(dir.file("image.d88"), wexelDisk().bytes());
    RunOptions options;
    options.locale = GetParam().lcAll;
    options.environment = {{"LC_CTYPE", GetParam().lcCtype}, {"LANG", ""}};
    const ToolRun run = runTool(command, {dir.file("image.d88")}, cwd, options);
    EXPECT_EQ(run.status, 0);
    const std::string recognised =
        GetParam().utf8 ? std::string(u8"WEXEL(X1版)を認識しました.\n") : kRecognised;
    EXPECT_EQ(run.out.substr(0, recognised.size()), recognised);
}

// A table: one row to a line.
// clang-format off
const CodesetCase kCodesetCases[] = {
    {"LcCtype", "", "UTF-8", true},
    {"LcAll", "UTF-8", "", true},
    {"LowerCase", "", "utf8", true},
    {"WithModifier", "", "UTF-8@euro", true},
    {"OtherCodeset", "", "SJIS", false},
    {"LongerName", "", "UTF-80", false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Wexelcut, BareCodeset, testing::ValuesIn(kCodesetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- No random source ------------------------------------------------------------

#ifdef WITHOUT_RANDOM
// The cut in a sandbox that gives no random bits: getrandom refused, and
// with "none" the random device too.
ToolRun cutWithoutRandom(const std::string& mode, const std::string& image, const std::string& cwd)
{
    ToolCommand sandboxed = command;
    sandboxed.launcher = {WITHOUT_RANDOM, mode};
    return runTool(sandboxed, {image}, cwd);
}

class NoRandomSource : public testing::TestWithParam<const char*> {};

// Every file is made all the same, and nothing is left beside them.
TEST_P(NoRandomSource, EveryFileIsCut)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the sandbox is this system's";
    }
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    writeFile(dir.file("image.d88"), wexelDisk().bytes());
    const ToolRun run = cutWithoutRandom(GetParam(), dir.file("image.d88"), cwd);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, progressLines());
    expectElevenFiles(cwd);
}

INSTANTIATE_TEST_SUITE_P(Wexelcut, NoRandomSource, testing::Values("getrandom", "none"),
                         [](const auto& info) { return std::string(info.param); });

// Counted names can be foreseen and planted: a link standing under each of
// the first ones is passed over, never written through, and stays.
TEST(NoRandomSource, PlantedNamesArePassedOver)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the sandbox is this system's";
    }
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    writeFile(dir.file("image.d88"), wexelDisk().bytes());
    const Bytes victim = {'k', 'e', 'e', 'p'};
    writeFile(cwd + "/victim", victim);
    const ToolRun run = cutWithoutRandom("plant", dir.file("image.d88"), cwd);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(cwd + "/victim"), victim);
    const std::map<std::string, Bytes> files = filesIn(cwd);
    EXPECT_EQ(files.size(), 12u);
    EXPECT_EQ(files.at("PAGE01"), plainRun(wexelDisk(), 2, 0x7300));
    int planted = 0;
    for (const std::string& name : namesIn(cwd)) {
        if (std::regex_match(name, std::regex(R"(\.PAGE01\.[0-9]+-000000000000000[0-2]\.tmp)"))) {
            ++planted;
        }
    }
    EXPECT_EQ(planted, 3);
}
#endif

}  // namespace
}  // namespace d88test
