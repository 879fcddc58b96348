#include "inspect/survey.h"

#include <algorithm>
#include <cstring>

namespace {

// A sector holds 128 << N bytes, which fit a 16-bit data length up to N = 8.
constexpr int kSizeCodeBase = 128;
constexpr int kLargestSizeCode = 8;
// The reader takes a size field of 2^31 or more as negative.
constexpr std::uint32_t kNegativeSize = 0x80000000u;
// The older header's 0x2A0 bytes: no disk is smaller. A first disk more
// than twice the file's size is no disk of it.
constexpr std::uint32_t kOldHeaderSize = kTrackTableOffset + kOldTableEntries * kTrackOffsetSize;
constexpr std::int64_t kMostSizeOverFile = 2;

// Single-sided media: a track's index is its cylinder.
bool singleSided(int media)
{
    return media == 0x30 || media == 0x40;
}

// The result codes of the PC-98 disk BIOS, which the format stores as a
// sector's read status: the status finding's name, 1 to 6, 0 for none.
int statusName(int status)
{
    switch (status) {
    case 0x10: return 1;  // control mark (deleted data)
    case 0xA0: return 2;  // ID CRC error
    case 0xB0: return 3;  // data CRC error
    case 0xC0: return 4;  // no data
    case 0xE0: return 5;  // missing address mark
    case 0xF0: return 6;  // missing data mark
    default: return 0;
    }
}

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
// what lies after a size field too small is walked.
void sortTable(const D88Image& image, bool diskFollows, DiskSurvey& disk)
{
    disk.absentTracks = 0;
    for (int track = 0; track < kTrackCount; ++track) {
        TableEntry& entry = disk.entries[track];
        entry = {image.trackOffset(track), EntryState::kTrack, -1};
        if (track >= disk.tableEntries) {
            entry.state = EntryState::kNotATrack;
        } else if (entry.offset == 0 || disk.size >= kNegativeSize) {
            entry.state = EntryState::kAbsent;
            ++disk.absentTracks;
        } else if (entry.offset < static_cast<std::uint32_t>(disk.headerSize)) {
            entry.state = EntryState::kInsideHeader;
        } else if (entry.offset > disk.size) {
            entry.state = EntryState::kPastSize;
        } else if (entry.offset == disk.size && diskFollows) {
            entry.state = EntryState::kNextDisk;
        } else {
            for (int before = 0; before < track; ++before) {
                if (disk.entries[before].state == EntryState::kTrack &&
                    disk.entries[before].offset == entry.offset) {
                    entry = {entry.offset, EntryState::kSameAs, before};
                    break;
                }
            }
        }
    }
}

// The first bytes of the boot sector: the first record of track 0.
void surveyBoot(D88Image& image, DiskSurvey& disk)
{
    disk.bootBytes = 0;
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
    if (disk.index != file.disks - 1 || file.size < 0 || disk.end == file.size ||
        file.stoppedAtMax) {
        return;
    }
    const std::int64_t over = file.size - disk.end;
    if (over > 0) {
        findings.add(FindingCode::kBytesAfter, {over});
    } else {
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
        } else if (file.size >= 0 && size > kMostSizeOverFile * file.size) {
            findings.add(FindingCode::kDiskTooLarge, {size, file.size});
        }
    }
    file.isImage = findings.count == 0;
}

// For each record, the first stored with the same C H R N: the IDs are
// sorted with their places, so that a track of any length is checked in
// one pass.
void findRepeatedIds(TrackSurvey& track)
{
    constexpr int kPlaceBits = kRecordPlaceBits;
    constexpr std::uint64_t kPlace = (std::uint64_t{1} << kPlaceBits) - 1;
    for (int i = 0; i < track.listed; ++i) {
        const SectorRecord& r = track.records[i];
        const std::uint64_t id = static_cast<std::uint64_t>(r.c) << 24 |
                                 static_cast<std::uint64_t>(r.h) << 16 |
                                 static_cast<std::uint64_t>(r.r) << 8 | r.n;
        track.idOrder[i] = id << kPlaceBits | static_cast<std::uint64_t>(i);
    }
    std::sort(track.idOrder, track.idOrder + track.listed);
    for (int i = 0; i < track.listed; ++i) {
        const int place = static_cast<int>(track.idOrder[i] & kPlace);
        const bool sameAsBefore =
            i > 0 && (track.idOrder[i] >> kPlaceBits) == (track.idOrder[i - 1] >> kPlaceBits);
        track.firstWithId[place] =
            sameAsBefore ? track.firstWithId[track.idOrder[i - 1] & kPlace] : place;
    }
}

// A record's place beside its finding's key in recordOrder.
constexpr int kRecordBits = kRecordPlaceBits;
constexpr std::uint64_t kRecord = (std::uint64_t{1} << kRecordBits) - 1;

// Gathers the findings of the track's records by key: one sort of every
// finding with its record, then one of the groups by where each first
// appears.
void gatherFindings(const DiskSurvey& disk, TrackSurvey& track)
{
    int total = 0;
    Findings findings;
    for (int i = 0; i < track.listed; ++i) {
        recordFindings(disk, track, i, findings);
        for (int k = 0; k < findings.count && total < kMaxFindingGroups; ++k) {
            track.recordOrder[total++] =
                findings.items[k].key << kRecordBits | static_cast<std::uint64_t>(i);
        }
    }
    std::sort(track.recordOrder, track.recordOrder + total);
    track.groupCount = 0;
    for (int at = 0; at < total;) {
        int end = at + 1;
        while (end < total &&
               track.recordOrder[end] >> kRecordBits == track.recordOrder[at] >> kRecordBits) {
            ++end;
        }
        const int first = static_cast<int>(track.recordOrder[at] & kRecord);
        recordFindings(disk, track, first, findings);
        // The group's key is one of its first record's findings'.
        int place = 0;
        while (findings.items[place].key != track.recordOrder[at] >> kRecordBits) {
            ++place;
        }
        track.groups[track.groupCount++] = {
            static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end - at),
            static_cast<std::uint16_t>(first), static_cast<std::uint8_t>(place)};
        at = end;
    }
    std::sort(track.groups, track.groups + track.groupCount,
              [](const FindingGroup& a, const FindingGroup& b) {
                  return a.first != b.first ? a.first < b.first : a.place < b.place;
              });
}

// What ended the walk, when it is worth saying.
void trackFindings(const DiskSurvey& disk, TrackSurvey& track)
{
    Findings& findings = track.findings;
    const int listed = track.listed;
    if (track.end == TrackEnd::kStopPoint && track.stop == WalkStop::kFull) {
        findings.add(FindingCode::kSurveyFull, {kMaxListed});
    } else if (track.end == TrackEnd::kStopPoint) {
        // Tracks of another disk are named with it.
        const bool otherDisk = track.joinsDisk != disk.index;
        findings.add(track.stop == WalkStop::kHeader ? FindingCode::kJoinsTrack
                                                     : FindingCode::kOverlapsTrack,
                     {otherDisk ? 1 : 0, track.joinsDisk, track.joinsTrack});
    } else if (listed == 0) {
        findings.add(track.end == TrackEnd::kCountZero ? FindingCode::kUnformattedTrack
                                                       : FindingCode::kNoSector);
    } else if (track.end == TrackEnd::kEndOfFile) {
        findings.add(FindingCode::kTruncated, {track.records[0].sectors, listed});
    } else if (track.end == TrackEnd::kCountZero) {
        findings.add(FindingCode::kCountZero, {listed});
    } else if (track.end == TrackEnd::kFull) {
        findings.add(FindingCode::kTooManyRecords, {kMaxRecords});
    }
    if (track.offset == disk.size) {
        findings.add(FindingCode::kAtDiskEnd);
    }
}

// The slot of a header's offset in the table of listed headers, or of the
// free slot where it would go.
int slotOf(const SurveyState& state, std::uint32_t offset)
{
    // Fibonacci hashing spreads offsets a record's length apart.
    std::uint32_t slot = (offset * 2654435769u) >> (32 - kListedSlotBits);
    while (state.listed[slot].offset != 0 && state.listed[slot].offset != offset) {
        slot = (slot + 1) & kListedSlotMask;
    }
    return static_cast<int>(slot);
}

// The walk that listed the header at `offset`, -1 when none did.
int listedBy(const SurveyState& state, std::int64_t offset)
{
    if (offset <= 0 || offset > kMaxFilePosition) {
        return -1;
    }
    const ListedHeader& slot = state.listed[slotOf(state, static_cast<std::uint32_t>(offset))];
    return slot.offset != 0 ? slot.walk : -1;
}

// One walk's side of the rule: where it stops, and the headers it lists.
struct WalkCheck {
    SurveyState& state;
    int walk;
    int joined;
    WalkStop stop;
};

bool stopBefore(void* context, std::int64_t header, int place)
{
    WalkCheck& check = *static_cast<WalkCheck*>(context);
    SurveyState& state = check.state;
    if (place > 0) {
        check.joined = listedBy(state, header);
        if (check.joined >= 0) {
            check.stop = WalkStop::kHeader;
            return true;
        }
        for (int apart = 1 - kSectorHeaderSize; apart < kSectorHeaderSize; ++apart) {
            check.joined = listedBy(state, header + apart);
            if (check.joined >= 0) {
                check.stop = WalkStop::kOverlap;
                return true;
            }
        }
    }
    // A track's first header may be listed already; it keeps its first walk.
    const int slot = slotOf(state, static_cast<std::uint32_t>(header));
    if (state.listed[slot].offset == 0) {
        if (state.listedCount == kMaxListed) {
            check.stop = WalkStop::kFull;
            return true;
        }
        state.listed[slot] = {static_cast<std::uint32_t>(header),
                              static_cast<std::uint16_t>(check.walk)};
        ++state.listedCount;
    }
    return false;
}

}  // namespace

void Findings::add(FindingCode code, std::initializer_list<std::int64_t> values)
{
    if (count < kMax) {
        items[count++] = makeFinding(code, values.begin(), static_cast<int>(values.size()));
    }
}

void FindingCounts::add(FindingCode code, int times)
{
    for (int i = 0; i < count; ++i) {
        if (items[i].code == code) {
            items[i].count += times;
            return;
        }
    }
    if (count < kMax) {
        items[count++] = {code, times};
    }
}

void surveyFile(D88Image& image, FileSurvey& file)
{
    file.size = image.fileSize();
    file.disks = image.diskCount();
    file.stoppedAtMax = false;
    file.bytesAfterMax = 0;
    file.repeatFrom = -1;
    for (int index = 1; index < file.disks && file.repeatFrom < 0; ++index) {
        if (image.diskStartOf(index) == image.diskStartOf(index - 1)) {
            file.repeatFrom = index;
        }
    }
    // The scan takes no disk past the last one it may list: what the file
    // holds after that one's end is not listed. A header that repeats to
    // the last slot ends nowhere.
    if (file.disks == kMaxDisks && file.repeatFrom < 0 && file.size >= 0 &&
        image.selectDisk(kMaxDisks - 1)) {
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
    sortTable(image, index + 1 < file.disks, disk);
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

void SurveyState::reset()
{
    walkCount = 0;
    if (listedCount > 0) {
        std::fill(listed, listed + kListedSlots, ListedHeader{0, 0});
        listedCount = 0;
    }
}

void surveyTrack(D88Image& image, const DiskSurvey& disk, int track, SurveyState& state,
                 TrackSurvey& out)
{
    out.index = track;
    out.offset = disk.entries[track].offset;
    out.start = disk.offset + out.offset;
    out.findings.count = 0;
    // Each track of each disk is walked once in a survey: kMaxWalks at most.
    const int walk = state.walkCount++;
    state.walks[walk] = {disk.index, track};
    WalkCheck check{state, walk, -1, WalkStop::kHeader};
    out.listed =
        image.readTrackRecords(track, out.records, kMaxRecords, out.end, stopBefore, &check);
    out.stop = check.stop;
    if (out.end == TrackEnd::kStopPoint && check.joined >= 0) {
        out.joinsDisk = state.walks[check.joined].disk;
        out.joinsTrack = state.walks[check.joined].track;
    }
    findRepeatedIds(out);
    trackFindings(disk, out);
    gatherFindings(disk, out);
}

int groupRecord(const TrackSurvey& track, const FindingGroup& group, std::uint32_t i)
{
    return static_cast<int>(track.recordOrder[group.start + i] & kRecord);
}

void recordFindings(const DiskSurvey& disk, const TrackSurvey& track, int index, Findings& findings)
{
    findings.count = 0;
    const SectorRecord& r = track.records[index];
    if (track.firstWithId[index] != index) {
        findings.add(FindingCode::kRepeatedId, {track.firstWithId[index] + 1});
    }
    const int bytes = sizeFromCode(r.n);
    if (bytes == 0) {
        findings.add(FindingCode::kSizeCodeTooLarge, {r.n});
    } else if (r.length != bytes) {
        findings.add(r.length < bytes ? FindingCode::kShortData : FindingCode::kLongData,
                     {r.length, bytes, r.n});
    }
    if (r.held < r.length) {
        findings.add(FindingCode::kDataCutShort, {r.held, r.length});
    }
    if (hasDeletedMark(r)) {
        findings.add(FindingCode::kDeletedData);
    } else if (!hasDataMark(r)) {
        findings.add(FindingCode::kDeletedByte, {r.deleted});
    }
    if (r.status != 0) {
        findings.add(FindingCode::kStatus, {r.status, statusName(r.status)});
    }
    if (isSingleDensity(r)) {
        findings.add(FindingCode::kSingleDensity);
    } else if (!isDoubleDensity(r)) {
        findings.add(FindingCode::kDensityByte, {r.density});
    }
    // The first sector's count is the track's: the record's alone tells.
    if (r.sectors != track.records[0].sectors) {
        findings.add(FindingCode::kCountDiffers, {r.sectors, track.records[0].sectors});
    }
    const bool oneSide = singleSided(disk.media);
    const int place = oneSide ? r.c : 2 * r.c + r.h;
    if (place != track.index) {
        findings.add(FindingCode::kOffTrack, {oneSide ? 1 : 0, place});
    }
}

// Records first, as a listing says them.
// The groups are in the order their findings first appear.
void countFindings(const DiskSurvey& disk, const TrackSurvey& track, FindingCounts& counts)
{
    Findings findings;
    for (int g = 0; g < track.groupCount; ++g) {
        const FindingGroup& group = track.groups[g];
        recordFindings(disk, track, group.first, findings);
        counts.add(findings.items[group.place].code, static_cast<int>(group.count));
    }
    for (int k = 0; k < track.findings.count; ++k) {
        counts.add(track.findings.items[k].code, 1);
    }
}

bool hasDataMark(const SectorRecord& r)
{
    return r.deleted == kDataMark;
}

bool isDoubleDensity(const SectorRecord& r)
{
    return r.density == kDoubleDensity;
}

bool hasDeletedMark(const SectorRecord& r)
{
    return r.deleted == kDeletedMark;
}

bool isSingleDensity(const SectorRecord& r)
{
    return r.density == kSingleDensity;
}

int sizeFromCode(int n)
{
    return static_cast<unsigned>(n) <= kLargestSizeCode ? kSizeCodeBase << n : 0;
}

std::int64_t headerOffset(const SectorRecord& r)
{
    return r.dataOffset - kSectorHeaderSize;
}

const char* mediaName(int media)
{
    switch (media) {
    case 0x00: return "2D";
    case 0x10: return "2DD";
    case 0x20: return "2HD";
    case 0x30: return "1D";
    case 0x40: return "1DD";
    default: return "unknown";
    }
}

const char* entryStateName(EntryState state)
{
    switch (state) {
    case EntryState::kAbsent: return "absent";
    case EntryState::kSameAs: return "sameAs";
    case EntryState::kInsideHeader: return "insideHeader";
    case EntryState::kPastSize: return "pastDiskSize";
    case EntryState::kNextDisk: return "nextDisk";
    case EntryState::kNotATrack: return "notATrack";
    case EntryState::kTrack: break;
    }
    return "present";
}

const char* trackEndName(const TrackSurvey& track)
{
    switch (track.end) {
    case TrackEnd::kLastSector: return "lastSector";
    case TrackEnd::kCountZero: return "countZero";
    case TrackEnd::kEndOfFile: return "endOfFile";
    case TrackEnd::kFull: return "full";
    case TrackEnd::kReadError: return "readError";
    case TrackEnd::kStopPoint:
        return track.stop == WalkStop::kHeader    ? "joinsTrack"
               : track.stop == WalkStop::kOverlap ? "overlapsTrack"
                                                  : "surveyFull";
    case TrackEnd::kNotRead: break;
    }
    return "notRead";
}

const char* bootStateReason(BootState state)
{
    switch (state) {
    case BootState::kTrackAbsent: return "track 0 is absent";
    case BootState::kUnformatted: return "track 0 is unformatted";
    case BootState::kNoSector: return "track 0 holds no sector";
    case BootState::kNoData: return "its first sector holds no data";
    case BootState::kShown: break;
    }
    return nullptr;
}

bool isUnformatted(const TrackSurvey& track)
{
    return track.listed == 0 && track.end == TrackEnd::kCountZero;
}
