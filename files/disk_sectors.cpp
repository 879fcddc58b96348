#include "files/disk_sectors.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kDeletedMark = 0x10;
// A sector past the records kept is read whole to be probed, up to this.
constexpr int kProbeRoom = 1024;

}  // namespace

DiskSectors::DiskSectors(D88Image& image) : disk(image), tracks{}
{
    for (Track& track : tracks) {
        track.track = -1;
        track.full = false;
        track.count = 0;
        track.used = 0;
    }
}

const DiskSectors::Track& DiskSectors::walked(int track)
{
    Track* oldest = &tracks[0];
    for (Track& kept : tracks) {
        if (kept.track == track) {
            kept.used = ++clock;
            return kept;
        }
        if (kept.used < oldest->used) {
            oldest = &kept;
        }
    }
    Track& kept = *oldest;
    TrackEnd end = TrackEnd::kNotRead;
    kept.count = disk.readTrackRecords(track, kept.records, kKeptRecords, end);
    kept.full = end == TrackEnd::kFull;
    kept.track = track;
    kept.used = ++clock;
    return kept;
}

SectorRead DiskSectors::probe(int c, int h, int r, int n, int size)
{
    const int track = trackOf(c, h);
    if (c < 0 || h < 0 || h > 1 || track >= kTrackCount || size < 0) {
        return SectorRead{0, SectorState::kMissing, 0};
    }
    const Track& kept = walked(track);
    for (int i = 0; i < kept.count; ++i) {
        const SectorRecord& record = kept.records[i];
        if (record.c != c || record.h != h || record.r != r || record.n != n) {
            continue;
        }
        const int held = std::min<int>(record.held, record.length);
        SectorRead out{std::min(held, size), SectorState::kGood, record.status};
        out.state = out.bytes < size                 ? SectorState::kShort
                    : record.status != 0             ? SectorState::kStatus
                    : record.deleted == kDeletedMark ? SectorState::kDeleted
                                                     : SectorState::kGood;
        return out;
    }
    if (!kept.full) {
        return SectorRead{0, disk.failed() ? SectorState::kReadError : SectorState::kMissing, 0};
    }
    std::uint8_t scratch[kProbeRoom];
    return read(c, h, r, n, scratch, std::min(size, kProbeRoom));
}

SectorRead DiskSectors::read(int c, int h, int r, int n, std::uint8_t* dest, int capacity)
{
    SectorRead out{0, SectorState::kMissing, 0};
    const int track = trackOf(c, h);
    if (c < 0 || h < 0 || h > 1 || track >= kTrackCount || capacity < 0) {
        return out;
    }
    const Track& kept = walked(track);
    for (int i = 0; i < kept.count; ++i) {
        const SectorRecord& record = kept.records[i];
        if (record.c != c || record.h != h || record.r != r || record.n != n) {
            continue;
        }
        out.bytes = disk.readRecordData(track, i, dest, capacity);
        out.status = record.status;
        if (disk.failed()) {
            out.state = SectorState::kReadError;
        } else if (out.bytes < capacity) {
            out.state = SectorState::kShort;
        } else if (record.status != 0) {
            out.state = SectorState::kStatus;
        } else if (record.deleted == kDeletedMark) {
            out.state = SectorState::kDeleted;
        } else {
            out.state = SectorState::kGood;
        }
        return out;
    }
    if (kept.full) {
        // Past the records kept: the reader's match, whose marks are not known here.
        out.bytes = disk.readSector(track, c, h, r, n, dest, capacity);
        out.state = disk.failed()          ? SectorState::kReadError
                    : out.bytes == 0       ? SectorState::kMissing
                    : out.bytes < capacity ? SectorState::kShort
                                           : SectorState::kGood;
    } else if (disk.failed()) {
        out.state = SectorState::kReadError;
    }
    return out;
}
