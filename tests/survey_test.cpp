// The survey of an image, as data: the states of table entries, each
// track's walk and the findings, on small images written out byte by byte
// with the format's offsets as numbers, not through the builder or the
// reader's constants.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "inspect/listing.h"
#include "inspect/survey.h"
#include "survey_images.h"

namespace d88test {
namespace {

Survey& survey = testSurvey();

struct SurveyCase {
    const char* name;
    std::function<Bytes()> image;
    int disk;
    int tableEntries;
    int headerSize;
    std::vector<std::pair<int, EntryState>> entries;  // some entries' states
    std::vector<std::string> tracks;                  // every walked track
    std::string diskFindings;
};

void PrintTo(const SurveyCase& c, std::ostream* os)
{
    *os << c.name;
}

class SurveyOf : public testing::TestWithParam<SurveyCase> {};

TEST_P(SurveyOf, SaysWhatTheReaderSees)
{
    const SurveyCase& p = GetParam();
    const Surveyed s = surveyOf(p.image(), p.disk);
    EXPECT_EQ(s.disk.tableEntries, p.tableEntries);
    EXPECT_EQ(s.disk.headerSize, p.headerSize);
    for (const auto& [track, state] : p.entries) {
        EXPECT_EQ(entryStateName(s.disk.entries[track].state), std::string(entryStateName(state)))
            << "entry " << track;
    }
    EXPECT_EQ(s.tracks, p.tracks);
    EXPECT_EQ(codes(s.disk.findings), p.diskFindings);
}

// A table: one row to a line.
// clang-format off
const SurveyCase kSurveyCases[] = {
    // The table ends where the first track begins; the bytes past it are
    // track 0's first record (R 1, count 3, length 32), not offsets.
    {"Table154", [] { return shortHeaderDisk(0x288); }, 0, 154, 0x288,
     {{0, EntryState::kTrack}, {153, EntryState::kAbsent}, {154, EntryState::kNotATrack}, {163, EntryState::kNotATrack}},
     {"0:3:lastSector:"}, ""},
    {"Table160", [] { return shortHeaderDisk(0x2A0); }, 0, 160, 0x2A0,
     {{159, EntryState::kAbsent}, {160, EntryState::kNotATrack}}, {"0:3:lastSector:"}, ""},
    // Track 0 right after the first entry: the records are long enough for
    // the file to hold a whole header's 688 bytes.
    {"TableOfOne", [] { return shortHeaderDisk(0x24, 0x100); }, 0, 1, 0x24,
     {{0, EntryState::kTrack}, {1, EntryState::kNotATrack}}, {"0:3:lastSector:"}, ""},
    // The first track the table names need not be track 0.
    {"FirstTrackNotTrackZero",
     [] { Bytes b = shortHeaderDisk(0x2A0); put32(b, 0x20, 0); put32(b, 0x24, 0x2A0); return b; }, 0, 160, 0x2A0,
     {{0, EntryState::kAbsent}, {1, EntryState::kTrack}, {160, EntryState::kNotATrack}}, {"1:3:lastSector:"}, ""},
    {"Table164", [] { return shortHeaderDisk(0x2B0); }, 0, 164, 0x2B0,
     {{163, EntryState::kAbsent}}, {"0:3:lastSector:"}, ""},
    // An offset at the table's own start names no entry before it: the
    // whole table, and the entry inside the header.
    {"FirstOffsetAtTheTable", [] { Bytes b = shortHeaderDisk(0x2B0); put32(b, 0x20, 0x20); return b; }, 0, 164, 0x2B0,
     {{0, EntryState::kInsideHeader}}, {}, ""},
    // Records whose count is not reached before a header with a count of 0.
    {"CountZeroAfterRecords",
     [] { Bytes b = shortHeaderDisk(0x2B0); for (std::size_t i = 0; i < 3; ++i) { b[0x2B0 + 48 * i + 4] = 5; }
          b.resize(b.size() + 16, 0); put32(b, 0x1C, static_cast<std::uint32_t>(b.size())); return b; }, 0, 164, 0x2B0,
     {{0, EntryState::kTrack}}, {"0:3:countZero:countZero"}, ""},
    // An offset that is no place in the table leaves all 164 entries.
    {"OddFirstOffset", [] { Bytes b = shortHeaderDisk(0x2B0); put32(b, 0x20, 0x2AE); return b; }, 0, 164, 0x2B0,
     {{0, EntryState::kInsideHeader}}, {}, ""},
    // At the disk's size the reader reads the track (here the file ends);
    // one byte past it, it does not.
    {"AtDiskEnd", [] { return withSecond(0x2B0 + 3 * 48); }, 0, 164, 0x2B0,
     {{1, EntryState::kTrack}}, {"0:3:lastSector:", "1:0:endOfFile:noSector,atDiskEnd"}, ""},
    {"PastDiskSize", [] { return withSecond(0x2B0 + 3 * 48 + 1); }, 0, 164, 0x2B0,
     {{1, EntryState::kPastSize}}, {"0:3:lastSector:"}, ""},
    {"SameOffset", [] { return withSecond(0x2B0); }, 0, 164, 0x2B0,
     {{1, EntryState::kSameAs}}, {"0:3:lastSector:"}, ""},
    // A walk that starts at a record an earlier one listed reads the rest
    // of that walk's records, and its own count takes it on to the end of
    // the file.
    {"StartsAtARecordOfAnEarlierWalk", [] { return withSecond(0x2B0 + 48); }, 0, 164, 0x2B0,
     {{1, EntryState::kTrack}}, {"0:3:lastSector:", "1:2:endOfFile:truncated"}, ""},
    {"StartsAtTheLastRecordOfAnEarlierWalk", [] { return withSecond(0x2B0 + 2 * 48); }, 0, 164, 0x2B0,
     {{1, EntryState::kTrack}}, {"0:3:lastSector:", "1:1:endOfFile:truncated"}, ""},
    // Tracks that begin inside a record's data are tracks of their own.
    {"StartsInsideARecordsData", insideFirstRecord, 0, 164, 0x2B0,
     {{1, EntryState::kTrack}, {2, EntryState::kTrack}},
     {"0:1:lastSector:", "1:2:lastSector:", "2:2:lastSector:"}, ""},
    // A header whose bytes overlap a listed one's is a record of its own.
    {"OverlapsAnEarlierWalk", overlappingWalks, 0, 164, 0x2B0,
     {{1, EntryState::kTrack}}, {"0:2:lastSector:", "1:2:endOfFile:truncated"}, ""},
    // Entries at the disk's size: where another disk begins there, no
    // track; where the file ends there, a walk that finds nothing.
    {"SizeInUnusedEntriesBeforeADisk", [] { return sizeInUnusedEntries(true); }, 0, 164, 0x2B0,
     {{1, EntryState::kNextDisk}, {163, EntryState::kNextDisk}}, {"0:3:lastSector:"}, ""},
    {"SizeInUnusedEntriesAtTheEnd", [] { return sizeInUnusedEntries(false); }, 0, 164, 0x2B0,
     {{1, EntryState::kTrack}, {2, EntryState::kSameAs}},
     {"0:3:lastSector:", "1:0:endOfFile:noSector,atDiskEnd"}, ""},
    {"UnformattedBeforeADisk", unformattedBeforeAnother, 0, 164, 0x2B0,
     {{0, EntryState::kNextDisk}, {163, EntryState::kNextDisk}}, {}, "unformatted"},
    {"DiskAfterAnUnformattedOne", unformattedBeforeAnother, 1, 164, 0x2B0,
     {{0, EntryState::kTrack}}, {"0:3:lastSector:"}, ""},
    // One that starts before an earlier walk reads on through its records,
    // to where its own count ends it.
    {"RunsIntoAnEarlierWalk",
     [] { Bytes b = withSecond(0x2B0); put32(b, 0x20, 0x2B0 + 48); return b; }, 0, 164, 0x2B0,
     {{0, EntryState::kTrack}, {1, EntryState::kTrack}},
     {"0:2:endOfFile:truncated", "1:3:lastSector:"}, ""},
    // The reader takes a size of 2^31 or more as negative: no track.
    {"NegativeSize", [] { Bytes b = shortHeaderDisk(0x2B0); put32(b, 0x1C, 0x80000000u); return b; }, 0, 164, 0x2B0,
     {{0, EntryState::kAbsent}}, {}, "sizeNegative,pastEndOfFile"},
    // The next disk's header is not read as a track of the disk before it.
    {"NextDiskIsNoTrack", sharedDisks, 0, 164, 0x2B0, {{1, EntryState::kNextDisk}},
     {"0:3:lastSector:"}, ""},
    {"DiskAfterANextDiskEntry", sharedDisks, 1, 164, 0x2B0, {{0, EntryState::kTrack}},
     {"0:3:lastSector:"}, ""},
    // The second disk's walks read the first disk's records, listed there.
    {"DisksShareRecords", crossingDisks, 1, 164, 0x2B0, {{0, EntryState::kTrack}},
     {"0:3:lastSector:"}, ""},
    // 65 disks: what follows the 64th is the file's fact, not the disk's.
    {"MoreThan64Disks", [] { return headersOnly(65); }, 63, 164, 0x2B0, {{0, EntryState::kAbsent}}, {}, ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Survey, SurveyOf, testing::ValuesIn(kSurveyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The file says how many bytes follow its 64th disk before any disk is
// surveyed; with 64 disks and nothing after them, or fewer, none.
TEST(Survey, MoreThan64DisksSaysTheBytesLeft)
{
    struct {
        Bytes image;
        int disks;
        bool stopped;
        std::int64_t after;
    } const cases[] = {
        {headersOnly(66), 64, true, 1376},  // two headers
        {concat({headersOnly(64), Bytes(1, 0)}), 64, true, 1},
        {headersOnly(64), 64, false, 0},
        {concat({headersOnly(63), Bytes(0x2AF, 0)}), 63, false, 0},
    };
    // One survey for every file, as the page keeps one: nothing of a file
    // stays for the next.
    FileSurvey file{};
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir.file("image.d88"), c.image);
        D88Image image;
        ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
        surveyFile(image, file);
        EXPECT_EQ(file.disks, c.disks) << c.image.size();
        EXPECT_EQ(file.stoppedAtMax, c.stopped) << c.image.size();
        EXPECT_EQ(file.bytesAfterMax, c.after) << c.image.size();
    }
}

// The records inside the first record's data are the reader's for their
// tracks, and the survey's.
TEST(Survey, TracksInsideARecordAreTheReadersToo)
{
    const Bytes bytes = insideFirstRecord();
    surveyOf(bytes, 0);
    TempDir dir;
    writeFile(dir.file("image.d88"), bytes);
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    std::uint8_t ids[16] = {};
    ASSERT_EQ(image.readTrackIds(2, ids, sizeof ids), 8);
    EXPECT_EQ(ids[2], survey.track.records[0].r);
    EXPECT_EQ(ids[6], survey.track.records[1].r);
    EXPECT_EQ(survey.track.records[0].dataOffset, 0x2B0 + 16 + 8 + 48 + 16);
}

// The text names the disk that begins where the entries point.
TEST(Survey, EntriesAtTheNextDiskAreSaidSo)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), sizeInUnusedEntries(true));
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    std::FILE* out = std::fopen(dir.file("out.txt").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(writeTextListing(out, image, survey));
    std::fclose(out);
    const Bytes text = readFile(dir.file("out.txt"));
    EXPECT_NE(std::string(text.begin(), text.end())
                  .find("  tracks 1-163: their offsets are the disk's size, where disk 1 begins\n"),
              std::string::npos);
}

// Storage for a smaller file than the image holds the headers of its first
// bytes: a walk that comes to a header past them stops there and says so,
// naming no track.
TEST(Survey, AFullSurveySaysSo)
{
    const Bytes image = concat({shortHeaderDisk(0x2B0), Bytes(4096, 0)});
    Bytes bytes = image;
    put32(bytes, 0x24, static_cast<std::uint32_t>(bytes.size() - 48));
    record(bytes, bytes.size() - 48, 1, 1, 32);
    put32(bytes, 0x1C, static_cast<std::uint32_t>(bytes.size()));
    TempDir dir;
    writeFile(dir.file("image.d88"), bytes);
    D88Image reader;
    ASSERT_TRUE(reader.open(dir.file("image.d88").c_str()));
    std::vector<std::uint64_t> words(surveyWords(4096));
    // On the heap: a survey is larger than a 32-bit Windows thread's stack.
    const auto held = std::make_unique<Survey>();
    Survey& small = *held;
    small.storage = words.data();
    small.storageWords = words.size();
    std::FILE* out = std::fopen(dir.file("out.txt").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(writeTextListing(out, reader, small));
    std::fclose(out);
    const Bytes text = readFile(dir.file("out.txt"));
    const std::string line = "  track   1: the survey lists " +
                             std::to_string(small.walks.listedRoom) +
                             " records of a file at most: the rest not listed\n";
    EXPECT_NE(std::string(text.begin(), text.end()).find(line), std::string::npos)
        << std::string(text.begin(), text.end());
    EXPECT_LT(small.walks.covered, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(small.track.end, TrackEnd::kStopPoint);
}

TEST(Survey, AnUnformattedDiskSaysWhereItsTracksPoint)
{
    const Surveyed s = surveyOf(unformattedBeforeAnother(), 0);
    EXPECT_EQ(english(s.disk.findings.items[0]),
              "unformatted: its tracks' offsets are its size, where disk 1 begins");
    EXPECT_EQ(s.disk.bootState, BootState::kUnformatted);
}

// The findings of record `index` of track 0 of the image's first disk.
Findings findingsOf(const Bytes& image, int index)
{
    const Surveyed s = surveyOf(image, 0);
    EXPECT_EQ(s.tracks.at(0).rfind("0:", 0), 0u);
    Findings findings;
    recordFindings(s.disk, survey.track, index, findings);
    return findings;
}

// A sector off its track: on single-sided media a track is its cylinder,
// on the others twice the cylinder and the head.
struct OffTrackCase {
    int media;
    const char* message;
};

class OffTrack : public testing::TestWithParam<OffTrackCase> {};

TEST_P(OffTrack, NamesTheTrackItBelongsTo)
{
    Bytes image = shortHeaderDisk(0x2B0);
    image[0x1B] = static_cast<std::uint8_t>(GetParam().media);
    image[0x2B0 + 48] = 3;  // the second record's C
    const Findings findings = findingsOf(image, 1);
    ASSERT_GE(findings.count, 1);
    EXPECT_STREQ(findingCodeName(findings.items[findings.count - 1].code), "offTrack");
    EXPECT_EQ(english(findings.items[findings.count - 1]), GetParam().message);
}

// A table: one row to a line.
// clang-format off
const OffTrackCase kOffTrackCases[] = {
    {0x00, "C and H belong to track 6"},
    {0x10, "C and H belong to track 6"},
    {0x20, "C and H belong to track 6"},
    {0x30, "C belongs to track 3"},
    {0x40, "C belongs to track 3"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Survey, OffTrack, testing::ValuesIn(kOffTrackCases));

// The read statuses the PC-98 disk BIOS gives, by name; any other in hex.
struct StatusCase {
    int status;
    const char* message;
};

class Status : public testing::TestWithParam<StatusCase> {};

TEST_P(Status, IsNamed)
{
    Bytes image = shortHeaderDisk(0x2B0);
    image[0x2B0 + 8] = static_cast<std::uint8_t>(GetParam().status);
    const Findings findings = findingsOf(image, 0);
    ASSERT_EQ(findings.count, 2);  // 32 bytes, shorter than N 1's 256; the status
    EXPECT_STREQ(findingCodeName(findings.items[1].code), "status");
    EXPECT_EQ(english(findings.items[1]), GetParam().message);
}

// A table: one row to a line.
// clang-format off
const StatusCase kStatusCases[] = {
    {0x10, "status 0x10: control mark (deleted data)"},
    {0xA0, "status 0xa0: ID CRC error"},
    {0xB0, "status 0xb0: data CRC error"},
    {0xC0, "status 0xc0: no data"},
    {0xE0, "status 0xe0: missing address mark"},
    {0xF0, "status 0xf0: missing data mark"},
    {0xF1, "status 0xf1"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Survey, Status, testing::ValuesIn(kStatusCases));

// How the last disk's end compares with the file's, in the singular too:
// the size field `over` bytes past the file's 832.
struct DiskEndCase {
    int over;
    const char* code;
    const char* said;
};

class DiskEnd : public testing::TestWithParam<DiskEndCase> {};

TEST_P(DiskEnd, AgainstTheFile)
{
    Bytes image = shortHeaderDisk(0x2B0);
    ASSERT_EQ(image.size(), 832u);
    put32(image, 0x1C, static_cast<std::uint32_t>(832 + GetParam().over));
    const Surveyed s = surveyOf(image, 0);
    ASSERT_EQ(s.disk.findings.count, 1);
    EXPECT_STREQ(findingCodeName(s.disk.findings.items[0].code), GetParam().code);
    EXPECT_EQ(english(s.disk.findings.items[0]), GetParam().said);
}

// A table: one row to a line.
// clang-format off
const DiskEndCase kDiskEndCases[] = {
    {1, "pastEndOfFile", "the disk runs 1 byte past the end of the file"},
    {2, "pastEndOfFile", "the disk runs 2 bytes past the end of the file"},
    {-1, "bytesAfter", "the file holds 1 byte after the disk's end"},
    {-2, "bytesAfter", "the file holds 2 bytes after the disk's end"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Survey, DiskEnd, testing::ValuesIn(kDiskEndCases));

// Records with an ID that an earlier record has name the first.
TEST(Survey, RepeatedIdsNameTheFirst)
{
    Bytes image = shortHeaderDisk(0x2B0);
    image[0x2B0 + 2 * 48 + 2] = 1;  // the third record's R: 1, as the first's
    const Findings findings = findingsOf(image, 2);
    ASSERT_EQ(survey.track.count, 3);
    EXPECT_EQ(survey.track.firstWithId[0], 0);
    EXPECT_EQ(survey.track.firstWithId[1], 1);
    EXPECT_EQ(survey.track.firstWithId[2], 0);
    EXPECT_EQ(survey.track.records[2].dataOffset, 0x2B0 + 2 * 48 + 16);
    EXPECT_EQ(survey.track.records[2].held, 32);
    ASSERT_GE(findings.count, 1);
    EXPECT_STREQ(findingCodeName(findings.items[0].code), "repeatedId");
    EXPECT_EQ(english(findings.items[0]), "same ID as sector 1; only the first can be read");
}

}  // namespace
}  // namespace d88test
