// The cut as data: recognition, and each file's outcome (its state, the
// bytes read, the sectors its run stepped to), on images built for each
// case, cut in a directory of the test's own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "tool/cut.h"
#include "tool/cut_lines.h"
#include "tool/safe_write.h"

namespace {

using d88test::Bytes;
using d88test::Disk;

// PAGE02's row: track 10 (C 5 H 0), 38 sectors, over tracks 10, 11, 12.
const CutEntry& page02()
{
    return cutTable()[1];
}

struct CutRun {
    CutOutcome outcome;
    bool whole;
    Bytes file;  // empty when no file was written
};

CutRun cut(const Disk& disk, const std::function<void(const std::string& dir)>& prepare = {})
{
    d88test::TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    d88test::writeFile(dir.file("image.d88"), disk.bytes());
    if (prepare) {
        prepare(dir.path());
    }
    std::filesystem::current_path(dir.path());
    D88Image image;
    CutRun run{};
    EXPECT_TRUE(image.open("image.d88"));
    EXPECT_TRUE(recognise(image));
    FileWriter files;
    run.whole = cutFile(image, page02(), files, run.outcome);
    struct stat info {};
    if (stat("PAGE02", &info) == 0 && S_ISREG(info.st_mode)) {
        run.file = d88test::readFile("PAGE02");
    }
    std::filesystem::current_path(before);
    return run;
}

void expectSector(const CutSector& s, int track, int c, int h, int r, bool read)
{
    EXPECT_EQ(s.at.track, track);
    EXPECT_EQ(s.at.c, c);
    EXPECT_EQ(s.at.h, h);
    EXPECT_EQ(s.at.r, r);
    EXPECT_EQ(s.at.n, 1);
    EXPECT_EQ(s.read, read) << "track " << track << " R " << r;
}

// One damage to the standard disk, and what cutting PAGE02 then gives:
// its state, the bytes read, and some of the sectors its run stepped to.
struct SectorCheck {
    int index;  // in the run
    int track, c, h, r;
    bool read;
};

struct CutCase {
    const char* name;
    std::function<void(Disk&)> damage;
    std::function<void(const std::string& dir)> prepare;
    CutState state;
    int got;
    int sectorCount;
    std::vector<SectorCheck> sectors;
    bool written;  // a file stands under the name: the bytes read, a zero tail
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutPage02 : public testing::TestWithParam<CutCase> {};

TEST_P(CutPage02, SaysWhatBecameOfTheFile)
{
    const CutCase& p = GetParam();
    Disk disk = d88test::wexelDisk();
    if (p.damage) {
        p.damage(disk);
    }
    const CutRun run = cut(disk, p.prepare);
    EXPECT_EQ(run.whole, p.state == CutState::kWhole);
    EXPECT_EQ(run.outcome.state, p.state);
    EXPECT_EQ(run.outcome.wanted, 0x2600);
    EXPECT_EQ(run.outcome.got, p.got);
    ASSERT_EQ(run.outcome.sectorCount, p.sectorCount);
    for (const SectorCheck& s : p.sectors) {
        expectSector(run.outcome.sectors[s.index], s.track, s.c, s.h, s.r, s.read);
    }
    if (p.written) {
        Bytes file = d88test::plainRun(d88test::wexelDisk(), 10, p.got);
        file.resize(0x2600, 0);
        EXPECT_EQ(run.file, file);
    } else {
        EXPECT_TRUE(run.file.empty());
    }
}

// A table: one row to a line.
// clang-format off
const CutCase kCutCases[] = {
    {"WholeFile", {}, {}, CutState::kWhole, 0x2600, 38,
     {{0, 10, 5, 0, 1, true}, {15, 10, 5, 0, 16, true}, {16, 11, 5, 1, 1, true}, {32, 12, 6, 0, 1, true}, {37, 12, 6, 0, 6, true}}, true},
    // The run breaks off at its 11th sector, which is missing: ten sectors
    // read, and the sectors from the 11th on not read.
    {"ShortFile", [](Disk& d) { d.tracks[10].erase(d.tracks[10].begin() + 10); }, {}, CutState::kShort, 10 * 256, 38,
     {{9, 10, 5, 0, 10, true}, {10, 10, 5, 0, 11, false}, {37, 12, 6, 0, 6, false}}, true},
    // A sector shorter than 256 bytes ends the run there too.
    {"ShortSectorEndsTheRun", [](Disk& d) { d.tracks[11][2].data.resize(128); }, {}, CutState::kShort, 18 * 256, 38,
     {{17, 11, 5, 1, 2, true}, {18, 11, 5, 1, 3, false}}, true},
    {"FirstSectorMissingReadsNothing", [](Disk& d) { d.tracks.erase(10); }, {}, CutState::kNotRead, 0, 38,
     {{0, 10, 5, 0, 1, false}}, false},
    // A directory standing under the name: read whole, not written.
    {"UnwritableFile", {}, [](const std::string& dir) { std::filesystem::create_directory(dir + "/PAGE02"); }, CutState::kNotWritten, 0x2600, 38,
     {{37, 12, 6, 0, 6, true}}, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cut, CutPage02, testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The cut selects its disk itself: after recognise, after another disk was
// selected, and with no selection at all.
TEST(Cut, SelectsItsDiskItself)
{
    d88test::TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    Disk other;
    other.tracks[10] = d88test::plainTrack(10);
    d88test::writeFile(dir.file("image.d88"),
                       d88test::concat({d88test::wexelDisk().bytes(), other.bytes()}));
    std::filesystem::current_path(dir.path());
    D88Image image;
    ASSERT_TRUE(image.open("image.d88"));
    FileWriter files;
    CutOutcome outcome;
    EXPECT_TRUE(cutFile(image, page02(), files, outcome));
    EXPECT_EQ(outcome.got, 0x2600);
    ASSERT_TRUE(image.selectDisk(1));
    image.setSectorRange(1, 1);
    EXPECT_TRUE(cutFile(image, page02(), files, outcome));
    EXPECT_EQ(outcome.got, 0x2600);
    EXPECT_EQ(d88test::readFile("PAGE02"), d88test::plainRun(d88test::wexelDisk(), 10, 0x2600));
    std::filesystem::current_path(before);
}

// An outcome handed in again, as a caller that keeps one for every run
// does, holds this run's sectors alone, and its lines name no temporary
// file from what the bytes held before.
TEST(Cut, OutcomeReusedHoldsThisRunAlone)
{
    d88test::TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    d88test::writeFile(dir.file("image.d88"), d88test::wexelDisk().bytes());
    std::filesystem::current_path(dir.path());
    D88Image image;
    ASSERT_TRUE(image.open("image.d88"));
    ASSERT_TRUE(recognise(image));
    FileWriter files;
    CutOutcome outcome;
    std::memset(&outcome, 0x5A, sizeof outcome);
    EXPECT_TRUE(cutFile(image, cutTable()[0], files, outcome));
    EXPECT_EQ(outcome.sectorCount, 115);
    EXPECT_TRUE(cutFile(image, page02(), files, outcome));
    EXPECT_EQ(outcome.sectorCount, 38);
    EXPECT_EQ(outcome.got, 0x2600);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_FALSE(outcome.sectors[0].deleted);
    EXPECT_EQ(outcome.sectors[0].status, 0);
    std::filesystem::current_path(before);
    CutLine lines[kMaxCutLines];
    ASSERT_EQ(cutLines(outcome, lines), 1);
    EXPECT_EQ(lines[0].text, &kCuttingText);
}

// A file that cannot be read names no temporary file, whatever the
// outcome handed in held.
TEST(Cut, FileNotReadNamesNoTemporary)
{
    d88test::TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    Disk disk = d88test::wexelDisk();
    disk.tracks[10].clear();
    d88test::writeFile(dir.file("image.d88"), disk.bytes());
    std::filesystem::current_path(dir.path());
    D88Image image;
    ASSERT_TRUE(image.open("image.d88"));
    FileWriter files;
    CutOutcome outcome;
    std::memset(&outcome, 0x5A, sizeof outcome);
    EXPECT_FALSE(cutFile(image, page02(), files, outcome));
    EXPECT_EQ(outcome.state, CutState::kNotRead);
    EXPECT_STREQ(outcome.leftBehind, "");
    std::filesystem::current_path(before);
}

// The file kept from being replaced is the last one named; a name that
// cannot be looked at keeps none.
TEST(Cut, KeptFileIsTheLastNamed)
{
    d88test::TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::uint8_t data[] = {1, 2, 3};
    char left[kTemporaryNameSize];
    d88test::writeFile("image.d88", Bytes{9});
    FileWriter files;
    files.keep("image.d88");
    std::memset(left, 'x', sizeof left);
    EXPECT_EQ(files.replace("image.d88", data, sizeof data, left), Replaced::kKeptFile);
    EXPECT_STREQ(left, "") << "no temporary file is left behind";
    files.keep("missing.d88");
    std::memset(left, 'x', sizeof left);
    EXPECT_EQ(files.replace("image.d88", data, sizeof data, left), Replaced::kYes);
    EXPECT_STREQ(left, "");
    EXPECT_EQ(d88test::readFile("image.d88"), (Bytes{1, 2, 3}));
    std::filesystem::current_path(before);
}

// The lines as the page shows them: the UTF-8 form, arguments in.
TEST(Cut, LinesAsText)
{
    char line[256];
    EXPECT_EQ(
        formatText(line, sizeof line, &kReadOnlyText, "PAGE02", 9728, 2560),
        static_cast<int>(std::strlen(u8"PAGE02: 9728 バイト中 2560 バイトしか読み込めません.\n")));
    EXPECT_STREQ(line, u8"PAGE02: 9728 バイト中 2560 バイトしか読み込めません.\n");
    formatText(line, sizeof line, &kCuttingText, "ENDING", 0, 0);
    EXPECT_STREQ(line, "cutting ... ENDING\n");
}

// The lines of each kind of outcome, in order, as the page shows them: the
// stream, then the text in UTF-8 with its arguments in.
struct LinesCase {
    const char* name;
    CutState state;
    int got;
    const char* leftBehind;
    std::vector<std::string> lines;
    // The sectors the run stepped to, and the error of a file not written.
    std::vector<CutSector> sectors = {};
    int error = 0;
};

void PrintTo(const LinesCase& c, std::ostream* os)
{
    *os << c.name;
}

// Sectors of PAGE02's run as the image stores them.
CutSector stored(int r, std::uint8_t status, bool deleted, bool read = true)
{
    return {{10, 5, 0, r, 1}, read, status, deleted};
}

class CutLines : public testing::TestWithParam<LinesCase> {};

TEST_P(CutLines, OfEachOutcome)
{
    const LinesCase& p = GetParam();
    CutOutcome outcome{};
    outcome.state = p.state;
    outcome.wanted = 512;
    outcome.got = p.got;
    outcome.error = p.error;
    std::snprintf(outcome.leftBehind, sizeof outcome.leftBehind, "%s", p.leftBehind);
    // Past the sectors of the run, what a sector stored with an error holds:
    // never looked at.
    std::fill(std::begin(outcome.sectors), std::end(outcome.sectors), stored(1, 0xFF, true));
    outcome.sectorCount = static_cast<int>(p.sectors.size());
    std::copy(p.sectors.begin(), p.sectors.end(), outcome.sectors);
    CutLine lines[kMaxCutLines];
    const int count = cutLines(outcome, lines);
    std::vector<std::string> said;
    for (int i = 0; i < count; ++i) {
        char text[256];
        formatCutLine(text, sizeof text, lines[i], page02(), outcome);
        said.push_back(std::string(lines[i].error ? "stderr " : "stdout ") + text);
    }
    EXPECT_EQ(said, p.lines);
}

const char kTemporary[] = ".PAGE02.7-0123456789abcdef.tmp";

// The system's reason a directory under the name gives.
const std::string kNotWrittenReason =
    std::string("stderr wexelcut: PAGE02: ") + std::strerror(EISDIR) + "\n";

// A table: one row to a line.
// clang-format off
const LinesCase kLinesCases[] = {
    {"Whole", CutState::kWhole, 512, "", {"stdout cutting ... PAGE02\n"}},
    {"Short", CutState::kShort, 256, "", {"stdout cutting ... PAGE02\n", u8"stderr PAGE02: 512 バイト中 256 バイトしか読み込めません.\n"}},
    {"NotRead", CutState::kNotRead, 0, "", {u8"stderr PAGE02: ディスクから読み込めません.\n"}},
    {"ShortNotWritten", CutState::kNotWritten, 256, "", {"stdout cutting ... PAGE02\n", u8"stderr PAGE02: 512 バイト中 256 バイトしか読み込めません.\n", u8"stderr PAGE02: 書き込めません.\n", kNotWrittenReason}, {}, EISDIR},
    {"WholeNotWritten", CutState::kNotWritten, 512, "", {"stdout cutting ... PAGE02\n", u8"stderr PAGE02: 書き込めません.\n", kNotWrittenReason}, {}, EISDIR},
    {"IsImage", CutState::kIsImage, 512, "", {"stdout cutting ... PAGE02\n", u8"stderr PAGE02: 読み込み中のイメージファイルなので上書きしません.\n"}},
    // A read error of the image is the run's to say, once.
    {"ReadError", CutState::kReadError, 256, "", {}},
    // A temporary file that could not be removed is said after the file.
    {"TemporaryLeftBehind", CutState::kNotWritten, 256, kTemporary, {"stdout cutting ... PAGE02\n", u8"stderr PAGE02: 512 バイト中 256 バイトしか読み込めません.\n", u8"stderr PAGE02: 書き込めません.\n", kNotWrittenReason, u8"stderr .PAGE02.7-0123456789abcdef.tmp: 一時ファイルを削除できません.\n"}, {}, EISDIR},
    // A sector stored with an error: one line for each, after the file's
    // first, with its ID and what the image says of it; the file is whole.
    {"StoredWithErrors", CutState::kWhole, 512, "", {"stdout cutting ... PAGE02\n", u8"stderr PAGE02: セクタ C 5 H 0 R 2 N 1 はステータス B0 で記録されています.\n", u8"stderr PAGE02: セクタ C 5 H 0 R 3 N 1 は削除データとして記録されています.\n", u8"stderr PAGE02: セクタ C 5 H 0 R 4 N 1 はステータス 0A の削除データとして記録されています.\n"},
     {stored(1, 0, false), stored(2, 0xB0, false), stored(3, 0, true), stored(4, 0x0A, true)}},
    // A sector not read says nothing of how it is stored.
    {"NotReadSaysNoStatus", CutState::kShort, 256, "", {"stdout cutting ... PAGE02\n", u8"stderr PAGE02: 512 バイト中 256 バイトしか読み込めません.\n"},
     {stored(1, 0, false), stored(2, 0xA0, true, false)}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cut, CutLines, testing::ValuesIn(kLinesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The signature is bytes 1 to 16 of the first disk's boot sector.
struct RecogniseCase {
    const char* name;
    std::function<Bytes()> image;
    bool recognised;
};

void PrintTo(const RecogniseCase& c, std::ostream* os)
{
    *os << c.name;
}

class Recognise : public testing::TestWithParam<RecogniseCase> {};

TEST_P(Recognise, ReadsTheFirstDisksBootSector)
{
    d88test::TempDir dir;
    d88test::writeFile(dir.file("image.d88"), GetParam().image());
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    EXPECT_EQ(recognise(image), GetParam().recognised);
}

Disk signatureAt(int offset)
{
    Disk disk = d88test::wexelDisk();
    Bytes& boot = disk.tracks[0][0].data;
    std::fill(boot.begin(), boot.begin() + 17, 0);
    std::copy(d88test::kWexelSignature, d88test::kWexelSignature + 16, boot.begin() + offset);
    return disk;
}

// A table: one row to a line.
// clang-format off
const RecogniseCase kRecogniseCases[] = {
    {"Wexel", [] { return d88test::wexelDisk().bytes(); }, true},
    {"SignatureAtByte0", [] { return signatureAt(0).bytes(); }, false},
    {"SignatureAtByte1", [] { return signatureAt(1).bytes(); }, true},
    {"NoBootSector", [] { Disk d = d88test::wexelDisk(); d.tracks.erase(0); return d.bytes(); }, false},
    {"RightDiskSecond", [] { Disk other; other.tracks[0] = d88test::plainTrack(0); return d88test::concat({other.bytes(), d88test::wexelDisk().bytes()}); }, false},
    {"Empty", [] { return Bytes(); }, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cut, Recognise, testing::ValuesIn(kRecogniseCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
