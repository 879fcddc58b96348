// Runs of sectors across tracks: a pass of side-by-side walks for each
// stretch of a run.
#include "reader/d88_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "reader/track_walk.h"

namespace {

// How many sectors, and of how many tracks, a run looks for in one pass
// over the file: the cut's longest file, 115 sectors over 8 tracks, is one.
constexpr int kPassSectors = 256;
constexpr int kPassTracks = 16;

// Whether a sector header can hold the sector ID of a run's place: each of
// C, H and R is a byte there (N is checked once for the whole run).
bool idFits(const RunSector& at)
{
    auto byte = [](int value) { return value >= 0 && value <= 0xFF; };
    return byte(at.c) && byte(at.h) && byte(at.r);
}

}  // namespace

// A sector of a run: where the data of the first record with its ID lies.
struct D88Image::RunSlot {
    std::int64_t data;
    std::int32_t length;  // that record's data length; -1 while none was met
    std::int32_t chunk;   // the bytes of it the run takes
    StoredMarks marks;    // that record's
};

// One track's share of a run: sectors R = first, first + 1, ... of ID
// (c, h, R, n), whose slots follow one another from slot `from` on.
struct D88Image::RunPart {
    int track;
    int c;
    int h;
    int n;
    int first;
    int slots;
    int from;
    int met;  // slots whose sector the walk has met
};

// Track stays 2 * C + H for a run that starts that way.
void D88Image::stepRun(RunSector& at) const
{
    if (at.r != lastSector) {
        ++at.r;
        return;
    }
    ++at.track;
    if (at.h == 0) {
        at.h = 1;
    } else {
        at.h = 0;
        ++at.c;
    }
    at.r = firstSector;
}

// A run looks for its sectors a pass at a time, each pass for up to
// kPassSectors of them over up to kPassTracks tracks (findRun). It reads
// what a lookup of each sector from its track's first header would read,
// in the run's order, and stops where such a lookup would.
int D88Image::readSectors(int track, int c, int h, int r, int n, std::uint8_t* dest, int length,
                          StoredMarks* marks)
{
    // 128 << n must stay a positive 32-bit number.
    if (static_cast<unsigned>(n) > 23u) {
        return 0;
    }
    const int sectorSize = 128 << n;
    RunSector at = {track, c, h, r, n};
    int sum = 0;
    while (sum < length) {
        RunPart parts[kPassTracks];
        RunSlot slots[kPassSectors];
        int partCount = 0;
        int slotCount = 0;
        // The run reaches an ID that no sector header can hold.
        bool cutOff = false;
        for (int planned = sum; planned < length && slotCount < kPassSectors; stepRun(at)) {
            if (!idFits(at)) {
                cutOff = true;
                break;
            }
            if (partCount == 0 || parts[partCount - 1].track != at.track) {
                if (partCount == kPassTracks) {
                    break;
                }
                parts[partCount++] = {at.track, at.c, at.h, at.n, at.r, 0, slotCount, 0};
            }
            ++parts[partCount - 1].slots;
            const int chunk = std::min(sectorSize, length - planned);
            slots[slotCount++] = {-1, -1, chunk, {}};
            planned += chunk;
        }
        // Every sector before this pass's was whole.
        StoredMarks* passMarks = marks != nullptr ? marks + sum / sectorSize : nullptr;
        const int whole =
            findRun(parts, partCount, slots, slotCount, dest + sum, sectorSize, passMarks);
        for (int i = 0; i < whole; ++i) {
            sum += slots[i].chunk;
        }
        if (whole < slotCount || cutOff) {
            return sum;
        }
    }
    return sum;
}

// One pass. The parts' walks go side by side, always the one whose next
// header lies first in the file, so that the pass reads the file forwards;
// each walk goes on while its part has sectors it has not met, and a sector
// takes the first record with its ID in its track. A sector is read as soon
// as every one before it in the run has been read whole, into its place in
// dest (`size` bytes apart); the pass ends at one read short, or one whose
// track's walk is over without it. Returns how many sectors, from the
// first, were read whole.
int D88Image::findRun(RunPart* parts, int partCount, RunSlot* slots, int slotCount,
                      std::uint8_t* dest, int size, StoredMarks* marks)
{
    TrackWalk walks[kPassTracks];
    for (int i = 0; i < partCount; ++i) {
        walks[i] = TrackWalk(*this, parts[i].track);
    }
    int whole = 0;  // sectors read whole, from the first
    int owner = 0;  // the part of the sector after them
    for (;;) {
        for (; whole < slotCount && slots[whole].length >= 0; ++whole) {
            const RunSlot& slot = slots[whole];
            const auto wanted = static_cast<std::size_t>(std::min(slot.length, slot.chunk));
            const std::size_t got =
                readAt(slot.data, dest + static_cast<std::size_t>(whole) * size, wanted);
            if (readFailed || got < static_cast<std::size_t>(slot.chunk)) {
                return whole;
            }
            if (marks != nullptr) {
                marks[whole] = slot.marks;
            }
        }
        if (whole == slotCount) {
            return whole;
        }
        while (parts[owner].from + parts[owner].slots <= whole) {
            ++owner;
        }
        if (!walks[owner].ready) {
            return whole;
        }
        int next = owner;
        for (int i = 0; i < partCount; ++i) {
            if (walks[i].ready && parts[i].met < parts[i].slots &&
                walks[i].ahead() < walks[next].ahead()) {
                next = i;
            }
        }
        SectorRecord record;
        if (!walks[next].next(record)) {
            continue;
        }
        RunPart& part = parts[next];
        const int place = record.r - part.first;
        if (record.c != part.c || record.h != part.h || record.n != part.n || place < 0 ||
            place >= part.slots) {
            continue;
        }
        RunSlot& slot = slots[part.from + place];
        if (slot.length < 0) {
            slot.data = record.dataOffset;
            slot.length = record.length;
            slot.marks = {record.deleted, record.status};
            ++part.met;
        }
    }
}
