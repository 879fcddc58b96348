#include "inspect/survey_walk.h"

#include <algorithm>
#include <cstring>

namespace {

// Where each part of the storage lies, in words from its start, for a file
// of some size.
struct Layout {
    std::uint32_t blocks;  // entries of the block table
    std::uint32_t listed;  // listed headers
    int records;           // one walk's records
    // The block table comes first, at the storage's start.
    std::size_t listedAt, recordsAt, firstAt, placesAt, runsAt, orderAt, words;
};

template <class T>
std::size_t wordsOf(std::size_t count)
{
    return (count * sizeof(T) + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
}

Layout layoutFor(std::int64_t size)
{
    const std::int64_t bytes = std::max<std::int64_t>(size, 0);
    Layout l{};
    l.blocks = static_cast<std::uint32_t>((bytes >> kBlockBits) + 1);
    l.listed = static_cast<std::uint32_t>(bytes / kBytesPerListedHeader + 1);
    // A walk's headers lie 16 bytes apart at least, inside the file.
    l.records =
        static_cast<int>(std::min<std::int64_t>(kMaxRecords, bytes / kSectorHeaderSize + 1));
    const auto records = static_cast<std::size_t>(l.records);
    l.listedAt = wordsOf<std::uint32_t>(l.blocks);
    l.recordsAt = l.listedAt + wordsOf<ListedHeader>(l.listed);
    l.firstAt = l.recordsAt + wordsOf<SectorRecord>(records);
    l.placesAt = l.firstAt + wordsOf<int>(records);
    // A run is followed by a listed record, or ends the walk.
    l.runsAt = l.placesAt + wordsOf<std::uint16_t>(records);
    l.orderAt = l.runsAt + wordsOf<SharedRun>(records / 2 + 1);
    l.words = l.orderAt + records * kMaxRecordFindings;
    return l;
}

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The index of the listed header at `offset`, kNone when none is.
std::uint32_t find(const SurveyState& state, std::int64_t offset)
{
    if (offset >= state.covered) {
        return kNone;
    }
    for (std::uint32_t at = state.blocks[offset >> kBlockBits]; at != 0;
         at = state.listed[at - 1].next) {
        if (state.listed[at - 1].offset == offset) {
            return at - 1;
        }
    }
    return kNone;
}

// How a run of listed records goes on, followed in memory from `at`, the
// walk's place `place`: the records this walk reads there, each stored at
// its place in `records` as its listed header says, and whether the walk
// ends among them (and why) or goes on past them, to the header `next`
// that no walk listed.
struct Follow {
    int count;
    bool ends;
    TrackEnd why;
    std::int64_t next;
};

Follow follow(const SurveyState& state, std::uint32_t at, int place, TrackSurvey& track)
{
    Follow out{0, true, TrackEnd::kLastSector, 0};
    for (;;) {
        if (place == track.capacity) {
            out.why = TrackEnd::kFull;
            return out;
        }
        const ListedHeader& header = state.listed[at];
        const std::int64_t data = static_cast<std::int64_t>(header.offset) + kSectorHeaderSize;
        SectorRecord& record = track.records[place];
        record = {};
        record.c = header.id[0];
        record.h = header.id[1];
        record.r = header.id[2];
        record.n = header.id[3];
        record.sectors = header.sectors;
        record.length = header.length;
        record.dataOffset = data;
        ++place;
        ++out.count;
        // The reader's own end: after the record whose place is its own
        // sector count less one.
        if (header.sectors == place) {
            return out;
        }
        out.next = data + header.length;
        at = find(state, out.next);
        if (at == kNone) {
            out.ends = false;
            return out;
        }
    }
}

// One walk's side of the listing, asked before each header the reader
// comes to.
struct WalkCheck {
    SurveyState& state;
    TrackSurvey& track;
    int walk;
    Follow run;  // the last run of listed records, followed in memory
    bool full;
};

bool stopBefore(void* context, std::int64_t header, int place)
{
    WalkCheck& check = *static_cast<WalkCheck*>(context);
    SurveyState& state = check.state;
    TrackSurvey& track = check.track;
    const std::uint32_t at = find(state, header);
    if (at == kNone) {
        if (header >= state.covered || state.listedCount == state.listedRoom) {
            check.full = true;
            return true;
        }
        ListedHeader& added = state.listed[state.listedCount];
        const std::size_t block = static_cast<std::size_t>(header >> kBlockBits);
        added = {static_cast<std::uint32_t>(header),
                 state.blocks[block],
                 static_cast<std::uint16_t>(check.walk),
                 static_cast<std::uint16_t>(place),
                 0,
                 0,
                 {}};
        state.blocks[block] = ++state.listedCount;
        track.listedPlaces[track.listed++] = static_cast<std::uint16_t>(place);
        return false;
    }
    // A run: the walk stops before it, and is taken up after it where it
    // goes on.
    const ListedHeader& first = state.listed[at];
    const Walk& owner = state.walks[first.walk];
    check.run = follow(state, at, place, track);
    track.runs[track.runCount++] = {static_cast<std::uint32_t>(place),
                                    static_cast<std::uint32_t>(check.run.count),
                                    first.walk,
                                    first.place,
                                    owner.disk,
                                    owner.track,
                                    false};
    return true;
}

// For each record stored, the first stored with the same C H R N: the IDs
// are sorted with their places (in recordOrder, not yet in use), so that a
// track of any length is checked in one pass.
void findRepeatedIds(TrackSurvey& track)
{
    constexpr int kPlaceBits = kRecordPlaceBits;
    constexpr std::uint64_t kPlace = (std::uint64_t{1} << kPlaceBits) - 1;
    std::uint64_t* order = track.recordOrder;
    for (int i = 0; i < track.stored; ++i) {
        const SectorRecord& r = track.records[i];
        const std::uint64_t id = static_cast<std::uint64_t>(r.c) << 24 |
                                 static_cast<std::uint64_t>(r.h) << 16 |
                                 static_cast<std::uint64_t>(r.r) << 8 | r.n;
        order[i] = id << kPlaceBits | static_cast<std::uint64_t>(i);
    }
    std::sort(order, order + track.stored);
    for (int i = 0; i < track.stored; ++i) {
        const int place = static_cast<int>(order[i] & kPlace);
        const bool sameAsBefore = i > 0 && (order[i] >> kPlaceBits) == (order[i - 1] >> kPlaceBits);
        track.firstWithId[place] = sameAsBefore ? track.firstWithId[order[i - 1] & kPlace] : place;
    }
}

// A record beside its finding's key, then beside its group's first record
// and the finding's place among that one's: the order the faces say them.
constexpr int kRecordBits = kRecordPlaceBits;
constexpr std::uint64_t kRecord = (std::uint64_t{1} << kRecordBits) - 1;
constexpr int kFindingPlaceBits = 3;
static_assert(kMaxRecordFindings <= 1 << kFindingPlaceBits, "a finding's place fits its bits");

// Gathers the findings of the listed records by key: one sort of every
// finding with its record; then each is marked with its group's first
// record and place, and one more sort puts the groups in the order their
// findings first appear.
void gatherFindings(const DiskSurvey& disk, TrackSurvey& track)
{
    std::uint64_t* order = track.recordOrder;
    std::uint32_t total = 0;
    Findings findings;
    for (int i = 0; i < track.listed; ++i) {
        recordFindings(disk, track, i, findings);
        for (int k = 0; k < findings.count; ++k) {
            order[total++] = findings.items[k].key << kRecordBits | static_cast<std::uint64_t>(i);
        }
    }
    std::sort(order, order + total);
    for (std::uint32_t at = 0; at < total;) {
        std::uint32_t end = at + 1;
        while (end < total && order[end] >> kRecordBits == order[at] >> kRecordBits) {
            ++end;
        }
        const std::uint64_t key = order[at] >> kRecordBits;
        const std::uint64_t first = order[at] & kRecord;
        recordFindings(disk, track, static_cast<int>(first), findings);
        // The group's key is one of its first record's findings'.
        std::uint64_t place = 0;
        while (findings.items[place].key != key) {
            ++place;
        }
        const std::uint64_t mark = (first << kFindingPlaceBits | place) << kRecordBits;
        for (std::uint32_t i = at; i < end; ++i) {
            order[i] = mark | (order[i] & kRecord);
        }
        at = end;
    }
    std::sort(order, order + total);
    track.findingCount = total;
}

// What ended the walk, when it is worth saying, and where it lies.
void trackFindings(const DiskSurvey& disk, TrackSurvey& track, std::uint32_t most)
{
    Findings& findings = track.findings;
    const int count = track.count;
    if (track.end == TrackEnd::kStopPoint) {
        findings.add(FindingCode::kSurveyFull, {most});
    } else if (count == 0) {
        findings.add(track.end == TrackEnd::kCountZero ? FindingCode::kUnformattedTrack
                                                       : FindingCode::kNoSector);
    } else if (track.end == TrackEnd::kEndOfFile) {
        findings.add(FindingCode::kTruncated, {track.firstSectors, count});
    } else if (track.end == TrackEnd::kCountZero) {
        findings.add(FindingCode::kCountZero, {count});
    } else if (track.end == TrackEnd::kFull) {
        findings.add(FindingCode::kTooManyRecords, {track.capacity});
    }
    if (track.offset == disk.size) {
        findings.add(FindingCode::kAtDiskEnd);
        if (disk.underNextDisk) {
            findings.add(FindingCode::kUnderDiskHeader, {disk.index + 1});
        }
    }
}

}  // namespace

std::size_t surveyWords(std::int64_t size)
{
    return layoutFor(size).words;
}

void SurveyState::prepare(std::uint64_t* words, std::size_t count, std::int64_t size,
                          TrackSurvey& track)
{
    walkCount = 0;
    // Storage for a smaller file than this one covers its first bytes.
    std::int64_t fits = std::max<std::int64_t>(size, 0);
    while (fits > 0 && layoutFor(fits).words > count) {
        fits /= 2;
    }
    const Layout l = layoutFor(fits);
    if (words == nullptr || l.words > count) {
        // No header is found nor listed: the table is never looked at.
        listedRoom = listedCount = 0;
        covered = 0;
        track.capacity = 0;
        return;
    }
    blocks = reinterpret_cast<std::uint32_t*>(words);
    blockCount = l.blocks;
    // The table is all zeros: its storage is new, or its last survey's
    // headers are taken out again.
    std::fill(blocks, blocks + blockCount, 0u);
    listed = reinterpret_cast<ListedHeader*>(words + l.listedAt);
    listedCount = 0;
    listedRoom = l.listed;
    covered = fits;
    track.capacity = l.records;
    track.records = reinterpret_cast<SectorRecord*>(words + l.recordsAt);
    track.firstWithId = reinterpret_cast<int*>(words + l.firstAt);
    track.listedPlaces = reinterpret_cast<std::uint16_t*>(words + l.placesAt);
    track.runs = reinterpret_cast<SharedRun*>(words + l.runsAt);
    track.recordOrder = words + l.orderAt;
}

void surveyTrack(D88Image& image, const DiskSurvey& disk, int track, SurveyState& state,
                 TrackSurvey& out)
{
    out.index = track;
    out.offset = disk.entries[track].offset;
    out.start = disk.offset + out.offset;
    out.findings.count = 0;
    out.listed = 0;
    out.runCount = 0;
    out.findingCount = 0;
    // Each track of each disk is walked once in a survey: kMaxWalks at most.
    const int walk = state.walkCount++;
    state.walks[walk] = {static_cast<std::uint8_t>(disk.index), static_cast<std::uint8_t>(track),
                         0};
    WalkCheck check{state, out, walk, {0, true, TrackEnd::kNotRead, 0}, false};
    WalkResume from{0, 0};
    bool resumed = false;
    // Without storage the survey is full before the first record.
    out.stored = 0;
    out.end = TrackEnd::kStopPoint;
    check.full = out.capacity == 0;
    while (!check.full) {
        out.stored = image.readTrackRecords(track, out.records, out.capacity, out.end, stopBefore,
                                            &check, resumed ? &from : nullptr);
        if (out.end != TrackEnd::kStopPoint || check.full || check.run.ends) {
            break;
        }
        from = {check.run.next, out.stored + check.run.count};
        resumed = true;
    }
    out.count = out.stored;
    if (out.end == TrackEnd::kStopPoint && !check.full) {
        out.count += check.run.count;
        out.end = check.run.why;
    }
    state.walks[walk].count = out.count;
    // What the walk's own headers are, for the walks after it; a record
    // read again in a run is already its first walk's.
    const std::uint32_t firstListed = state.listedCount - static_cast<std::uint32_t>(out.listed);
    for (int k = 0; k < out.listed; ++k) {
        const SectorRecord& r = out.records[out.listedPlaces[k]];
        ListedHeader& header = state.listed[firstListed + static_cast<std::uint32_t>(k)];
        header.length = r.length;
        header.sectors = r.sectors;
        header.id[0] = r.c;
        header.id[1] = r.h;
        header.id[2] = r.r;
        header.id[3] = r.n;
    }
    // A run's records are stored too, as their listed headers say.
    out.firstSectors = out.count > 0 ? out.records[0].sectors : 0;
    for (int i = 0; i < out.runCount; ++i) {
        SharedRun& run = out.runs[i];
        run.whole = run.from + run.count <= static_cast<std::uint32_t>(state.walks[run.walk].count);
    }
    findRepeatedIds(out);
    trackFindings(disk, out, state.listedRoom);
    gatherFindings(disk, out);
}
