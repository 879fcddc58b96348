// D88 disk-image reader.
//
// A D88 file holds one or more disk images back to back. Every multi-byte
// field is little-endian.
//
//   disk header, 0x2B0 bytes, at the start of each disk
//     0x00  16 bytes   disk name, NUL-padded (not always NUL-terminated)
//     0x10  10 bytes   reserved
//     0x1A   1 byte    write protect: 0x10 protected
//     0x1B   1 byte    media: 0x00 2D, 0x10 2DD, 0x20 2HD, 0x30 1D, 0x40 1DD
//     0x1C  u32        disk size, header included: the next disk's header
//                      starts this many bytes after this one
//     0x20  u32 x 164  track offsets from the start of this disk's header;
//                      0 means the track is absent
//
//   track, at its offset: sector records one after another
//     0x00   1 byte    C, cylinder    the sector ID, C H R N;
//     0x01   1 byte    H, head        a sector holds 128 << N bytes
//     0x02   1 byte    R, record
//     0x03   1 byte    N, size code
//     0x04  u16        number of sectors in this track
//     0x06   1 byte    density: 0x00 double, 0x40 single
//     0x07   1 byte    deleted-data mark: 0x10 deleted
//     0x08   1 byte    status of the read when the disk was dumped (the
//                      PC-98 disk BIOS's result code; 0 for a good read)
//     0x09   5 bytes   reserved
//     0x0E  u16        length of the data that follows
//     0x10             the sector's data, then the next sector record
//
// The reader keeps the disk directory, the selected disk's header fields
// and two windows on the file's bytes; each sector is looked up in the file
// when asked for, by walking its track from the first sector header. A walk
// reads the headers it passes and of the data only what it is asked for;
// every read of the file is made at a position (pread; on Windows a seek
// and a read), and bytes a window holds cost no call at all. A run of
// sectors walks all the tracks it needs side by side, in one pass forwards
// through the file, however the tracks' records are chained (every track
// leading into one chain included). Reads that go on from one another are
// read ahead of, from an allowance of twice the file's size; any other
// read reads what it asks for, so that no order or spacing of the records
// makes the reader read more than twice the file and what it is asked for.
// Separate objects share nothing and may be used from separate threads (one
// object from one thread at a time).
#ifndef WEXELCUT_READER_D88_IMAGE_H
#define WEXELCUT_READER_D88_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "reader/system_calls.h"

// Disk header.
constexpr int kDiskHeaderSize = 0x2B0;
constexpr int kNameOffset = 0x00;
constexpr int kNameSize = 16;
constexpr int kWriteProtectOffset = 0x1A;
constexpr int kMediaOffset = 0x1B;
constexpr int kDiskSizeOffset = 0x1C;
constexpr int kTrackTableOffset = 0x20;
constexpr int kTrackCount = 164;
constexpr int kTrackOffsetSize = 4;
static_assert(kTrackTableOffset + kTrackCount * kTrackOffsetSize == kDiskHeaderSize,
              "the track table ends the disk header");

// Sector header.
constexpr int kSectorHeaderSize = 0x10;
constexpr int kCylinderOffset = 0x00;
constexpr int kHeadOffset = 0x01;
constexpr int kRecordOffset = 0x02;
constexpr int kSizeCodeOffset = 0x03;
constexpr int kSectorCountOffset = 0x04;
constexpr int kDensityOffset = 0x06;
constexpr int kDeletedOffset = 0x07;
constexpr int kStatusOffset = 0x08;
constexpr int kDataLengthOffset = 0x0E;

// Bytes of one sector ID as readTrackIds stores it: C, H, R, N.
constexpr int kSectorIdSize = 4;

// At most this many disks are listed from one file.
constexpr int kMaxDisks = 64;

// Positions past this are not used: a 32-bit long, which is what fseek takes
// on Windows, cannot hold them, and the same image must read the same on
// every system.
constexpr std::int64_t kMaxFilePosition = 0x7FFFFFFF;

// Asked by readTrackRecords of each header its walk comes to, before the
// record is stored: `header` is where the header lies in the file, `place`
// its place in the walk (0 for the track's first). True stops the walk
// before it. `context` is the caller's own.
using StopBefore = bool (*)(void* context, std::int64_t header, int place);

// Where readTrackRecords takes a walk up again, after a stop before a
// header: the header `at` that the walk comes to at place `place`, once the
// records before it, which the caller knows without reading them, are
// passed. None of them may end the walk.
struct WalkResume {
    std::int64_t at;
    int place;
};

// One sector record of a track as stored, for a look at how the track is
// formatted: its header's fields, and where its data lies in the file.
struct SectorRecord {
    std::uint8_t c;
    std::uint8_t h;
    std::uint8_t r;
    std::uint8_t n;
    std::uint16_t sectors;    // the sector-count field
    std::uint8_t density;     // 0x00 double, 0x40 single
    std::uint8_t deleted;     // 0x10: deleted data
    std::uint8_t status;      // the dump's read status
    std::uint16_t length;     // the data-length field
    std::uint16_t held;       // how many of those bytes the file holds (readTrackRecords)
    std::int64_t dataOffset;  // where the data starts in the file
};

// How the dump stored a sector that readSectors read: the deleted-data
// byte (0x10 deleted) and the read status (0 for a good read) of the
// record it was read from.
struct StoredMarks {
    std::uint8_t deleted;
    std::uint8_t status;
};

// A sector's place in a run that readSectors reads: its track and its ID.
struct RunSector {
    int track;
    int c;
    int h;
    int r;
    int n;
};

// Why a walk of a track's records stopped.
enum class TrackEnd {
    kNotRead,     // the track is absent, or fails the checks every track operation makes
    kLastSector,  // the sector-count field of the record just read was reached
    kCountZero,   // a header with a sector count of 0: not a sector
    kEndOfFile,   // the file ends inside the next header
    kFull,        // the caller's array is full
    kStopPoint,   // the caller's check said to stop before the next header
    kReadError,   // a read failed with an error
};

class D88Image {
public:
    D88Image();
    ~D88Image();
    D88Image(const D88Image&) = delete;
    D88Image& operator=(const D88Image&) = delete;

    // Opens the file and lists the disks in it; false when the file cannot
    // be opened or is not a regular file (a directory, a pipe, a FIFO, a
    // terminal, a device): errorNumber() then says why, EISDIR or ESPIPE for
    // those. A FIFO is refused without waiting for a writer. On Windows the
    // path is UTF-8. An image already open is not closed: close it first
    // with open(nullptr).
    bool open(const char* path);

    // The system calls of later opens and their reads and close, in place
    // of systemCalls() (a test's, that fails some of them). The table must
    // outlive every image opened with it.
    void setSystemCalls(const SystemCalls& table);

    // A buffer for the reads of later opens, in place of the reader's own
    // main window of 4 KiB (which a smaller one does not replace); null for
    // that again. The buffer must outlive every image opened with it, up to
    // its open(nullptr) or the object's end, and must not serve two objects
    // at once. Reads that go on from one another fill it, after what it
    // holds while it has room: one as large as the image holds all that a
    // selection reads of it.
    void setStreamBuffer(char* buffer, std::size_t size);
    // The programs' buffer: 1 MiB holds a whole 2D or 2DD image.
    static constexpr std::size_t kStreamBufferSize = 0x100000;

    // Makes disk `index` (0-based, in file order) the one the sector
    // operations read, and loads its name, media byte, size and track table.
    bool selectDisk(int index);

    // The R values that begin and end a track, for readSectors.
    void setSectorRange(int first, int last);

    // Reads at most `capacity` bytes of the sector with ID (c, h, r, n) in
    // track `track`; returns the bytes read, 0 when nothing was.
    int readSector(int track, int c, int h, int r, int n, std::uint8_t* dest, int capacity);

    // Reads at most `capacity` bytes of the data of record `index` (0-based)
    // of track `track`, counted as readTrackRecords walks the track: the
    // record itself, whatever its ID, so that the second of two records
    // with one ID gives its own bytes. Returns the bytes the file
    // delivered, 0 when the walk ends before that record or a read failed.
    int readRecordData(int track, int index, std::uint8_t* dest, int capacity);

    // Copies the sector header of that same record, its kSectorHeaderSize
    // bytes as stored, to dest, and sets `at` to where it lies in the file.
    // False when the walk ends before that record or a read failed.
    bool readRecordHeader(int track, int index, std::uint8_t* dest, std::int64_t& at);

    // Reads `length` bytes of consecutive sectors of size code n, starting at
    // ID (c, h, r, n) in track `track` and going on across sides and
    // cylinders. Returns `length`, or the bytes of the whole sectors read
    // before one that was missing or short (of which what the file holds
    // is written too, as readSector writes it); nothing past that. Every
    // 256 sectors of the run, of at most 16 tracks, take one pass through
    // the file. With `marks`, which has room for each sector of the run,
    // each sector read whole has its record's marks there too.
    int readSectors(int track, int c, int h, int r, int n, std::uint8_t* dest, int length,
                    StoredMarks* marks = nullptr);

    // The sector that follows `at` in such a run: R up to the sector range's
    // last, then the range's first on the next track, side 0 to side 1 of
    // the same cylinder and side 1 to side 0 of the next. N never changes.
    void stepRun(RunSector& at) const;

    // Writes the C, H, R, N bytes of each sector of track `track`, in stored
    // order, to dest; at most `capacity` bytes. Returns the bytes written.
    int readTrackIds(int track, std::uint8_t* dest, int capacity);

    // Fills `records` with the sector records of track `track` in stored
    // order, at most `capacity`, walking the track once: where readSector
    // would stop looking, the walk stops too (the sector count of the
    // header just read, a count of 0, the end of the file), and `end` says
    // which. A `stopBefore` check may end the walk before any header
    // (kStopPoint). Returns the records stored. With `from`, the walk starts
    // at its header and place instead, storing each record at its place in
    // `records`, and returns the place after the last stored.
    int readTrackRecords(int track, SectorRecord* records, int capacity, TrackEnd& end,
                         StopBefore stopBefore = nullptr, void* context = nullptr,
                         const WalkResume* from = nullptr);

    // Where track `track`'s first sector header lies in the file, after its
    // disk's header; 0 when it fails the checks every track operation makes.
    std::int64_t trackStart(int track) const;

    int diskCount() const { return count; }
    int mediaType() const { return media; }
    const char* diskName() const { return name; }

    // More of the selected disk's header, and of the file, for a look at
    // an image: the write-protect byte (-1 with no disk selected), the
    // disk's size field and file offset, the raw track table entries, and
    // the size of the open file (-1 when not known).
    int writeProtect() const { return protect; }
    std::uint32_t diskSizeField() const { return static_cast<std::uint32_t>(diskSize); }
    std::int64_t diskStart() const { return diskOffset; }
    // Where the scan found disk `index`'s header, -1 past the last.
    std::int64_t diskStartOf(int index) const
    {
        return index >= 0 && index < count ? diskOffsets[index] : -1;
    }
    std::uint32_t trackOffset(int track) const
    {
        return track >= 0 && track < kTrackCount ? static_cast<std::uint32_t>(trackOffsets[track])
                                                 : 0;
    }
    std::int64_t fileSize() const { return size; }

    // The bytes read from the file, and the reads made, since the object
    // was made: what the reader's windows cost.
    std::int64_t bytesRead() const { return fetched; }
    std::int64_t readCalls() const { return fetchCalls; }

    // True once a read of the image (or on Windows its seek) failed with an error, not
    // with the end of the file; from then on every operation reads
    // nothing, until the next open. Not to be taken for a short or damaged
    // image, nor for another disk.
    bool failed() const { return readFailed; }
    // The system's error number (errno) of that read, or of the last open
    // that failed; 0 when there was none.
    int errorNumber() const { return error; }

private:
    class TrackWalk;
    struct RunPart;
    struct RunSlot;

    // A piece of the file in memory: `held` bytes from `start` on, the last
    // read of which reached up to `reached`.
    struct Window {
        char* bytes;
        std::size_t room;
        std::int64_t start;
        std::size_t held;
        std::int64_t reached;

        std::int64_t end() const { return start + static_cast<std::int64_t>(held); }
        bool holds(std::int64_t at) const { return at >= start && at < end(); }
    };

    // The size of the reader's own windows: a page, a few records of a track.
    static constexpr std::size_t kOwnWindowSize = 4096;
    // How far past where a window's reads stopped a read still goes on from
    // them: the reader's own window.
    static constexpr std::int64_t kStreamGap = kOwnWindowSize;

    std::size_t readAt(std::int64_t offset, void* dest, std::size_t size);
    std::size_t fetch(std::int64_t offset, char* dest, std::size_t size);
    bool streamOn(std::int64_t at, std::size_t size);
    std::size_t fill(Window& window, std::int64_t from, std::size_t size);
    std::size_t heldAt(std::int64_t offset, std::size_t size);
    int findRun(RunPart* parts, int partCount, RunSlot* slots, int slotCount, std::uint8_t* dest,
                int size, StoredMarks* marks);
    void dropWindows();
    void fail(int number);

    const SystemCalls* calls;
    std::int32_t count;
    std::int32_t firstSector;
    std::int32_t lastSector;
    std::int32_t diskOffsets[kMaxDisks];
    std::int32_t diskSize;
    std::int32_t diskOffset;
    std::int32_t trackOffsets[kTrackCount];
    std::int32_t media;
    char name[kNameSize + 1];

    // The file's descriptor (-1 when none is open), read at positions. Reads that go on from one
    // another fill the main window, as large as the caller's buffer, and
    // what is read past them is paid from `allowance`; a read elsewhere (the
    // next header far from the last) fills the side window with just its
    // bytes, so that what the main window holds stays for the next pass.
    // What the windows hold, and where a read found the file to end (the
    // largest position before one did), are taken for the file's until the
    // next selection or open.
    int descriptor;
    Window mainWindow;
    Window sideWindow;
    std::int64_t fileEnd;
    std::int64_t allowance;
    std::int64_t fetched;
    std::int64_t fetchCalls;
    std::int32_t protect;
    std::int64_t size;
    bool readFailed;
    int error;
    char* streamBuffer;
    std::size_t streamBufferSize;
    // The reader's own windows, in the object: 8 KiB of its 9 KiB, little
    // for an object its users keep on the stack (in WebAssembly too); a
    // larger main window is the caller's, the buffer of setStreamBuffer.
    char ownMain[kOwnWindowSize];
    char ownSide[kOwnWindowSize];
};

#endif
