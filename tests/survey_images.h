// Small images for the survey's tests, written out byte by byte with the
// format's offsets as numbers, not through the builder or the reader's
// constants; and the survey of one, as data.
#ifndef WEXELCUT_TESTS_SURVEY_IMAGES_H
#define WEXELCUT_TESTS_SURVEY_IMAGES_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "inspect/survey.h"

namespace d88test {

// The survey the tests share, with storage for an image of up to 64 MiB:
// fresh from the system, its pages become the process's only as used.
inline Survey& testSurvey()
{
    static Survey survey;
    if (survey.storage == nullptr) {
        survey.storageWords = surveyWords(std::int64_t{64} << 20);
        survey.storage =
            static_cast<std::uint64_t*>(std::calloc(survey.storageWords, sizeof(std::uint64_t)));
    }
    return survey;
}

inline void put32(Bytes& image, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        image.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A sector record at `at`: C H R N, the sector count, the data length, and
// that many bytes of 0xE5.
inline std::size_t record(Bytes& image, std::size_t at, std::uint8_t r, int count, int length)
{
    const std::uint8_t header[16] = {0,
                                     0,
                                     r,
                                     1,
                                     static_cast<std::uint8_t>(count),
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     static_cast<std::uint8_t>(length),
                                     static_cast<std::uint8_t>(length >> 8)};
    std::memcpy(image.data() + at, header, sizeof header);
    std::memset(image.data() + at + 16, 0xE5, static_cast<std::size_t>(length));
    return at + 16 + static_cast<std::size_t>(length);
}

// One disk whose header is `header` bytes (0x288, 0x2A0 or 0x2B0) and
// whose track 0 follows it at once: three records of `length` bytes (R 1
// to 3), 32 unless told. The size field is set to the bytes written.
inline Bytes shortHeaderDisk(std::size_t header, int length = 32)
{
    Bytes image(header + 3 * (16 + static_cast<std::size_t>(length)), 0);
    std::size_t at = header;
    for (std::uint8_t r = 1; r <= 3; ++r) {
        at = record(image, at, r, 3, length);
    }
    put32(image, 0x1C, static_cast<std::uint32_t>(image.size()));
    put32(image, 0x20, static_cast<std::uint32_t>(header));
    return image;
}

// The survey of the file's disk `index`, and of every track of it that is a
// track, in table order, as a listing makes it; each track's walk count,
// end and finding codes go into `tracks`, one string per track.
struct Surveyed {
    FileSurvey file;
    DiskSurvey disk;
    std::vector<std::string> tracks;
};

inline std::string codes(const Findings& findings)
{
    std::string out;
    for (int i = 0; i < findings.count; ++i) {
        out += std::string(i == 0 ? "" : ",") + findingCodeName(findings.items[i].code);
    }
    return out;
}

// A finding's words in English, as the listings give them.
inline std::string english(const Finding& finding)
{
    char words[kFindingWordsSize];
    renderFinding(finding, Language::kEnglish, words, sizeof words);
    return words;
}

inline Surveyed surveyOf(const Bytes& bytes, int index)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), bytes);
    D88Image image;
    EXPECT_TRUE(image.open(dir.file("image.d88").c_str()));
    Surveyed out{};
    Survey& survey = testSurvey();
    survey.walks.prepare(survey.storage, survey.storageWords, image.fileSize(), survey.track);
    surveyFile(image, out.file);
    for (int d = 0; d <= index && d < out.file.disks; ++d) {
        surveyDisk(image, out.file, d, out.disk);
        for (int t = 0; t < kTrackCount; ++t) {
            if (out.disk.entries[t].state != EntryState::kTrack) {
                continue;
            }
            surveyTrack(image, out.disk, t, survey.walks, survey.track);
            if (d == index) {
                out.tracks.push_back(std::to_string(t) + ":" + std::to_string(survey.track.count) +
                                     ":" + trackEndName(survey.track) + ":" +
                                     codes(survey.track.findings));
            }
        }
    }
    return out;
}

// Track 0 of a usual disk, and a second entry `second`.
inline Bytes withSecond(std::uint32_t second)
{
    Bytes image = shortHeaderDisk(0x2B0);
    put32(image, 0x24, second);
    return image;
}

// `count` disks of a header alone.
inline Bytes headersOnly(int count)
{
    Bytes header(0x2B0, 0);
    put32(header, 0x1C, 0x2B0);
    return concat(std::vector<Bytes>(static_cast<std::size_t>(count), header));
}

// Two disks. The first's track 1 lies at its size, where the second disk's
// header begins; that header's first 16 bytes would read as a record (R 9,
// count 2) whose data length, 0x2A0, leads to the second disk's track 0.
inline Bytes sharedDisks()
{
    Bytes first = withSecond(0x2B0 + 3 * 48);
    Bytes second = shortHeaderDisk(0x2B0);
    const std::uint8_t name[16] = {0, 0, 9, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x02};
    std::memcpy(second.data(), name, sizeof name);
    return concat({first, second});
}

// A 16-byte sector header at `at` alone: C 0 H 0, R, N 1, the count and
// the data length.
inline void sectorHeader(Bytes& image, std::size_t at, std::uint8_t r, int count, int length)
{
    const std::uint8_t bytes[16] = {0,
                                    0,
                                    r,
                                    1,
                                    static_cast<std::uint8_t>(count),
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    static_cast<std::uint8_t>(length),
                                    static_cast<std::uint8_t>(length >> 8)};
    std::memcpy(image.data() + at, bytes, sizeof bytes);
}

// Two disks. The first's track 1 is a record (R 9, count 4) at the end of
// the disk whose data runs over the second disk's header to its track 0:
// its walk lists R 9 and the second disk's R 1 and R 2, and the second
// disk's own walk runs into them.
inline Bytes crossingDisks()
{
    Bytes first = withSecond(0x2B0 + 3 * 48);
    first.resize(first.size() + 16);
    sectorHeader(first, 0x2B0 + 3 * 48, 9, 4, 0x2B0);
    put32(first, 0x1C, static_cast<std::uint32_t>(first.size()));
    return concat({first, shortHeaderDisk(0x2B0)});
}

// As a PC-98 disk has it: track 0's one record says its data runs on for
// 104 bytes, over tracks 1 and 2, which begin inside that data with
// headers of their own (R 1 and R 2, count 2, 8 bytes each).
inline Bytes insideFirstRecord()
{
    Bytes image(0x2B0 + 16 + 104, 0xE5);
    std::fill(image.begin(), image.begin() + 0x2B0, 0);
    sectorHeader(image, 0x2B0, 1, 1, 104);
    for (int track = 1; track <= 2; ++track) {
        const std::size_t at = 0x2B0 + 16 + 8 + 48 * static_cast<std::size_t>(track - 1);
        sectorHeader(image, at, 1, 2, 8);
        sectorHeader(image, at + 24, 2, 2, 8);
        put32(image, 0x20 + 4 * static_cast<std::size_t>(track), static_cast<std::uint32_t>(at));
    }
    put32(image, 0x1C, static_cast<std::uint32_t>(image.size()));
    put32(image, 0x20, 0x2B0);
    return image;
}

// Track 0: R 1 (count 2, 40 bytes) and R 2 (no data) at 0x2B0 + 56.
// Track 1 begins inside R 1's data, at 0x2B0 + 16, with a record of 28
// bytes: its next header would be at 0x2B0 + 60, across R 2's.
inline Bytes overlappingWalks()
{
    Bytes image(0x2B0 + 60 + 16, 0);
    sectorHeader(image, 0x2B0, 1, 2, 40);
    sectorHeader(image, 0x2B0 + 16, 1, 2, 28);
    sectorHeader(image, 0x2B0 + 56, 2, 2, 0);
    image[0x2B0 + 56 + 9] = 1;  // a reserved byte of R 2's: the count's where track 1 reads
    put32(image, 0x1C, static_cast<std::uint32_t>(image.size()));
    put32(image, 0x20, 0x2B0);
    put32(image, 0x24, 0x2B0 + 16);
    return image;
}

// A disk whose unused entries are its size, as a common layout writes
// them; with another disk after it, or without.
inline Bytes sizeInUnusedEntries(bool diskAfter)
{
    Bytes image = shortHeaderDisk(0x2B0);
    for (std::size_t track = 1; track < 164; ++track) {
        put32(image, 0x20 + 4 * track, static_cast<std::uint32_t>(image.size()));
    }
    return diskAfter ? concat({image, shortHeaderDisk(0x2B0)}) : image;
}

// An unformatted disk of that layout, its header alone, before another.
inline Bytes unformattedBeforeAnother()
{
    Bytes header(0x2B0, 0);
    put32(header, 0x1C, 0x2B0);
    for (std::size_t track = 0; track < 164; ++track) {
        put32(header, 0x20 + 4 * track, 0x2B0);
    }
    return concat({header, shortHeaderDisk(0x2B0)});
}

}  // namespace d88test

#endif
