// The findings of a track's records and runs, the counts of a disk's
// findings, and the words the listings show for the survey's values.
#include <algorithm>
#include <cstdint>

#include "inspect/survey_model.h"

namespace {

// A sector holds 128 << N bytes, which fit a 16-bit data length up to N = 8.
constexpr int kSizeCodeBase = 128;
// N = 8 gives 32768 bytes; N = 9 would give 65536, one more than 16 bits hold.
constexpr int kLargestSizeCode = 8;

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

// A recordOrder word has the record in its low 16 bits, the finding's place in the next 3, and the
// group's first record above. First record 5, place 2, record 7: the mark is 5 * 8 + 2 = 42, the
// word 42 * 65536 + 7.
constexpr int kRecordBits = kRecordPlaceBits;
constexpr std::uint64_t kRecord = (std::uint64_t{1} << kRecordBits) - 1;
// Three bits hold places 0 to 7, enough for kMaxRecordFindings; a ninth finding for a record would
// need a wider field.
constexpr int kFindingPlaceBits = 3;
constexpr std::uint64_t kFindingPlace = (std::uint64_t{1} << kFindingPlaceBits) - 1;

}  // namespace

void Findings::add(FindingCode code, std::initializer_list<std::int64_t> values)
{
    // A finding past the twelfth is dropped without a sign.
    if (count < kMax) {
        items[count++] = makeFinding(code, values.begin(), static_cast<int>(values.size()));
    }
}

void FindingCounts::add(FindingCode code, int times)
{
    Count* const end = items + count;
    Count* const same =
        std::find_if(items, end, [code](const Count& item) { return item.code == code; });
    // find_if returns end when the code is new, also while the table is still empty.
    if (same != end) {
        same->count += times;
        return;
    }
    if (count < kMax) {
        items[count++] = {code, times};
    }
}

// A group is a stretch of neighbouring words with equal marks, so `at` must be below findingCount
// and on a group's first word: from the middle of one, the count would come out short.
FindingGroup groupAt(const TrackSurvey& track, std::uint32_t at)
{
    const std::uint64_t mark = track.recordOrder[at] >> kRecordBits;
    std::uint32_t end = at + 1;
    while (end < track.findingCount && track.recordOrder[end] >> kRecordBits == mark) {
        ++end;
    }
    return {at, end - at, static_cast<std::uint32_t>(mark >> kFindingPlaceBits),
            static_cast<std::uint32_t>(mark & kFindingPlace)};
}

// `i` must be below group.count. The result still has to go through listedPlaces to reach the
// record itself.
int groupRecord(const TrackSurvey& track, const FindingGroup& group, std::uint32_t i)
{
    return static_cast<int>(track.recordOrder[group.start + i] & kRecord);
}

// The order of the checks fixes each finding's place, which recordOrder stores and countFindings
// uses to index a fresh result: the same record must give the same findings in the same order
// every time. Eight checks add at most one finding each.
void recordFindings(const DiskSurvey& disk, const TrackSurvey& track, int index, Findings& findings)
{
    findings.count = 0;
    const int at = track.listedPlaces[index];
    const SectorRecord& r = track.records[at];
    // Places count from 0 and the finding's value from 1, hence the + 1.
    if (track.firstWithId[at] != at) {
        findings.add(FindingCode::kRepeatedId, {track.firstWithId[at] + 1});
    }
    // With no size for the code there is nothing to compare the length with. Otherwise N = 1
    // stands for 256 bytes, and a length of 128 gives kShortData with 128, 256, 1.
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
        // A status outside the six known codes is still a finding, with name 0 beside the raw
        // byte.
        findings.add(FindingCode::kStatus, {r.status, statusName(r.status)});
    }
    if (isSingleDensity(r)) {
        findings.add(FindingCode::kSingleDensity);
    } else if (!isDoubleDensity(r)) {
        findings.add(FindingCode::kDensityByte, {r.density});
    }
    // The first sector's count is the track's: the record's alone tells.
    if (r.sectors != track.firstSectors) {
        findings.add(FindingCode::kCountDiffers, {r.sectors, track.firstSectors});
    }
    const bool oneSide = singleSided(disk.media);
    // With two sides, cylinder 5 and head 1 belong at index 2 * 5 + 1 = 11; on single-sided media
    // the head is ignored and the index would be 5.
    const int place = oneSide ? r.c : 2 * r.c + r.h;
    if (place != track.index) {
        findings.add(FindingCode::kOffTrack, {oneSide ? 1 : 0, place});
    }
}

Finding runFinding(const DiskSurvey& disk, const SharedRun& run)
{
    // The last two values are the first and last record counted from 1: from = 4 and count = 3
    // give 5 and 7.
    const std::int64_t values[] = {run.disk != disk.index ? 1 : 0, run.disk, run.track,
                                   run.from + 1, run.from + static_cast<std::int64_t>(run.count)};
    // A run that is not whole is kListedBefore even when it is a single record.
    const FindingCode code = !run.whole       ? FindingCode::kListedBefore
                             : run.count == 1 ? FindingCode::kSharedRecord
                                              : FindingCode::kSharedRecords;
    // The code's row tells how many of the five values are passed on.
    return makeFinding(code, values, findingRow(code).paramCount);
}

// Records first, as a listing says them.
// The groups are in the order their findings first appear.
void countFindings(const DiskSurvey& disk, const TrackSurvey& track, FindingCounts& counts)
{
    Findings findings;
    // A group has at least one word, so adding its count always moves on.
    for (std::uint32_t at = 0; at < track.findingCount;) {
        const FindingGroup group = groupAt(track, at);
        // The group's first record stands for all of them: its findings are rebuilt once, and the
        // one at the group's place is counted for the whole group.
        recordFindings(disk, track, static_cast<int>(group.first), findings);
        counts.add(findings.items[group.place].code, static_cast<int>(group.count));
        at += group.count;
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
    // As unsigned, a negative code becomes huge and yields 0, so the shift never sees it. N = 3
    // gives 1024.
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
    // kTrack leaves the switch for the "present" below it.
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
    case TrackEnd::kStopPoint: return "surveyFull";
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
    // Null for kShown: there is no reason to print, so callers must check first.
    return nullptr;
}

bool isUnformatted(const TrackSurvey& track)
{
    // Having no records is not enough, since a walk can end for other reasons, such as the end of
    // the file; the track's count must have read as zero.
    return track.count == 0 && track.end == TrackEnd::kCountZero;
}
