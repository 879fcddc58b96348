#include "reader/d88_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <cerrno>
#include <cstring>

#include "reader/le_fields.h"
#include "reader/track_walk.h"

static_assert(kCylinderOffset == 0 && kHeadOffset == 1 && kRecordOffset == 2 &&
                  kSizeCodeOffset == 3,
              "a sector ID is the first four bytes of its header, C H R N");

namespace {

#ifdef _WIN32
// Windows reads a file with nothing to wait for.
constexpr int kNonBlocking = 0;
#else
constexpr int kNonBlocking = O_NONBLOCK;
#endif

// The two's-complement value of a 32-bit field, without relying on how the
// compiler converts an out-of-range unsigned value.
std::int32_t toSigned32(std::uint32_t value)
{
    std::int32_t result = 0;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

// Sector IDs are unsigned bytes in the image and signed integers in the
// interface; a byte only ever equals an argument in 0 to 255.
bool idMatches(const SectorRecord& record, int c, int h, int r, int n)
{
    return record.c == c && record.h == h && record.r == r && record.n == n;
}

// Opens the path for binary reading when it names a regular file, and
// gives its descriptor (-1 when it fails) and size. Every operation reads
// at an absolute position, which a pipe, a FIFO, a terminal or a device
// cannot serve (and /dev/zero or /dev/urandom would read as an image
// without end); a directory holds no bytes to read. The path is looked at
// first and anything but a regular file refused without being opened, so
// that no device's open does what it does (a terminal's line set up, a
// tape rewound). What was looked at is then opened, never as the
// controlling terminal and without waiting for a FIFO's writer, in case
// another file was put in its place meanwhile, and looked at again: it
// must be the same file (on Windows, whose stat has no file number, a
// regular file again). On Windows the path is UTF-8, opened as the UTF-16
// name it is, never through the ANSI code page, whose best fit would open
// another file; sizes are 64-bit there too. errno says why when it fails:
// EISDIR for a directory, ESPIPE for anything else that is not a regular
// file, EAGAIN for a path whose file changed while it was opened, and a
// failed call's own reason (EILSEQ for a path that is not UTF-8 on
// Windows).
int openRegular(const SystemCalls& calls, const char* path, std::int64_t& size)
{
#ifdef _WIN32
    // The longest path Windows takes, with its terminator.
    constexpr int kMaxWidePath = 32768;
    wchar_t name[kMaxWidePath];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, name, kMaxWidePath) == 0) {
        errno = EILSEQ;
        return kNoDescriptor;
    }
#else
    const char* name = path;
#endif
    FileFacts before{};
    if (calls.stat(name, before) != 0) {
        return kNoDescriptor;
    }
    if ((before.mode & S_IFMT) != S_IFREG) {
        errno = (before.mode & S_IFMT) == S_IFDIR ? EISDIR : ESPIPE;
        return kNoDescriptor;
    }
    const int fd = calls.openToRead(name);
    if (fd < 0) {
        return kNoDescriptor;
    }
    FileFacts info{};
    // A failed fstat is said with its own reason, not as a kind of file.
    const bool known = calls.fstat(fd, info) == 0;
    const bool same = known && (info.mode & S_IFMT) == S_IFREG && info.volume == before.volume &&
                      info.index == before.index;
    // Reads wait for their bytes again, as a stream's do.
    const int flags = same ? calls.getFlags(fd) : -1;
    if (flags < 0 || calls.setFlags(fd, flags & ~kNonBlocking) != 0) {
        const int why = same || !known ? errno : EAGAIN;
        calls.close(fd);
        errno = why;
        return kNoDescriptor;
    }
    size = info.size;
    return fd;
}

}  // namespace

D88Image::D88Image()
    : calls(&systemCalls()),
      count(0),
      firstSector(1),
      lastSector(16),
      diskOffsets(),
      diskSize(),
      diskOffset(),
      trackOffsets(),
      media(-1),
      name(),
      descriptor(kNoDescriptor),
      mainWindow(),
      sideWindow(),
      fileEnd(),
      allowance(),
      fetched(0),
      fetchCalls(0),
      protect(-1),
      size(-1),
      readFailed(false),
      error(0),
      streamBuffer(ownMain),
      streamBufferSize(sizeof ownMain),
      ownMain(),
      ownSide()
{
}

D88Image::~D88Image()
{
    if (descriptor >= 0) {
        calls->close(descriptor);
    }
}

bool D88Image::open(const char* path)
{
    if (path == nullptr) {
        if (descriptor >= 0) {
            calls->close(descriptor);
        }
        descriptor = kNoDescriptor;
        size = -1;
        readFailed = false;
        error = 0;
        count = 0;
        media = -1;
        protect = -1;
        return true;
    }

    descriptor = openRegular(*calls, path, size);
    if (descriptor < 0) {
        error = errno;
        return false;
    }
    readFailed = false;
    error = 0;
    // What may be read ahead of the reads, for the whole open: the size of
    // an open file is never negative.
    allowance = 2 * size;
    mainWindow.bytes = streamBuffer;
    mainWindow.room = streamBufferSize;
    sideWindow.bytes = ownSide;
    sideWindow.room = sizeof ownSide;
    dropWindows();

    // Walk the chain of disk headers: each one's size field leads to the
    // next. A trailing piece shorter than a header ends the list. A size of
    // 0 leads back to the same header, which then fills every free slot.
    std::uint8_t header[kDiskHeaderSize];
    // The count is 0 here: an image is opened only once the last is closed.
    std::int64_t offset = 0;
    while (count < kMaxDisks) {
        diskOffsets[count] = static_cast<std::int32_t>(offset);
        if (readAt(offset, header, sizeof header) < sizeof header) {
            break;
        }
        ++count;
        offset += readLe32(header + kDiskSizeOffset);
        if (offset > kMaxFilePosition) {
            break;
        }
    }
    // A file whose size says 0 may still read bytes (a file of /proc, made
    // as it is read): its size is then the bytes its reads find, never 0
    // beside the disks they found.
    if (size == 0) {
        size = static_cast<std::int64_t>(heldAt(0, kMaxFilePosition));
    }
    return true;
}

bool D88Image::selectDisk(int index)
{
    if (descriptor < 0 || readFailed) {
        return false;
    }

    // Until a selection succeeds, a size of 0 fails every track.
    diskOffset = -1;
    media = -1;
    protect = -1;
    diskSize = 0;
    name[0] = '\0';
    if (index < 0 || index >= count) {
        return false;
    }

    // A disk is read as the file is when it is selected.
    dropWindows();
    std::uint8_t header[kDiskHeaderSize];
    if (readAt(diskOffsets[index], header, sizeof header) < sizeof header) {
        return false;
    }
    const std::uint8_t* entry = header + kTrackTableOffset;
    for (std::int32_t& offset : trackOffsets) {
        offset = toSigned32(readLe32(entry));
        entry += kTrackOffsetSize;
    }
    diskOffset = diskOffsets[index];
    media = header[kMediaOffset];
    protect = header[kWriteProtectOffset];
    diskSize = toSigned32(readLe32(header + kDiskSizeOffset));
    // The name field need not end in a NUL; name[kNameSize] always does.
    std::memcpy(name, header + kNameOffset, kNameSize);
    return true;
}

void D88Image::setSystemCalls(const SystemCalls& table)
{
    calls = &table;
}

void D88Image::setStreamBuffer(char* buffer, std::size_t size)
{
    // A buffer no larger than the reader's own would only read less a call.
    const bool theirs = buffer != nullptr && size > sizeof ownMain;
    streamBuffer = theirs ? buffer : ownMain;
    streamBufferSize = theirs ? size : sizeof ownMain;
}

void D88Image::setSectorRange(int first, int last)
{
    firstSector = first;
    lastSector = last;
}

// An entry of 0 marks an absent track; one of 2^31 or more reads as
// negative and counts as absent too. An offset may equal the disk's size
// but not pass it.
std::int64_t D88Image::trackStart(int track) const
{
    if (descriptor < 0 || readFailed || track < 0 || track >= kTrackCount) {
        return 0;
    }
    const std::int32_t entry = trackOffsets[track];
    if (entry <= 0 || entry > diskSize) {
        return 0;
    }
    return static_cast<std::int64_t>(diskOffset) + entry;
}

// Sectors are matched in stored order and the first match wins.
int D88Image::readSector(int track, int c, int h, int r, int n, std::uint8_t* dest, int capacity)
{
    TrackWalk walk(*this, track);
    SectorRecord record;
    while (walk.next(record)) {
        if (idMatches(record, c, h, r, n)) {
            const int wanted = std::clamp<int>(capacity, 0, record.length);
            // What the file delivers: less than asked when it ends inside
            // the sector, nothing when the read failed.
            const std::size_t got = walk.readData(dest, static_cast<std::size_t>(wanted));
            return readFailed ? 0 : static_cast<int>(got);
        }
    }
    return 0;
}

int D88Image::readRecordData(int track, int index, std::uint8_t* dest, int capacity)
{
    TrackWalk walk(*this, track);
    SectorRecord record;
    for (int at = 0; walk.next(record); ++at) {
        if (at == index) {
            const int wanted = std::clamp<int>(capacity, 0, record.length);
            const std::size_t got = walk.readData(dest, static_cast<std::size_t>(wanted));
            return readFailed ? 0 : static_cast<int>(got);
        }
    }
    return 0;
}

bool D88Image::readRecordHeader(int track, int index, std::uint8_t* dest, std::int64_t& at)
{
    TrackWalk walk(*this, track);
    SectorRecord record;
    for (int place = 0; walk.next(record); ++place) {
        if (place == index) {
            at = record.dataOffset - kSectorHeaderSize;
            const std::size_t got = readAt(at, dest, kSectorHeaderSize);
            return got == kSectorHeaderSize && !readFailed;
        }
    }
    return false;
}

// Unlike readSector, the listing does not stop at a sector count of 0: it
// then goes on until the capacity is used up or the file ends.
int D88Image::readTrackIds(int track, std::uint8_t* dest, int capacity)
{
    TrackWalk walk(*this, track, true);
    SectorRecord record;
    int written = 0;
    while (capacity - written >= kSectorIdSize && walk.next(record)) {
        const std::uint8_t id[kSectorIdSize] = {record.c, record.h, record.r, record.n};
        std::memcpy(dest + written, id, kSectorIdSize);
        written += kSectorIdSize;
    }
    return readFailed ? 0 : written;
}

// The walk readSector makes, with every record stored on the way. The data
// of each is passed over, which tells how much of it the file holds.
int D88Image::readTrackRecords(int track, SectorRecord* records, int capacity, TrackEnd& end,
                               StopBefore stopBefore, void* context, const WalkResume* from)
{
    TrackWalk walk(*this, track);
    SectorRecord record;
    int stored = 0;
    if (from != nullptr) {
        walk.resume(from->at, from->place);
        stored = from->place;
    }
    while (walk.next(record)) {
        if (stored >= capacity) {
            walk.why = TrackEnd::kFull;
            break;
        }
        if (stopBefore != nullptr &&
            stopBefore(context, record.dataOffset - kSectorHeaderSize, stored)) {
            walk.why = TrackEnd::kStopPoint;
            break;
        }
        record.held = static_cast<std::uint16_t>(walk.passData());
        records[stored++] = record;
    }
    end = readFailed ? TrackEnd::kReadError : walk.why;
    return readFailed ? 0 : stored;
}
