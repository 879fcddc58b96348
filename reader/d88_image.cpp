#include "reader/d88_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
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
        ready = at >= 0 && at <= kMaxFilePosition;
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
      descriptor(-1),
      mainWindow{ownMain, sizeof ownMain, -1, 0},
      sideWindow{ownSide, sizeof ownSide, -1, 0},
      fileEnd(-1),
      protect(-1),
      size(-1),
      readFailed(false),
      error(0),
      streamBuffer(nullptr),
      streamBufferSize(0),
      ownMain(),
      ownSide()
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
        descriptor = -1;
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
    // Every read goes through the reader's windows, none through the
    // stream's buffer: the stream is kept for its descriptor and its close.
#ifdef _WIN32
    descriptor = _fileno(file);
#else
    descriptor = fileno(file);
#endif
    const bool theirs = streamBuffer != nullptr && streamBufferSize > sizeof ownMain;
    mainWindow.bytes = theirs ? streamBuffer : ownMain;
    mainWindow.room = theirs ? streamBufferSize : sizeof ownMain;
    dropWindows();

    // Walk the chain of disk headers: each one's size field leads to the
    // next. A trailing piece shorter than a header ends the list. A size of
    // 0 leads back to the same header, which then fills every free slot.
    std::uint8_t header[kDiskHeaderSize];
    std::int64_t offset = 0;
    count = 0;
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

// Up to `size` bytes from `offset`: what the windows hold of them, the rest
// from the file. A small read that no window holds fills one: the main
// window, all of it, from where a window ends when the read goes on from
// there or starts just past it; the side window, from the read's start,
// elsewhere. A read as large as the main window goes straight to dest.
// Nothing is read once a read has failed, nor at or past where the file
// was found to end.
std::size_t D88Image::readAt(std::int64_t offset, void* dest, std::size_t size)
{
    if (offset < 0) {
        return 0;
    }
    auto* out = static_cast<char*>(dest);
    std::size_t done = 0;
    while (done < size && !readFailed) {
        const std::int64_t at = offset + static_cast<std::int64_t>(done);
        const Window* held = mainWindow.holds(at)   ? &mainWindow
                             : sideWindow.holds(at) ? &sideWindow
                                                    : nullptr;
        if (held != nullptr) {
            const std::size_t part =
                std::min(size - done, static_cast<std::size_t>(held->end() - at));
            std::memcpy(out + done, held->bytes + (at - held->start), part);
            done += part;
            continue;
        }
        if (fileEnd >= 0 && at >= fileEnd) {
            break;
        }
        const std::size_t left = size - done;
        if (left >= mainWindow.room) {
            done += fetch(at, out + done, left);
            break;
        }
        auto goesOn = [at](const Window& window) {
            return window.held > 0 && at >= window.end() &&
                   at - window.end() < static_cast<std::int64_t>(kOwnWindowSize);
        };
        const bool filled = goesOn(mainWindow)       ? fill(mainWindow, mainWindow.end(), at)
                            : goesOn(sideWindow)     ? fill(mainWindow, sideWindow.end(), at)
                            : left > sideWindow.room ? fill(mainWindow, at, at)
                                                     : fill(sideWindow, at, at);
        if (!filled) {
            break;
        }
    }
    return readFailed ? 0 : done;
}

// Fills the window from `from` on; false when it then does not hold `at`.
bool D88Image::fill(Window& window, std::int64_t from, std::int64_t at)
{
    window.start = from;
    window.held = fetch(from, window.bytes, window.room);
    return window.holds(at);
}

// Reads the file at `offset` until `size` bytes or its end, with no seek
// where the system reads at a position (pread). An error is remembered (see
// fail), and so is where the file ends.
std::size_t D88Image::fetch(std::int64_t offset, char* dest, std::size_t size)
{
#ifdef _WIN32
    // Windows reads where the descriptor stands: at most this much a call.
    constexpr std::size_t kMaxStep = 0x40000000;
    if (_lseeki64(descriptor, offset, SEEK_SET) < 0) {
        fail(errno);
        return 0;
    }
#endif
    std::size_t got = 0;
    while (got < size) {
#ifdef _WIN32
        const int step = _read(descriptor, dest + got,
                               static_cast<unsigned int>(std::min(size - got, kMaxStep)));
#else
        const ssize_t step = pread(descriptor, dest + got, size - got,
                                   static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
#endif
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step < 0) {
            fail(errno);
            break;
        }
        if (step == 0) {
            const std::int64_t end = offset + static_cast<std::int64_t>(got);
            fileEnd = fileEnd < 0 ? end : std::min(fileEnd, end);
            break;
        }
        got += static_cast<std::size_t>(step);
    }
    return got;
}

// How many of `size` bytes from `offset` the file holds: their last byte
// tells when it holds them all; where the file ends inside them, reads up
// to its end tell how far.
std::size_t D88Image::heldAt(std::int64_t offset, std::size_t size)
{
    char byte = 0;
    if (size == 0 || readAt(offset + static_cast<std::int64_t>(size) - 1, &byte, 1) == 1) {
        return size;
    }
    std::size_t held = 0;
    while (held < size) {
        const std::int64_t at = offset + static_cast<std::int64_t>(held);
        if (readAt(at, &byte, 1) == 0) {
            break;
        }
        // That byte is in a window now, with whatever follows it there.
        const Window& window = mainWindow.holds(at) ? mainWindow : sideWindow;
        held = std::min(size, static_cast<std::size_t>(window.end() - offset));
    }
    return held;
}

void D88Image::dropWindows()
{
    mainWindow.held = 0;
    sideWindow.held = 0;
    fileEnd = -1;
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

// A run looks for its sectors a pass at a time, each pass for up to
// kPassSectors of them over up to kPassTracks tracks (findRun). It reads
// what a lookup of each sector from its track's first header would read,
// in the run's order, and stops where such a lookup would.
int D88Image::readSectors(int track, int c, int h, int r, int n, std::uint8_t* dest, int length)
{
    // 128 << n must stay a positive 32-bit number.
    if (length <= 0 || n < 0 || n > 23) {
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
            slots[slotCount++] = {-1, -1, chunk};
            planned += chunk;
        }
        const int whole = findRun(parts, partCount, slots, slotCount, dest + sum, sectorSize);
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
                      std::uint8_t* dest, int size)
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
            ++part.met;
        }
    }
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
