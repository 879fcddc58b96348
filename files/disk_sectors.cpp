/*
 * Finds sectors by ID through a small cache of track records, for reading or for judging them
 * without their data. Both probe and read check the address, get the track from walked() and take
 * the first record whose four ID fields match, so duplicates later on the track are passed over.
 * They rank trouble alike: short, then read status, then the deleted mark.
 */
#include "files/disk_sectors.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kDeletedMark = 0x10;

}  // namespace

DiskSectors::DiskSectors(D88Image& image) : disk(image), tracks{}
{
    for (Track& track : tracks) {
        // No valid track is -1, and a use of 0 is older than a stamped one, so empty slots are
        // filled first.
        track.track = -1;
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
    // With no slot matching, the least recently used one is overwritten; a reference returned
    // earlier may therefore change at the next call.
    Track& kept = *oldest;
    TrackEnd end = TrackEnd::kNotRead;
    kept.count = disk.readTrackRecords(track, kept.records, kKeptRecords, end);
    kept.track = track;
    kept.used = ++clock;
    return kept;
}

SectorRead DiskSectors::probe(int c, int h, int r, int n, int size)
{
    const int track = trackOf(c, h);
    // Head 2 of cylinder 0 would compute to track 2, which is cylinder 1 head 0, so the head is
    // checked apart from the track number.
    if (c < 0 || h < 0 || h > 1 || track >= kTrackCount || size < 0) {
        return SectorRead{0, SectorState::kMissing, 0};
    }
    const Track& kept = walked(track);
    for (int i = 0; i < kept.count; ++i) {
        const SectorRecord& record = kept.records[i];
        if (record.c != c || record.h != h || record.r != r || record.n != n) {
            continue;
        }
        // A 256-byte record of which the file holds 100 gives 100 bytes and kShort when 256 are
        // asked.
        const int held = std::min<int>(record.held, record.length);
        SectorRead out{std::min(held, size), SectorState::kGood, record.status};
        out.state = out.bytes < size                 ? SectorState::kShort
                    : record.status != 0             ? SectorState::kStatus
                    : record.deleted == kDeletedMark ? SectorState::kDeleted
                                                     : SectorState::kGood;
        return out;
    }
    return SectorRead{0, disk.failed() ? SectorState::kReadError : SectorState::kMissing, 0};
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
        // `i` counts records in the order walked() stored them, and so names the matched one.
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
    // Tells a failed image from an ID that is not there.
    if (disk.failed()) {
        out.state = SectorState::kReadError;
    }
    return out;
}
