#include "reader/d88_image.h"

#include <algorithm>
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

// A walk takes its track's records from this window, which it fills from
// the stream a block at a time: one read of the stream brings several
// records, where a read of each would cost a call into the C library apiece.
// A walk runs within one operation, so one window serves every image.
constexpr std::size_t kWindowSize = 4096;
std::uint8_t window[kWindowSize];

// Sector IDs are unsigned bytes in the image and signed integers in the
// interface; a byte only ever equals an argument in 0 to 255.
bool idMatches(const std::uint8_t* header, int c, int h, int r, int n)
{
    return header[kCylinderOffset] == c && header[kHeadOffset] == h && header[kRecordOffset] == r &&
           header[kSizeCodeOffset] == n;
}

}  // namespace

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
      windowStart(0),
      windowEnd(0),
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
        count = 0;
        media = -1;
        return true;
    }

    file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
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
    if (file == nullptr) {
        return false;
    }

    // Until a selection succeeds, a size of 0 fails every track.
    diskOffset = -1;
    media = -1;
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

// Seeks to an absolute position; positions that a 32-bit long cannot hold
// count as unreachable, whatever the size of long here.
bool D88Image::seekTo(std::int64_t target)
{
    if (target < 0 || target > kMaxFilePosition) {
        return false;
    }
    if (target != position) {
        if (std::fseek(file, static_cast<long>(target), SEEK_SET) != 0) {
            position = -1;
            return false;
        }
        position = target;
    }
    return true;
}

// Every read of the stream goes through here, to keep `position` true. A
// short read leaves the stream at its end or in error: where it stands is
// then forgotten, so that the next seek is made and clears that state.
std::size_t D88Image::readBytes(void* dest, std::size_t size)
{
    const std::size_t got = std::fread(dest, 1, size, file);
    position = got == size ? position + static_cast<std::int64_t>(got) : -1;
    return got;
}

// The checks that every track operation makes, then the seek to the track's
// first sector header. An entry of 0 marks an absent track; one of 2^31 or
// more reads as negative and counts as absent too. An offset may equal the
// disk's size but not pass it.
bool D88Image::seekTrack(int track)
{
    if (file == nullptr || track < 0 || track >= kTrackCount) {
        return false;
    }
    const std::int32_t offset = trackOffsets[track];
    if (offset <= 0 || offset > diskSize) {
        return false;
    }
    windowStart = 0;
    windowEnd = 0;
    return seekTo(static_cast<std::int64_t>(diskOffset) + offset);
}

// Makes the window hold at least `need` bytes from the walk's place on;
// false when the file ends sooner. Data skipped past what the window holds
// is read from the stream and dropped: inside the stream's buffer that is a
// copy, where a seek would be a system call with glibc. A fill may read past
// the track and come up short at the end of the file; only bytes the file
// holds are ever taken.
bool D88Image::windowHolds(std::size_t need)
{
    if (windowStart >= windowEnd) {
        for (std::size_t gap = windowStart - windowEnd; gap > 0;) {
            const std::size_t drop = std::min(gap, kWindowSize);
            if (readBytes(window, drop) < drop) {
                return false;
            }
            gap -= drop;
        }
        windowStart = 0;
        windowEnd = 0;
    }
    if (windowEnd - windowStart < need) {
        std::memmove(window, window + windowStart, windowEnd - windowStart);
        windowEnd -= windowStart;
        windowStart = 0;
        windowEnd += readBytes(window + windowEnd, kWindowSize - windowEnd);
    }
    return windowEnd - windowStart >= need;
}

// Moves over `skip` bytes, the data of the sector before, and takes the
// next sector header.
bool D88Image::readSectorHeader(std::size_t skip, std::uint8_t (&header)[kSectorHeaderSize])
{
    windowStart += skip;
    if (!windowHolds(kSectorHeaderSize)) {
        return false;
    }
    std::memcpy(header, window + windowStart, kSectorHeaderSize);
    windowStart += kSectorHeaderSize;
    return true;
}

// Sectors are matched in stored order and the first match wins. Each
// header's own sector count bounds the walk; a count of 0 ends it at once.
int D88Image::readSector(int track, int c, int h, int r, int n, std::uint8_t* dest, int capacity)
{
    if (capacity < 0 || !seekTrack(track)) {
        return 0;
    }
    std::uint8_t header[kSectorHeaderSize];
    std::size_t skip = 0;
    for (int i = 0;; ++i) {
        if (!readSectorHeader(skip, header)) {
            return 0;
        }
        const int sectors = readLe16(header + kSectorCountOffset);
        if (sectors == 0) {
            return 0;
        }
        if (idMatches(header, c, h, r, n)) {
            const int length = readLe16(header + kDataLengthOffset);
            const int wanted = length < capacity ? length : capacity;
            if (wanted == 0) {
                return 0;
            }
            // What the file delivers, which is less than asked when it ends
            // inside the sector: first what the window holds, then the rest
            // from the stream.
            const std::size_t inWindow =
                std::min(static_cast<std::size_t>(wanted), windowEnd - windowStart);
            std::memcpy(dest, window + windowStart, inWindow);
            windowStart += inWindow;
            return static_cast<int>(
                inWindow + readBytes(dest + inWindow, static_cast<std::size_t>(wanted) - inWindow));
        }
        if (i == sectors - 1) {
            return 0;
        }
        skip = readLe16(header + kDataLengthOffset);
    }
}

// A run steps R from firstSector to lastSector, then on to the next track:
// side 0 to side 1 of the same cylinder, side 1 to side 0 of the next, so
// that track stays 2 * C + H for a run that starts that way.
int D88Image::readSectors(int track, int c, int h, int r, int n, std::uint8_t* dest, int length)
{
    // 128 << n must stay a positive 32-bit number.
    if (length <= 0 || n < 0 || n > 23) {
        return 0;
    }
    int chunk = 128 << n;
    int sum = 0;
    while (sum < length) {
        if (chunk > length - sum) {
            chunk = length - sum;
        }
        if (readSector(track, c, h, r, n, dest + sum, chunk) < chunk) {
            return sum;
        }
        sum += chunk;
        if (r == lastSector) {
            ++track;
            if (h == 0) {
                h = 1;
            } else {
                h = 0;
                ++c;
            }
            r = firstSector;
        } else {
            ++r;
        }
    }
    return sum;
}

// Unlike readSector, the listing does not stop at a sector count of 0: it
// then goes on until the capacity is used up or the file ends.
int D88Image::readTrackIds(int track, std::uint8_t* dest, int capacity)
{
    if (capacity < 0 || !seekTrack(track)) {
        return 0;
    }
    std::uint8_t header[kSectorHeaderSize];
    std::size_t skip = 0;
    int written = 0;
    for (int i = 0; capacity - written >= kSectorIdSize; ++i) {
        if (!readSectorHeader(skip, header)) {
            break;
        }
        std::memcpy(dest + written, header, kSectorIdSize);
        written += kSectorIdSize;
        if (i == readLe16(header + kSectorCountOffset) - 1) {
            break;
        }
        skip = readLe16(header + kDataLengthOffset);
    }
    return written;
}
