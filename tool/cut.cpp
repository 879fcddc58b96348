#include "tool/cut.h"

#include "tool/safe_write.h"

#include <algorithm>
#include <cstring>

namespace {

// The disk's tracks hold sectors 1 to 16, in the order of their R.
constexpr int kFirstSector = 1;
constexpr int kLastSector = 16;

// Every row's run is read from the first byte of this buffer. It holds a
// whole 2D disk: 80 tracks of 16 sectors of 256 bytes.
std::uint8_t dataBuffer[0x50000];

// The disk's files, in the order they are cut. A table: one row to a line.
// clang-format off
constexpr CutEntry kCutTable[] = {
    // name       track  sector  length
    {"PAGE01",    2,     1,      0x7300},
    {"PAGE02",    10,    1,      0x2600},
    {"PAGE03",    13,    1,      0x3700},
    {"PAGE04",    17,    1,      0x5900},  // runs on over all of PAGE05
    {"PAGE05",    19,    1,      0x3900},
    {"PAGE06",    23,    1,      0x4700},
    {"PAGE07",    28,    1,      0x5300},
    {"PAGE08",    34,    1,      0x4400},
    {"PAGE09",    39,    1,      0x3800},
    {"PAGE10",    43,    1,      0x4E00},
    {"ENDING",    48,    1,      0x4600},
    {"",          0,     0,      0},
};
// clang-format on

// Every row's run fits the data buffer, and its sectors the outcome; each
// row is whole sectors, so that a sector counts as read when all of it was.
template <int Rows>
constexpr bool rowsFit(const CutEntry (&table)[Rows])
{
    constexpr std::int32_t kRoom = kMaxRunSectors * kCutSectorSize;
    static_assert(kRoom <= static_cast<std::int32_t>(sizeof dataBuffer),
                  "the outcome outgrows the buffer");
    for (const CutEntry& row : table) {
        // cppcheck-suppress useStlAlgorithm ; std::any_of is constexpr only from C++20
        if (row.length < 0 || row.length > kRoom || row.length % kCutSectorSize != 0) {
            return false;
        }
    }
    return true;
}
static_assert(rowsFit(kCutTable),
              "a row of the cut table overruns the data buffer or ends inside a sector");

// The deleted-data mark of a sector header's byte 0x07.
constexpr std::uint8_t kDeletedDataMark = 0x10;

// How the image stores each sector of a row's run that was read.
StoredMarks runMarks[kMaxRunSectors];

}  // namespace

const CutEntry* cutTable()
{
    return kCutTable;
}

bool recognise(D88Image& image)
{
    // Bytes 1 to 16 of the boot sector; no terminator is compared, and
    // byte 0 is not looked at.
    constexpr char kSignature[] = "Wexel X1 diskSys";
    constexpr std::size_t kSignatureSize = sizeof kSignature - 1;
    constexpr int kSignatureOffset = 1;
    // The boot sector's bytes up to the signature's end.
    constexpr int kRead = kSignatureOffset + static_cast<int>(kSignatureSize);

    // Only one disk is examined. When it cannot be selected or its boot
    // sector read, the zeros left cannot match.
    image.selectDisk(kCutDisk);
    std::uint8_t boot[kRead] = {};
    image.readSector(0, 0, 0, 1, 1, boot, kRead);
    return std::memcmp(boot + kSignatureOffset, kSignature, kSignatureSize) == 0;
}

bool cutFile(D88Image& image, const CutEntry& entry, FileWriter& files, CutOutcome& outcome)
{
    // Selecting a disk drops what the reader holds of the file: the disk
    // when already selected (by recognise or the row before) is kept. The
    // write-protect byte is -1 while no disk is.
    if (image.writeProtect() < 0 || image.diskStart() != image.diskStartOf(kCutDisk)) {
        image.selectDisk(kCutDisk);
    }
    image.setSectorRange(kFirstSector, kLastSector);

    // A file starts at C = track >> 1, H = track & 1, so that its run keeps
    // track = 2 * C + H.
    const RunSector start = {entry.track, entry.track >> 1, entry.track & 1, entry.sector,
                             kCutSizeCode};
    outcome.wanted = entry.length;
    outcome.got = image.readSectors(start.track, start.c, start.h, start.r, start.n, dataBuffer,
                                    entry.length, runMarks);

    // The sectors the run steps to, and whether each was read whole.
    outcome.sectorCount = 0;
    RunSector at = start;
    for (int from = 0; from < entry.length && outcome.sectorCount < kMaxRunSectors;
         from += kCutSectorSize) {
        const bool read = outcome.got >= from + kCutSectorSize;
        const StoredMarks& marks = runMarks[outcome.sectorCount];
        outcome.sectors[outcome.sectorCount++] = {at, read, read ? marks.status : std::uint8_t{},
                                                  read && marks.deleted == kDeletedDataMark};
        image.stepRun(at);
    }

    outcome.leftBehind[0] = '\0';
    outcome.error = 0;
    if (image.failed()) {
        outcome.state = CutState::kReadError;
        return false;
    }
    if (outcome.got == 0) {
        outcome.state = CutState::kNotRead;
        return false;
    }
    // The file keeps its full length, but what the run did not reach is
    // zero, never what an earlier file left in the buffer.
    std::fill(dataBuffer + outcome.got, dataBuffer + entry.length, std::uint8_t{});
    switch (files.replace(entry.name, dataBuffer, static_cast<std::size_t>(entry.length),
                          outcome.leftBehind)) {
    case Replaced::kYes:
        outcome.state = outcome.got < entry.length ? CutState::kShort : CutState::kWhole;
        break;
    case Replaced::kNo:
    case Replaced::kStood:
        outcome.state = CutState::kNotWritten;
        outcome.error = files.errorNumber();
        break;
    case Replaced::kKeptFile: outcome.state = CutState::kIsImage; break;
    }
    return outcome.state == CutState::kWhole;
}
