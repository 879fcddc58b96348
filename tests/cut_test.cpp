// The cut as data: recognition, and each file's outcome (its state, the
// bytes read, the sectors its run stepped to), on images built for each
// case, cut in a directory of the test's own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "cli/shown.h"
#include "d88_builder.h"
#include "tool/cut.h"
#include "tool/cut_lines.h"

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
    run.whole = cutFile(image, page02(), run.outcome);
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

TEST(Cut, WholeFile)
{
    const Disk disk = d88test::wexelDisk();
    const CutRun run = cut(disk);
    EXPECT_TRUE(run.whole);
    EXPECT_EQ(run.outcome.state, CutState::kWhole);
    EXPECT_EQ(run.outcome.wanted, 0x2600);
    EXPECT_EQ(run.outcome.got, 0x2600);
    ASSERT_EQ(run.outcome.sectorCount, 38);
    expectSector(run.outcome.sectors[0], 10, 5, 0, 1, true);
    expectSector(run.outcome.sectors[15], 10, 5, 0, 16, true);
    expectSector(run.outcome.sectors[16], 11, 5, 1, 1, true);
    expectSector(run.outcome.sectors[32], 12, 6, 0, 1, true);
    expectSector(run.outcome.sectors[37], 12, 6, 0, 6, true);
    EXPECT_EQ(run.file, d88test::plainRun(disk, 10, 0x2600));
}

// The run breaks off at its 11th sector, which is missing: ten sectors read,
// the file of full length with a zero tail, and the sectors from the 11th
// on not read.
TEST(Cut, ShortFile)
{
    Disk disk = d88test::wexelDisk();
    const Bytes expected = d88test::plainRun(disk, 10, 10 * 256);
    disk.tracks[10].erase(disk.tracks[10].begin() + 10);
    const CutRun run = cut(disk);
    EXPECT_FALSE(run.whole);
    EXPECT_EQ(run.outcome.state, CutState::kShort);
    EXPECT_EQ(run.outcome.got, 10 * 256);
    ASSERT_EQ(run.outcome.sectorCount, 38);
    expectSector(run.outcome.sectors[9], 10, 5, 0, 10, true);
    expectSector(run.outcome.sectors[10], 10, 5, 0, 11, false);
    expectSector(run.outcome.sectors[37], 12, 6, 0, 6, false);
    Bytes file = expected;
    file.resize(0x2600, 0);
    EXPECT_EQ(run.file, file);
}

// A sector shorter than 256 bytes ends the run there too.
TEST(Cut, ShortSectorEndsTheRun)
{
    Disk disk = d88test::wexelDisk();
    disk.tracks[11][2].data.resize(128);
    const CutRun run = cut(disk);
    EXPECT_EQ(run.outcome.state, CutState::kShort);
    EXPECT_EQ(run.outcome.got, 18 * 256);
    expectSector(run.outcome.sectors[17], 11, 5, 1, 2, true);
    expectSector(run.outcome.sectors[18], 11, 5, 1, 3, false);
}

TEST(Cut, FirstSectorMissingReadsNothing)
{
    Disk disk = d88test::wexelDisk();
    disk.tracks.erase(10);
    const CutRun run = cut(disk);
    EXPECT_FALSE(run.whole);
    EXPECT_EQ(run.outcome.state, CutState::kNotRead);
    EXPECT_EQ(run.outcome.got, 0);
    EXPECT_FALSE(run.outcome.sectors[0].read);
    EXPECT_TRUE(run.file.empty());
}

// A directory standing under the name: read whole, not written.
TEST(Cut, UnwritableFile)
{
    const CutRun run = cut(d88test::wexelDisk(), [](const std::string& dir) {
        std::filesystem::create_directory(dir + "/PAGE02");
    });
    EXPECT_FALSE(run.whole);
    EXPECT_EQ(run.outcome.state, CutState::kNotWritten);
    EXPECT_EQ(run.outcome.got, 0x2600);
    EXPECT_TRUE(run.outcome.sectors[37].read);
}

// An outcome handed in again, as a caller that keeps one for every run
// does, holds this run's sectors alone.
TEST(Cut, OutcomeReusedHoldsThisRunAlone)
{
    d88test::TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    d88test::writeFile(dir.file("image.d88"), d88test::wexelDisk().bytes());
    std::filesystem::current_path(dir.path());
    D88Image image;
    ASSERT_TRUE(image.open("image.d88"));
    ASSERT_TRUE(recognise(image));
    CutOutcome outcome;
    std::memset(&outcome, 0x5A, sizeof outcome);
    EXPECT_TRUE(cutFile(image, cutTable()[0], outcome));
    EXPECT_EQ(outcome.sectorCount, 115);
    EXPECT_TRUE(cutFile(image, page02(), outcome));
    EXPECT_EQ(outcome.sectorCount, 38);
    EXPECT_EQ(outcome.got, 0x2600);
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

// A path as a message shows it: control characters escaped, everything
// else as it is, cut short rather than overrun.
struct ShownCase {
    const char* name;
    const char* text;
    std::size_t size;
    const char* shown;
};

void PrintTo(const ShownCase& c, std::ostream* os)
{
    *os << c.name;
}

class Shown : public testing::TestWithParam<ShownCase> {};

TEST_P(Shown, EscapesControlCharacters)
{
    char dest[64];
    std::memset(dest, '#', sizeof dest);
    const ShownCase& p = GetParam();
    EXPECT_EQ(shown(p.text, dest, p.size), dest);
    EXPECT_STREQ(dest, p.shown);
    // Nothing past the room given is touched.
    for (std::size_t i = p.size; i < sizeof dest; ++i) {
        ASSERT_EQ(dest[i], '#') << i;
    }
}

// A table: one row to a line.
// clang-format off
const ShownCase kShownCases[] = {
    {"Plain", "disk 1.d88", 64, "disk 1.d88"},
    {"Empty", "", 64, ""},
    {"Escape", "\x1b[2J.d88", 64, "\\x1b[2J.d88"},
    {"UnitSeparatorAndDelete", "a\x1f\x7f", 64, "a\\x1f\\x7f"},
    {"NewlineAndTab", "a\nb\tc", 64, "a\\x0ab\\x09c"},
    {"Utf8AsItIs", u8"ディスク", 64, u8"ディスク"},
    {"RoomForTheEndAlone", "abc", 1, ""},
    {"FitsWithRoomForAnEscape", "ab", 6, "ab"},
    {"CutShort", "abcdefgh", 8, "abcd"},
    {"WholeEscapeFits", "abc\x1b", 8, "abc\\x1b"},
    {"CutBeforeAnEscape", "abc\x1b", 7, "abc"},
    // C1 controls: a byte 0x80 to 0x9F outside UTF-8, and U+0080 to U+009F
    // as UTF-8 writes them, both bytes escaped.
    {"C1Csi", "a\x9b" "2J", 64, "a\\x9b2J"},
    {"C1Edges", "\x80\x9f\xa0\x7e", 64, "\\x80\\x9f\xa0~"},
    {"C1InUtf8", "\xc2\x9b" "31m", 64, "\\xc2\\x9b31m"},
    {"C1EdgesInUtf8", "\xc2\x80\xc2\x9f\xc2\xa0", 64, "\\xc2\\x80\\xc2\\x9f\xc2\xa0"},
    // Bytes of that range inside a well-formed sequence are its character's.
    {"Utf8WithSuchBytes", "\xe3\x83\x87\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", 64, "\xe3\x83\x87\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
    // Sequences that are not well-formed: each such byte alone.
    {"ShiftJisLeadBytes", "\x83\x66\x83\x42", 64, "\\x83f\\x83B"},
    {"Overlong", "\xc0\x9b\xc1\x81", 64, "\xc0\\x9b\xc1\\x81"},
    {"OverlongThreeBytes", "\xe0\x9f\xbf", 64, "\xe0\\x9f\xbf"},
    {"EncodedSurrogate", "\xed\xa0\x80", 64, "\xed\xa0\\x80"},
    {"PastTheLastCodePoint", "\xf4\x90\x80\x80", 64, "\xf4\\x90\\x80\\x80"},
    {"SequenceCutShort", "\xe3\x83", 64, "\xe3\\x83"},
    {"SequenceBrokenByAnAsciiByte", "\xe3\x83" "A", 64, "\xe3\\x83A"},
    {"LoneContinuation", "\xbf\x8f", 64, "\xbf\\x8f"},
    // A character is never cut in half by the room.
    {"CharacterFits", "a\xe3\x83\x87", 6, "a\xe3\x83\x87"},
    {"CharacterNotSplit", "ab\xe3\x83\x87", 6, "ab"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cut, Shown, testing::ValuesIn(kShownCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cut, ShownWithNoRoomWritesNothing)
{
    char dest[4] = {'#', '#', '#', '#'};
    shown("abc", dest, 0);
    EXPECT_EQ(dest[0], '#');
}

TEST(Cut, LinesOfEachOutcome)
{
    CutOutcome outcome{};
    CutLine lines[kMaxCutLines];
    outcome.state = CutState::kNotRead;
    ASSERT_EQ(cutLines(outcome, lines), 1);
    EXPECT_EQ(lines[0].text, &kCannotReadText);
    EXPECT_TRUE(lines[0].error);

    outcome = {CutState::kShort, 512, 256, 0, {}, {}};
    ASSERT_EQ(cutLines(outcome, lines), 2);
    EXPECT_EQ(lines[0].text, &kCuttingText);
    EXPECT_FALSE(lines[0].error);
    EXPECT_EQ(lines[1].text, &kReadOnlyText);
    EXPECT_TRUE(lines[1].error);

    outcome = {CutState::kNotWritten, 512, 256, 0, {}, {}};
    ASSERT_EQ(cutLines(outcome, lines), 3);
    EXPECT_EQ(lines[1].text, &kReadOnlyText);
    EXPECT_EQ(lines[2].text, &kCannotWriteText);

    outcome = {CutState::kNotWritten, 512, 512, 0, {}, {}};
    ASSERT_EQ(cutLines(outcome, lines), 2);
    EXPECT_EQ(lines[1].text, &kCannotWriteText);

    outcome = {CutState::kWhole, 512, 512, 0, {}, {}};
    ASSERT_EQ(cutLines(outcome, lines), 1);
    EXPECT_EQ(lines[0].text, &kCuttingText);
    EXPECT_FALSE(lines[0].aboutTemporary);

    outcome = {CutState::kIsImage, 512, 512, 0, {}, {}};
    ASSERT_EQ(cutLines(outcome, lines), 2);
    EXPECT_EQ(lines[1].text, &kIsImageText);
    EXPECT_TRUE(lines[1].error);

    // A read error of the image is the run's to say, once: no line of the
    // file's own.
    outcome = {CutState::kReadError, 512, 256, 0, {}, {}};
    EXPECT_EQ(cutLines(outcome, lines), 0);

    // A temporary file that could not be removed is said after the file.
    outcome = {CutState::kNotWritten, 512, 256, 0, {}, ".PAGE01.7-0123456789abcdef.tmp"};
    ASSERT_EQ(cutLines(outcome, lines), 4);
    EXPECT_EQ(lines[2].text, &kCannotWriteText);
    EXPECT_FALSE(lines[2].aboutTemporary);
    EXPECT_EQ(lines[3].text, &kLeftBehindText);
    EXPECT_TRUE(lines[3].error);
    EXPECT_TRUE(lines[3].aboutTemporary);
}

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
