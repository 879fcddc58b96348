// The one walk through a track's sector records, which every track
// operation of the reader makes: the reader's own, not part of its
// interface.
#ifndef WEXELCUT_READER_TRACK_WALK_H
#define WEXELCUT_READER_TRACK_WALK_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "reader/d88_image.h"
#include "reader/le_fields.h"

// One walk through a track's sector records, for the length of one
// operation. It reads the records' headers through the image's windows and
// a record's data only when asked for it: data passed over is not read at
// all.
class D88Image::TrackWalk {
public:
    // A walk of no track, over before it starts.
    TrackWalk() = default;

    // The checks every track operation makes: a track that passes them
    // starts at a position a 32-bit file position can hold.
    TrackWalk(D88Image& image, int track, bool listsCountZero = false)
        : image(&image), listsCountZero(listsCountZero)
    {
        at = image.trackStart(track);
        ready = at > 0 && at <= kMaxFilePosition;
    }

    // Takes the walk up at the header `header`, its place `place`: the
    // records before it are passed as read, and none of them ended it.
    void resume(std::int64_t header, int place)
    {
        at = header;
        pending = 0;
        taken = place;
        lastCount = 0;
    }

    bool ready = false;
    // Why the walk is over, once next() has said it is.
    TrackEnd why = TrackEnd::kNotRead;

    // Where the next record's header lies.
    std::int64_t ahead() const { return at + static_cast<std::int64_t>(pending); }

    // Passes over what is left of the record before and takes the next
    // record's header; false when the walk is over, and `why` says why.
    // This is the one place that knows where a track ends: after the record
    // whose place is its own sector count less one, at a header with a
    // count of 0 (no sector at all, unless the walk lists such headers too),
    // or where the file ends inside a header.
    bool next(SectorRecord& record)
    {
        if (!ready) {
            return false;
        }
        if (taken > 0 && taken == lastCount) {
            return stop(TrackEnd::kLastSector);
        }
        at = ahead();
        pending = 0;
        std::uint8_t header[kSectorHeaderSize];
        if (image->readAt(at, header, sizeof header) < sizeof header) {
            return stop(image->readFailed ? TrackEnd::kReadError : TrackEnd::kEndOfFile);
        }
        record.c = header[kCylinderOffset];
        record.h = header[kHeadOffset];
        record.r = header[kRecordOffset];
        record.n = header[kSizeCodeOffset];
        record.sectors = readLe16(header + kSectorCountOffset);
        record.density = header[kDensityOffset];
        record.deleted = header[kDeletedOffset];
        record.status = header[kStatusOffset];
        record.length = readLe16(header + kDataLengthOffset);
        at += kSectorHeaderSize;
        record.dataOffset = at;
        pending = record.length;
        if (record.sectors == 0 && !listsCountZero) {
            return stop(TrackEnd::kCountZero);
        }
        ++taken;
        lastCount = record.sectors;
        return true;
    }

    // Reads at most `size` bytes of the current record's data into dest.
    // Returns what the file delivered, less than asked when it ends inside.
    std::size_t readData(std::uint8_t* dest, std::size_t size)
    {
        size = std::min(size, pending);
        const std::size_t got = image->readAt(at, dest, size);
        at += static_cast<std::int64_t>(got);
        pending = got == size ? pending - got : 0;
        return got;
    }

    // Passes over the rest of the current record's data; returns the bytes
    // of it that the file holds.
    std::size_t passData()
    {
        const std::size_t held = image->heldAt(at, pending);
        at += static_cast<std::int64_t>(held);
        pending = 0;
        return held;
    }

private:
    bool stop(TrackEnd reason)
    {
        why = reason;
        ready = false;
        return false;
    }

    D88Image* image = nullptr;
    bool listsCountZero = false;
    int taken = 0;      // records taken so far
    int lastCount = 0;  // the sector count of the last one
    std::int64_t at = 0;
    std::size_t pending = 0;  // data of the current record not yet passed
};

#endif
