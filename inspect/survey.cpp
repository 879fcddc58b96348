// The survey of the file and of each disk: its header, its table's
// entries as the reader sees them, its boot sector.
#include "inspect/survey.h"

#include <algorithm>
#include <cstring>

namespace {

// The reader takes a size field of 2^31 or more as negative.
constexpr std::uint32_t kNegativeSize = 0x80000000u;
// The older header's 0x2A0 bytes: no disk is smaller. A first disk more
// than twice the file's size is no disk of it.
constexpr std::uint32_t kOldHeaderSize = kTrackTableOffset + kOldTableEntries * kTrackOffsetSize;
constexpr std::int64_t kMostSizeOverFile = 2;

// A header's table ends where the first track it names begins: 164
// entries in the usual 0x2B0-byte header, 160 in the older 0x2A0 one, 154
// on some PC-98 disks. An offset that is not a place in the table (or is
// past it) leaves the whole table.
int tableEntries(const D88Image& image)
{
    for (int track = 0; track < kTrackCount; ++track) {
        const std::uint32_t first = image.trackOffset(track);
        if (first == 0) {
            continue;
        }
        const std::uint32_t table = static_cast<std::uint32_t>(kTrackTableOffset);
        const bool inTable = first >= table + kMinTableEntries * kTrackOffsetSize &&
                             first < static_cast<std::uint32_t>(kDiskHeaderSize) &&
                             (first - table) % kTrackOffsetSize == 0;
        return inTable ? static_cast<int>((first - table) / kTrackOffsetSize) : kTrackCount;
    }
    return kTrackCount;
}

// Sorts the table's entries out, as the reader sees them: absent (0, or
// every entry of a disk whose size reads as negative), past the table,
// inside the disk header, past the disk's size, the disk's size where
// another disk follows, the offset of an earlier track (walked once, under
// that track), or a track to walk. An entry equal to the size marks an
// unformatted track in a common layout; the reader would read the next
// disk's header there as a record, which it is not. Where no disk follows,
// or the "disk" there runs past the file's end and so is none, what lies
// after a size field too small is walked.
void sortTable(const D88Image& image, const FileSurvey& file, DiskSurvey& disk)
{
    const int next = disk.index + 1;
    const bool diskFollows = next < file.disks;
    disk.underNextDisk = diskFollows && !file.endsInFile[next];
    disk.absentTracks = 0;
    for (int track = 0; track < kTrackCount; ++track) {
        TableEntry& entry = disk.entries[track];
        entry = {image.trackOffset(track), EntryState::kTrack};
        if (track >= disk.tableEntries) {
            entry.state = EntryState::kNotATrack;
        } else if (entry.offset == 0 || disk.size >= kNegativeSize) {
            entry.state = EntryState::kAbsent;
            ++disk.absentTracks;
        } else if (entry.offset < static_cast<std::uint32_t>(disk.headerSize)) {
            entry.state = EntryState::kInsideHeader;
        } else if (entry.offset > disk.size) {
            entry.state = EntryState::kPastSize;
        } else if (entry.offset == disk.size && diskFollows && !disk.underNextDisk) {
            entry.state = EntryState::kNextDisk;
        } else {
            // At most one earlier entry with the offset is a track: those
            // after it are the same as it.
            const TableEntry* first =
                std::find_if(disk.entries, disk.entries + track, [&entry](const TableEntry& e) {
                    return e.state == EntryState::kTrack && e.offset == entry.offset;
                });
            if (first != disk.entries + track) {
                entry = {entry.offset, EntryState::kSameAs, static_cast<int>(first - disk.entries)};
            }
        }
    }
}

// The first bytes of the boot sector: the first record of track 0.
void surveyBoot(D88Image& image, DiskSurvey& disk)
{
    if (disk.entries[kBootTrack].state == EntryState::kNextDisk) {
        disk.bootState = BootState::kUnformatted;
        return;
    }
    SectorRecord first;
    TrackEnd end = TrackEnd::kNotRead;
    if (image.readTrackRecords(kBootTrack, &first, 1, end) == 0) {
        disk.bootState = end == TrackEnd::kNotRead     ? BootState::kTrackAbsent
                         : end == TrackEnd::kCountZero ? BootState::kUnformatted
                                                       : BootState::kNoSector;
        return;
    }
    disk.bootBytes =
        image.readSector(kBootTrack, first.c, first.h, first.r, first.n, disk.boot, kBootBytes);
    disk.bootState = disk.bootBytes == 0 ? BootState::kNoData : BootState::kShown;
}

// The disk's own findings: its name, its size, and for the last disk how
// the file's size compares with where the disk ends. Bytes after the last
// disk the scan takes are the file's fact, said once, at the file's level.
void diskFindings(const FileSurvey& file, DiskSurvey& disk)
{
    Findings& findings = disk.findings;
    if (std::strlen(disk.name) == static_cast<std::size_t>(kNameSize)) {
        findings.add(FindingCode::kNameUnterminated);
    }
    if (disk.size >= kNegativeSize) {
        findings.add(FindingCode::kSizeNegative);
    }
    if (disk.index != file.disks - 1 || file.stoppedAtMax) {
        return;
    }
    const std::int64_t over = file.size - disk.end;
    if (over > 0) {
        findings.add(FindingCode::kBytesAfter, {over});
    } else if (over < 0) {
        findings.add(FindingCode::kPastEndOfFile, {-over});
    }
}

// Whether the file is a D88 image at all, and if not, why: it is empty,
// too short for a disk header, or its first disk's size is none a disk
// can have or far more than the file holds.
void fileFindings(D88Image& image, FileSurvey& file)
{
    Findings& findings = file.findings;
    findings.count = 0;
    if (file.size == 0) {
        findings.add(FindingCode::kEmptyFile);
    } else if (file.disks == 0) {
        findings.add(FindingCode::kNoDiskHeader, {file.size, kDiskHeaderSize});
    } else if (!image.selectDisk(0)) {
        findings.add(FindingCode::kHeaderUnreadable);
    } else {
        const std::int64_t size = image.diskSizeField();
        if (size < kOldHeaderSize) {
            findings.add(FindingCode::kDiskTooSmall, {size, kOldHeaderSize});
        } else if (size > kMostSizeOverFile * file.size) {
            findings.add(FindingCode::kDiskTooLarge, {size, file.size});
        }
    }
    file.isImage = findings.count == 0;
}

}  // namespace

bool takeSurveyStorage(Survey& survey, std::int64_t size,
                       void* (*allocate)(std::size_t count, std::size_t size))
{
    // Positions past kMaxFilePosition are never read.
    const std::size_t least = surveyWords(0);
    std::size_t words = surveyWords(std::min(size, kMaxFilePosition));
    void* storage = allocate(words, sizeof(std::uint64_t));
    while (storage == nullptr && words > least) {
        words = std::max(words / 2, least);
        storage = allocate(words, sizeof(std::uint64_t));
    }
    survey.storage = static_cast<std::uint64_t*>(storage);
    survey.storageWords = storage != nullptr ? words : 0;
    return storage != nullptr;
}

void surveyFile(D88Image& image, FileSurvey& file)
{
    file.size = image.fileSize();
    file.disks = image.diskCount();
    file.stoppedAtMax = false;
    file.bytesAfterMax = 0;
    file.repeatFrom = -1;
    // Whether each disk after the first ends in the file, for the entries
    // of the disk before it; a header that cannot be read is said as such,
    // where it lies.
    for (int index = 1; index < file.disks; ++index) {
        file.endsInFile[index] =
            !image.selectDisk(index) || image.diskStart() + image.diskSizeField() <= file.size;
    }
    for (int index = 1; index < file.disks; ++index) {
        if (image.diskStartOf(index) == image.diskStartOf(index - 1)) {
            file.repeatFrom = index;
            break;
        }
    }
    // The scan takes no disk past the last one it may list: what the file
    // holds after that one's end is not listed. A header that repeats to
    // the last slot ends nowhere.
    if (file.disks == kMaxDisks && !file.repeats() && image.selectDisk(kMaxDisks - 1)) {
        const std::int64_t end = image.diskStart() + image.diskSizeField();
        if (file.size > end) {
            file.stoppedAtMax = true;
            file.bytesAfterMax = file.size - end;
        }
    }
    fileFindings(image, file);
}

bool surveyDisk(D88Image& image, const FileSurvey& file, int index, DiskSurvey& disk)
{
    disk.index = index;
    disk.findings.count = 0;
    disk.counts.count = 0;
    disk.readable = image.selectDisk(index);
    if (!disk.readable) {
        return false;
    }
    disk.offset = image.diskStart();
    std::memcpy(disk.name, image.diskName(), sizeof disk.name);
    disk.media = image.mediaType();
    disk.writeProtect = image.writeProtect();
    disk.writeProtected = disk.writeProtect == kWriteProtected;
    disk.writeProtectKnown = disk.writeProtected || disk.writeProtect == 0;
    disk.size = image.diskSizeField();
    disk.end = disk.offset + disk.size;
    disk.tableEntries = tableEntries(image);
    disk.headerSize = kTrackTableOffset + disk.tableEntries * kTrackOffsetSize;
    diskFindings(file, disk);
    sortTable(image, file, disk);
    // A disk whose entries lead only to the next disk's header holds no
    // track at all.
    bool atNextDisk = false;
    bool tracks = false;
    for (const TableEntry& entry : disk.entries) {
        atNextDisk = atNextDisk || entry.state == EntryState::kNextDisk;
        tracks = tracks || entry.state == EntryState::kTrack;
    }
    if (atNextDisk && !tracks) {
        disk.findings.add(FindingCode::kUnformattedDisk, {index + 1});
    }
    surveyBoot(image, disk);
    return true;
}
