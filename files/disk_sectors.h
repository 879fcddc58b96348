// The selected disk's sectors as a file system reads them: by ID, with
// what the image says of each (missing, short, stored with a read error or
// a deleted-data mark). Each track's records are walked once, by the
// reader's own walk, and kept; a sector's bytes are then read by its place
// in the track, the record the reader's readSector would match.
#ifndef WEXELCUT_FILES_DISK_SECTORS_H
#define WEXELCUT_FILES_DISK_SECTORS_H

#include <cstdint>

#include "reader/d88_image.h"

// What the image says of a sector read.
enum class SectorState : std::uint8_t {
    kGood,
    kMissing,    // no record of that ID on its track, or no such track
    kShort,      // the record's data, or what the file holds of it, is shorter than asked
    kStatus,     // stored with a read status other than 0
    kDeleted,    // stored with the deleted-data mark
    kReadError,  // the image's file failed: nothing more can be read
};

struct SectorRead {
    int bytes;  // the bytes written to dest
    SectorState state;
    std::uint8_t status;  // the record's status byte, for kStatus
};

class DiskSectors {
public:
    // Over the disk selected in `image` now; select no other while in use.
    explicit DiskSectors(D88Image& image);

    // Reads at most `capacity` bytes of the sector (c, h, r, n) of D88
    // track 2 * c + h.
    SectorRead read(int c, int h, int r, int n, std::uint8_t* dest, int capacity);

    // What read would say of `size` bytes of that sector, from the records
    // kept and without reading its data (past the records kept, by a read).
    SectorRead check(int c, int h, int r, int n, int size);

    // The D88 track of a cylinder and head.
    static int trackOf(int c, int h) { return 2 * c + h; }

    D88Image& image() { return disk; }

    // Each track's records kept, at most this many; a later record of the
    // same ID is read by the reader's own match.
    static constexpr int kKeptRecords = 128;

private:
    struct Track {
        bool walked;
        bool full;
        int count;
        SectorRecord records[kKeptRecords];
    };

    const Track& walked(int track);
    // The kept record of that ID on its track, or null; `kept` is set to
    // the track.
    const SectorRecord* find(int c, int h, int r, int n, const Track*& kept, int& index);
    static SectorState stateOf(const SectorRecord& record, int bytes, int size);

    D88Image& disk;
    Track tracks[kTrackCount];
};

#endif
