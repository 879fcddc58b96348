#include "files/disk_sectors.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kDeletedMark = 0x10;
// What check reads of a sector past the records kept.
constexpr int kCheckRoom = 1024;

}  // namespace

DiskSectors::DiskSectors(D88Image& image) : disk(image)
{
    for (Track& track : tracks) {
        track.walked = false;
        track.full = false;
        track.count = 0;
    }
}

const DiskSectors::Track& DiskSectors::walked(int track)
{
    Track& kept = tracks[track];
    if (!kept.walked) {
        TrackEnd end = TrackEnd::kNotRead;
        kept.count = disk.readTrackRecords(track, kept.records, kKeptRecords, end);
        kept.full = end == TrackEnd::kFull;
        kept.walked = true;
    }
    return kept;
}

const SectorRecord* DiskSectors::find(int c, int h, int r, int n, const Track*& kept, int& index)
{
    kept = nullptr;
    const int track = trackOf(c, h);
    if (c < 0 || h < 0 || h > 1 || track >= kTrackCount) {
        return nullptr;
    }
    kept = &walked(track);
    for (int i = 0; i < kept->count; ++i) {
        const SectorRecord& record = kept->records[i];
        if (record.c == c && record.h == h && record.r == r && record.n == n) {
            index = i;
            return &record;
        }
    }
    return nullptr;
}

SectorState DiskSectors::stateOf(const SectorRecord& record, int bytes, int size)
{
    if (bytes < size) {
        return SectorState::kShort;
    }
    if (record.status != 0) {
        return SectorState::kStatus;
    }
    return record.deleted == kDeletedMark ? SectorState::kDeleted : SectorState::kGood;
}

SectorRead DiskSectors::read(int c, int h, int r, int n, std::uint8_t* dest, int capacity)
{
    SectorRead out{0, SectorState::kMissing, 0};
    const Track* kept = nullptr;
    int index = 0;
    const SectorRecord* record = capacity < 0 ? nullptr : find(c, h, r, n, kept, index);
    if (record != nullptr) {
        const int track = trackOf(c, h);
        out.bytes = disk.readRecordData(track, index, dest, capacity);
        out.status = record->status;
        out.state = disk.failed() ? SectorState::kReadError : stateOf(*record, out.bytes, capacity);
        return out;
    }
    if (kept != nullptr && kept->full) {
        // Past the records kept: the reader's match, whose marks are not known here.
        out.bytes = disk.readSector(trackOf(c, h), c, h, r, n, dest, capacity);
        out.state = disk.failed()          ? SectorState::kReadError
                    : out.bytes == 0       ? SectorState::kMissing
                    : out.bytes < capacity ? SectorState::kShort
                                           : SectorState::kGood;
    } else if (disk.failed()) {
        out.state = SectorState::kReadError;
    }
    return out;
}

SectorRead DiskSectors::check(int c, int h, int r, int n, int size)
{
    SectorRead out{0, SectorState::kMissing, 0};
    const Track* kept = nullptr;
    int index = 0;
    const SectorRecord* record = size < 0 ? nullptr : find(c, h, r, n, kept, index);
    if (record != nullptr) {
        out.bytes = std::min(static_cast<int>(record->held), size);
        out.status = record->status;
        out.state = disk.failed() ? SectorState::kReadError : stateOf(*record, out.bytes, size);
        return out;
    }
    if (kept != nullptr && kept->full) {
        std::uint8_t room[kCheckRoom];
        const int asked = std::min(size, kCheckRoom);
        out = read(c, h, r, n, room, asked);
        if (out.bytes == asked) {
            out.bytes = size;
        }
    } else if (disk.failed()) {
        out.state = SectorState::kReadError;
    }
    return out;
}
