#include "reader/d88_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "reader/le_fields.h"

static_assert(kCylinderOffset == 0 && kHeadOffset == 1 && kRecordOffset == 2 &&
                  kSizeCodeOffset == 3,
              "a sector ID is the first four bytes of its header, C H R N");

namespace {

// The two's-complement value of a 32-bit field, without relying on how the
// compiler converts an out-of-range unsigned value.
std::int32_t toSigned32(std::uint32_t value)
{
    if (value <= 0x7FFFFFFFu) {
        return static_cast<std::int32_t>(value);
    }
    return -static_cast<std::int32_t>(~value) - 1;
}

// Sector IDs are unsigned bytes in the image and signed integers in the
// interface; a byte only ever equals an argument in 0 to 255.
bool idMatches(const SectorRecord& record, int c, int h, int r, int n)
{
    return record.c == c && record.h == h && record.r == r && record.n == n;
}

// Opens the path for binary reading when it names a regular file. Every
// operation seeks to an absolute position, which a pipe, a FIFO, a terminal
// or a device cannot serve (and /dev/zero or /dev/urandom would read as an
// image without end); a directory holds no bytes to read. The path is
// looked at first and anything but a regular file refused without being
// opened, so that no device's open does what it does (a terminal's
// line set up, a tape rewound). What was looked at is then opened, never
// as the controlling terminal and without waiting for a FIFO's writer, in
// case another file was put in its place meanwhile, and looked at again:
// it must be the same file (on Windows, whose stat has no file number, a
// regular file again). On Windows the path is UTF-8, opened as the UTF-16
// name it is, never through the ANSI code page, whose best fit would open
// another file; sizes are 64-bit there too. errno says why when it fails:
// EISDIR for a directory, ESPIPE for anything else that is not a regular
// file, EAGAIN for a path whose file changed while it was opened, and a
// failed call's own reason (EILSEQ for a path that is not UTF-8 on
// Windows).
std::FILE* openRegular(const char* path, std::int64_t& size)
{
    // The reason a file that is not regular is refused for.
    auto notRegular = [](unsigned mode) {
        errno = (mode & S_IFMT) == S_IFDIR ? EISDIR : ESPIPE;
        return nullptr;
    };
#ifdef _WIN32
    // The longest path Windows takes, with its terminator.
    constexpr int kMaxWidePath = 32768;
    wchar_t wide[kMaxWidePath];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, kMaxWidePath) == 0) {
        errno = EILSEQ;
        return nullptr;
    }
    struct _stat64 before {};
    if (_wstat64(wide, &before) != 0) {
        return nullptr;
    }
    if ((before.st_mode & S_IFMT) != S_IFREG) {
        return notRegular(before.st_mode);
    }
    std::FILE* file = _wfopen(wide, L"rb");
    if (file == nullptr) {
        return nullptr;
    }
    struct _stat64 info {};
    const bool known = _fstat64(_fileno(file), &info) == 0;
    if (!known || (info.st_mode & S_IFMT) != S_IFREG) {
        const int why = known ? EAGAIN : errno;
        std::fclose(file);
        errno = why;
        return nullptr;
    }
    size = static_cast<std::int64_t>(info.st_size);
    return file;
#else
    struct stat before {};
    if (stat(path, &before) != 0) {
        return nullptr;
    }
    if (!S_ISREG(before.st_mode)) {
        return notRegular(before.st_mode);
    }
    const int fd = ::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    // A failed fstat is said with its own reason, not as a kind of file.
    const bool known = fstat(fd, &info) == 0;
    const bool same = known && S_ISREG(info.st_mode) && info.st_dev == before.st_dev &&
                      info.st_ino == before.st_ino;
    // Reads wait for their bytes again, as a stream's do.
    const int flags = same ? fcntl(fd, F_GETFL) : -1;
    std::FILE* file =
        flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        const int why = same || !known ? errno : EAGAIN;
        ::close(fd);
        errno = why;
        return nullptr;
    }
    size = static_cast<std::int64_t>(info.st_size);
    return file;
#endif
}

}  // namespace

// One walk through a track's sector records, for the length of one
// operation. Its window takes the records from the stream a block at a
// time: one read of the stream brings several records, where a read of
// each would cost a call into the C library apiece. The window lives on
// the operation's stack, so no two walks, and no two images, share bytes.
class D88Image::TrackWalk {
public:
    // The checks every track operation makes, then the seek to the track's
    // first sector header.
    // The window is left as it is: no byte of it is read before it is filled.
    // cppcheck-suppress uninitMemberVar
    TrackWalk(D88Image& image, int track, bool listsCountZero = false)
        : image(image), listsCountZero(listsCountZero)
    {
        at = image.trackStart(track);
        ready = at >= 0 && image.seekTo(at);
    }

    bool ready = false;
    // Why the walk is over, once next() has said it is.
    TrackEnd why = TrackEnd::kNotRead;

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
        passData();
        if (!holds(kSectorHeaderSize)) {
            return stop(image.readFailed ? TrackEnd::kReadError : TrackEnd::kEndOfFile);
        }
        const std::uint8_t* header = window + start;
        record.c = header[kCylinderOffset];
        record.h = header[kHeadOffset];
        record.r = header[kRecordOffset];
        record.n = header[kSizeCodeOffset];
        record.sectors = readLe16(header + kSectorCountOffset);
        record.density = header[kDensityOffset];
        record.deleted = header[kDeletedOffset];
        record.status = header[kStatusOffset];
        record.length = readLe16(header + kDataLengthOffset);
        advance(kSectorHeaderSize);
        record.dataOffset = at;
        pending = record.length;
        if (record.sectors == 0 && !listsCountZero) {
            return stop(TrackEnd::kCountZero);
        }
        ++taken;
        lastCount = record.sectors;
        return true;
    }

    // Reads at most `size` bytes of the current record's data into dest:
    // first what the window holds, then the rest from the stream. Returns
    // what the file delivered, less than asked when it ends inside.
    std::size_t readData(std::uint8_t* dest, std::size_t size)
    {
        size = std::min(size, pending);
        const std::size_t inWindow = std::min(size, end - start);
        std::memcpy(dest, window + start, inWindow);
        advance(inWindow);
        pending -= inWindow;
        if (inWindow == size) {
            return size;
        }
        const std::size_t got = image.readBytes(dest + inWindow, size - inWindow);
        at += static_cast<std::int64_t>(got);
        pending = got == size - inWindow ? pending - got : 0;
        return inWindow + got;
    }

    // Passes over the rest of the current record's data; returns the bytes
    // of it that the file holds. Data past what the window holds is read
    // from the stream and dropped: inside the stream's buffer that is a
    // copy, where a seek would be a system call with glibc.
    std::size_t passData()
    {
        std::size_t held = std::min(pending, end - start);
        advance(held);
        pending -= held;
        while (pending > 0) {
            const std::size_t drop = std::min(pending, kWindowSize);
            const std::size_t got = image.readBytes(window, drop);
            start = 0;
            end = 0;
            held += got;
            at += static_cast<std::int64_t>(got);
            pending = got == drop ? pending - drop : 0;
        }
        return held;
    }

private:
    static constexpr std::size_t kWindowSize = 4096;

    bool stop(TrackEnd reason)
    {
        why = reason;
        ready = false;
        return false;
    }

    void advance(std::size_t size)
    {
        start += size;
        at += static_cast<std::int64_t>(size);
    }

    // Makes the window hold at least `need` bytes from the walk's place on;
    // false when the file ends sooner. A fill may read past the track and
    // come up short at the end of the file; only bytes the file holds are
    // ever taken.
    bool holds(std::size_t need)
    {
        if (end - start >= need) {
            return true;
        }
        if (image.readFailed) {
            return false;
        }
        std::memmove(window, window + start, end - start);
        end -= start;
        start = 0;
        end += image.readBytes(window + end, kWindowSize - end);
        return end - start >= need;
    }

    D88Image& image;
    const bool listsCountZero;
    int taken = 0;      // records taken so far
    int lastCount = 0;  // the sector count of the last one
    std::int64_t at = 0;
    std::size_t start = 0;    // the walk's place in the window
    std::size_t end = 0;      // the end of what the window holds
    std::size_t pending = 0;  // data of the current record not yet passed
    std::uint8_t window[kWindowSize];
};

D88Image::D88Image()
    : file(nullptr),
      count(0),
      firstSector(1),
      lastSector(16),
      diskOffsets(),
      diskSize(0),
      diskOffset(0),
      trackOffsets(),
      media(-1),
      name(),
      position(-1),
      protect(-1),
      size(-1),
      readFailed(false),
      error(0),
      streamBuffer(nullptr),
      streamBufferSize(0)
{
}

D88Image::~D88Image()
{
    if (file != nullptr) {
        std::fclose(file);
    }
}

bool D88Image::open(const char* path)
{
    if (path == nullptr) {
        if (file != nullptr) {
            std::fclose(file);
        }
        file = nullptr;
        position = -1;
        size = -1;
        readFailed = false;
        error = 0;
        count = 0;
        media = -1;
        protect = -1;
        return true;
    }

    file = openRegular(path, size);
    if (file == nullptr) {
        error = errno;
        return false;
    }
    readFailed = false;
    error = 0;
    position = 0;
    if (streamBuffer != nullptr) {
        std::setvbuf(file, streamBuffer, _IOFBF, streamBufferSize);
    }

    // Walk the chain of disk headers: each one's size field leads to the
    // next. A trailing piece shorter than a header ends the list. A size of
    // 0 leads back to the same header, which then fills every free slot.
    std::uint8_t header[kDiskHeaderSize];
    std::int64_t offset = 0;
    count = 0;
    while (count < kMaxDisks) {
        diskOffsets[count] = static_cast<std::int32_t>(offset);
        if (!seekTo(offset) || readBytes(header, sizeof header) < sizeof header) {
            break;
        }
        ++count;
        offset += readLe32(header + kDiskSizeOffset);
        if (offset > kMaxFilePosition) {
            break;
        }
    }
    return true;
}

bool D88Image::selectDisk(int index)
{
    if (file == nullptr || readFailed) {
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

    std::uint8_t header[kDiskHeaderSize];
    if (!seekTo(diskOffsets[index]) || readBytes(header, sizeof header) < sizeof header) {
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
    // As strncpy would: up to the first NUL, then NULs.
    bool ended = false;
    for (int i = 0; i < kNameSize; ++i) {
        const char c = static_cast<char>(header[kNameOffset + i]);
        ended = ended || c == '\0';
        name[i] = ended ? '\0' : c;
    }
    return true;
}

void D88Image::setStreamBuffer(char* buffer, std::size_t size)
{
    streamBuffer = size > 0 ? buffer : nullptr;
    streamBufferSize = size;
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
    if (file == nullptr || readFailed || track < 0 || track >= kTrackCount) {
        return -1;
    }
    const std::int32_t entry = trackOffsets[track];
    if (entry <= 0 || entry > diskSize) {
        return -1;
    }
    return static_cast<std::int64_t>(diskOffset) + entry;
}

// Seeks to an absolute position; positions that a 32-bit long cannot hold
// count as unreachable, whatever the size of long here, and are not an
// error.
bool D88Image::seekTo(std::int64_t target)
{
    if (target < 0 || target > kMaxFilePosition) {
        return false;
    }
    if (target != position) {
        if (std::fseek(file, static_cast<long>(target), SEEK_SET) != 0) {
            // A regular file takes a seek to any place a long holds: one
            // that fails is the drive's or the system's error, never a sign
            // of another disk.
            position = -1;
            fail(errno);
            return false;
        }
        position = target;
    }
    return true;
}

// Every read of the stream goes through here, to keep `position` true. A
// short read leaves the stream at its end or in error: where it stands is
// then forgotten, so that the next seek is made and clears that state. An
// error is remembered: it is not the end of the file, and an image read
// through it is not the image.
std::size_t D88Image::readBytes(void* dest, std::size_t size)
{
    const std::size_t got = std::fread(dest, 1, size, file);
    if (got == size) {
        position += static_cast<std::int64_t>(got);
    } else {
        position = -1;
        if (std::ferror(file) != 0) {
            fail(errno);
        }
    }
    return got;
}

void D88Image::fail(int number)
{
    if (!readFailed) {
        readFailed = true;
        error = number;
    }
}

// Sectors are matched in stored order and the first match wins.
int D88Image::readSector(int track, int c, int h, int r, int n, std::uint8_t* dest, int capacity)
{
    if (capacity < 0) {
        return 0;
    }
    TrackWalk walk(*this, track);
    SectorRecord record;
    while (walk.next(record)) {
        if (idMatches(record, c, h, r, n)) {
            const int wanted = record.length < capacity ? record.length : capacity;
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
    if (capacity < 0 || index < 0) {
        return 0;
    }
    TrackWalk walk(*this, track);
    SectorRecord record;
    for (int at = 0; walk.next(record); ++at) {
        if (at == index) {
            const int wanted = record.length < capacity ? record.length : capacity;
            const std::size_t got = walk.readData(dest, static_cast<std::size_t>(wanted));
            return readFailed ? 0 : static_cast<int>(got);
        }
    }
    return 0;
}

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

int D88Image::readSectors(int track, int c, int h, int r, int n, std::uint8_t* dest, int length)
{
    // 128 << n must stay a positive 32-bit number.
    if (length <= 0 || n < 0 || n > 23) {
        return 0;
    }
    int chunk = 128 << n;
    int sum = 0;
    for (RunSector at = {track, c, h, r, n}; sum < length; stepRun(at)) {
        if (chunk > length - sum) {
            chunk = length - sum;
        }
        if (readSector(at.track, at.c, at.h, at.r, at.n, dest + sum, chunk) < chunk) {
            return sum;
        }
        sum += chunk;
    }
    return sum;
}

// Unlike readSector, the listing does not stop at a sector count of 0: it
// then goes on until the capacity is used up or the file ends.
int D88Image::readTrackIds(int track, std::uint8_t* dest, int capacity)
{
    if (capacity < 0) {
        return 0;
    }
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
                               StopBefore stopBefore, void* context)
{
    TrackWalk walk(*this, track);
    SectorRecord record;
    int stored = 0;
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
