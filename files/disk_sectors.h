// The selected disk's sectors as a file system reads them: by ID, with
// what the image says of each (missing, short, stored with a read error or
// a deleted-data mark). A track's records are walked by the reader's own
// walk and kept, for the few tracks read last; a sector's bytes are then
// read by its place in the track, the record the reader's readSector
// would match. The object is small enough for any stack (some 13 KiB):
// a file system's reads keep to a few tracks at a time.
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

    // What reading `size` bytes of the sector would give, without its
    // bytes: bytes the count the image holds.
    SectorRead probe(int c, int h, int r, int n, int size);

    // The D88 track of a cylinder and head.
    static int trackOf(int c, int h) { return 2 * c + h; }

    D88Image& image() { return disk; }

    // A track's records kept, at most this many, for this many tracks, the
    // least recently read given up first. No system read here writes more
    // than 26 sectors to a track: a sector past the first 64 records is
    // missing to a file system, so that a track of 65,535 records costs a
    // look at 64 of them, never a walk of them all for every sector.
    static constexpr int kKeptRecords = 64;
    static constexpr int kKeptTracks = 8;

private:
    struct Track {
        int track;  // -1: none
        int count;
        std::uint32_t used;  // when it was last read
        SectorRecord records[kKeptRecords];
    };

    const Track& walked(int track);

    D88Image& disk;
    Track tracks[kKeptTracks];
    std::uint32_t clock = 0;
};

#endif
