#include "files/disk_sectors.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kDeletedMark = 0x10;
// The most a probe past the records kept reads to see a sector's state.
constexpr int kProbeRoom = 1024;

SectorState recordState(const SectorRecord& record, int bytes, int size)
{
    return bytes < size                     ? SectorState::kShort
           : record.status != 0             ? SectorState::kStatus
           : record.deleted == kDeletedMark ? SectorState::kDeleted
                                            : SectorState::kGood;
}

}  // namespace

DiskSectors::DiskSectors(D88Image& image) : disk(image), nextSlot(0)
{
    for (Track& track : tracks) {
        track.track = -1;
        track.full = false;
        track.count = 0;
    }
}

const DiskSectors::Track& DiskSectors::walked(int track)
{
    for (const Track& kept : tracks) {
        if (kept.track == track) {
            return kept;
        }
    }
    Track& kept = tracks[nextSlot];
    nextSlot = (nextSlot + 1) % kKeptTracks;
    TrackEnd end = TrackEnd::kNotRead;
    kept.count = disk.readTrackRecords(track, kept.records, kKeptRecords, end);
    kept.full = end == TrackEnd::kFull;
    kept.track = track;
    return kept;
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
        } else {
            out.state = recordState(record, out.bytes, capacity);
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

SectorRead DiskSectors::probe(int c, int h, int r, int n, int size)
{
    SectorRead out{0, SectorState::kMissing, 0};
    const int track = trackOf(c, h);
    if (c < 0 || h < 0 || h > 1 || track >= kTrackCount || size < 0) {
        return out;
    }
    const Track& kept = walked(track);
    for (int i = 0; i < kept.count; ++i) {
        const SectorRecord& record = kept.records[i];
        if (record.c == c && record.h == h && record.r == r && record.n == n) {
            out.bytes = std::min(static_cast<int>(record.held), size);
            out.status = record.status;
            out.state = recordState(record, out.bytes, size);
            return out;
        }
    }
    if (kept.full) {
        std::uint8_t scratch[kProbeRoom];
        return read(c, h, r, n, scratch, std::min(size, kProbeRoom));
    }
    if (disk.failed()) {
        out.state = SectorState::kReadError;
    }
    return out;
}
