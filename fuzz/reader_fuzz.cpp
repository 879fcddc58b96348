// The reader on any bytes, against a reading of the same bytes in memory
// written here from the D88 format alone. Every disk of a small input is
// selected (the first and the last of any input, a one-disk image
// included), every track listed and its records taken, listed sectors read
// and runs read from IDs the input chooses; then lookups, runs, listings
// and records again, of tracks in an order the input chooses, so that one
// operation follows another from anywhere in the file. Each result must
// equal the model's, byte for byte, and no buffer may be written past the
// room it was given. The reader reads through windows of its own, of the
// caller's large buffer, or of one a little larger than its own.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "reader/d88_image.h"

namespace {

constexpr int kGuard = 64;
constexpr std::uint8_t kGuardByte = 0xA5;
constexpr int kMaxIds = 256;
// Long enough to cross a few tracks, short enough to keep runs quick.
constexpr int kMaxRun = 0x2400;
// Listed sectors read one by one, per track.
constexpr int kMaxLookups = 8;
// Inputs with at most this many disks have every one selected.
constexpr int kAllDisksUpTo = 4;

std::uint8_t ids[kMaxIds * kSectorIdSize + kGuard];
std::uint8_t expectedIds[kMaxIds * kSectorIdSize];
std::uint8_t dest[kMaxRun + kGuard];
std::uint8_t expected[kMaxRun];
char streamBuffer[0x100000];
// Records taken of one track at most, and operations in the input's order.
constexpr int kMaxTaken = 300;
constexpr int kMaxShuffled = 48;
SectorRecord taken[kMaxTaken + 1];
SectorRecord expectedTaken[kMaxTaken];

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// Arms the guard after `room` bytes of a buffer, and checks it later.
void arm(std::uint8_t* buffer, int room)
{
    std::memset(buffer + room, kGuardByte, kGuard);
}

void checkGuard(const std::uint8_t* buffer, int room)
{
    for (int i = 0; i < kGuard; ++i) {
        check(buffer[room + i] == kGuardByte);
    }
}

// The D88 format read straight from the input's bytes: disk headers of
// 0x2B0 bytes chained by the size at 0x1C, at most 64; the media byte at
// 0x1B, the name in the first 16 bytes, 164 track offsets from 0x20; sector
// records of a 16-byte header (C H R N, the count at 0x04, the data length
// at 0x0E) and their data. Offsets and sizes are written out here as the
// format gives them, not taken from the reader.
class Model {
public:
    Model(const std::uint8_t* bytes, std::size_t length) : data(bytes), size(length)
    {
        std::int64_t offset = 0;
        while (count < 64) {
            offsets[count] = offset;
            if (offset + 0x2B0 > static_cast<std::int64_t>(size)) {
                break;
            }
            ++count;
            offset += le32(offset + 0x1C);
            if (offset > 0x7FFFFFFF) {
                break;
            }
        }
    }

    int diskTotal() const { return count; }
    int media = -1;
    char name[17] = {};

    bool select(int index)
    {
        diskOffset = -1;
        media = -1;
        diskSize = 0;
        name[0] = '\0';
        if (index < 0 || index >= count) {
            return false;
        }
        const std::int64_t at = offsets[index];
        diskOffset = at;
        media = data[at + 0x1B];
        diskSize = static_cast<std::int32_t>(le32(at + 0x1C));
        for (int track = 0; track < 164; ++track) {
            tracks[track] =
                static_cast<std::int32_t>(le32(at + 0x20 + 4 * static_cast<std::int64_t>(track)));
        }
        std::memset(name, 0, sizeof name);
        for (int i = 0; i < 16 && data[at + i] != 0; ++i) {
            name[i] = static_cast<char>(data[at + i]);
        }
        return true;
    }

    void setRange(int first, int last)
    {
        firstSector = first;
        lastSector = last;
    }

    int readSector(int track, int c, int h, int r, int n, std::uint8_t* out, int capacity) const
    {
        std::int64_t at = trackStart(track);
        if (capacity < 0 || at < 0) {
            return 0;
        }
        for (int i = 0; at + 16 <= static_cast<std::int64_t>(size); ++i) {
            const std::uint8_t* header = data + at;
            const int sectors = le16(at + 4);
            const int length = le16(at + 14);
            if (sectors == 0) {
                return 0;
            }
            if (header[0] == c && header[1] == h && header[2] == r && header[3] == n) {
                const std::int64_t held = static_cast<std::int64_t>(size) - (at + 16);
                const int got =
                    static_cast<int>(std::min<std::int64_t>(std::min(length, capacity), held));
                std::memcpy(out, header + 16, static_cast<std::size_t>(got));
                return got;
            }
            if (i == sectors - 1) {
                return 0;
            }
            at += 16 + length;
        }
        return 0;
    }

    int readSectors(int track, int c, int h, int r, int n, std::uint8_t* out, int length) const
    {
        if (length <= 0 || n < 0 || n > 23) {
            return 0;
        }
        int sum = 0;
        while (sum < length) {
            const int chunk = std::min(128 << n, length - sum);
            if (readSector(track, c, h, r, n, out + sum, chunk) < chunk) {
                return sum;
            }
            sum += chunk;
            if (r == lastSector) {
                ++track;
                c += h;
                h = h == 0 ? 1 : 0;
                r = firstSector;
            } else {
                ++r;
            }
        }
        return sum;
    }

    int readTrackIds(int track, std::uint8_t* out, int capacity) const
    {
        std::int64_t at = trackStart(track);
        int written = 0;
        if (capacity < 0 || at < 0) {
            return 0;
        }
        for (int i = 0; capacity - written >= 4 && at + 16 <= static_cast<std::int64_t>(size);
             ++i) {
            std::memcpy(out + written, data + at, 4);
            written += 4;
            if (i == le16(at + 4) - 1) {
                break;
            }
            at += 16 + le16(at + 14);
        }
        return written;
    }

    // Records stored in order from the track's first header: one is taken
    // whole unless the array is full or the caller's check stops the walk
    // before it; the walk ends after the record whose place is its count
    // less one, at a count of 0, or where the input ends inside a header.
    int readTrackRecords(int track, SectorRecord* out, int capacity, TrackEnd& end,
                         StopBefore stopBefore, void* context) const
    {
        std::int64_t at = trackStart(track);
        end = TrackEnd::kNotRead;
        if (at < 0) {
            return 0;
        }
        const auto total = static_cast<std::int64_t>(size);
        for (int i = 0;; ++i) {
            if (at + 16 > total) {
                end = TrackEnd::kEndOfFile;
                return i;
            }
            const int sectors = le16(at + 4);
            if (sectors == 0) {
                end = TrackEnd::kCountZero;
                return i;
            }
            if (i >= capacity) {
                end = TrackEnd::kFull;
                return i;
            }
            if (stopBefore(context, at, i)) {
                end = TrackEnd::kStopPoint;
                return i;
            }
            const std::uint8_t* header = data + at;
            SectorRecord& record = out[i];
            record.c = header[0];
            record.h = header[1];
            record.r = header[2];
            record.n = header[3];
            record.sectors = static_cast<std::uint16_t>(sectors);
            record.density = header[6];
            record.deleted = header[7];
            record.status = header[8];
            record.length = static_cast<std::uint16_t>(le16(at + 14));
            record.dataOffset = at + 16;
            record.held = static_cast<std::uint16_t>(
                std::min<std::int64_t>(record.length, total - record.dataOffset));
            if (i == sectors - 1) {
                end = TrackEnd::kLastSector;
                return i + 1;
            }
            at += 16 + record.length;
        }
    }

private:
    int le16(std::int64_t at) const { return data[at] | data[at + 1] << 8; }
    std::uint32_t le32(std::int64_t at) const
    {
        return static_cast<std::uint32_t>(le16(at)) | static_cast<std::uint32_t>(le16(at + 2))
                                                          << 16;
    }

    // Where a track's first record lies in the input, or -1: an absent
    // track, an offset of 2^31 or more, one past the disk's size, a place
    // past what a 32-bit file position holds.
    std::int64_t trackStart(int track) const
    {
        if (track < 0 || track >= 164 || tracks[track] <= 0 || tracks[track] > diskSize ||
            diskOffset + tracks[track] > 0x7FFFFFFF) {
            return -1;
        }
        return diskOffset + tracks[track];
    }

    const std::uint8_t* data;
    std::size_t size;
    int count = 0;
    std::int64_t offsets[64] = {};
    std::int64_t diskOffset = -1;
    std::int32_t diskSize = 0;
    std::int32_t tracks[164] = {};
    int firstSector = 1;
    int lastSector = 16;
};

// Numbers the input chooses: its bytes from the end backwards, over and
// over, so that a mutation of the tail steers the calls. A mutation seldom
// reaches the tail of a large input (a whole disk image): there a hash of
// all of it is mixed in, so that each mutation steers the calls anew.
struct Choices {
    Choices(const std::uint8_t* bytes, std::size_t length) : data(bytes), size(length)
    {
        if (size > kSteeredUpTo) {
            mix = 2166136261u;  // FNV-1a
            for (std::size_t i = 0; i < size; ++i) {
                mix = (mix ^ data[i]) * 16777619u;
            }
        }
    }

    int byte()
    {
        if (size == 0) {
            return 0;
        }
        int value = data[size - 1 - next % size];
        ++next;
        if (mix != 0) {
            mix ^= mix << 13;  // xorshift32
            mix ^= mix >> 17;
            mix ^= mix << 5;
            value ^= static_cast<int>(mix >> 24);
        }
        return value;
    }
    int upTo(int limit) { return (byte() << 8 | byte()) % (limit + 1); }

    static constexpr std::size_t kSteeredUpTo = 0x4000;
    const std::uint8_t* data;
    std::size_t size;
    std::size_t next = 0;
    std::uint32_t mix = 0;
};

void compareSector(D88Image& image, const Model& model, int track, const std::uint8_t* id,
                   int capacity)
{
    const int asked = std::min(capacity, kMaxRun);
    const int room = asked < 0 ? 0 : asked;
    arm(dest, room);
    const int got = image.readSector(track, id[0], id[1], id[2], id[3], dest, asked);
    checkGuard(dest, room);
    const int want = model.readSector(track, id[0], id[1], id[2], id[3], expected, asked);
    check(got == want && std::memcmp(dest, expected, static_cast<std::size_t>(got)) == 0);
}

// A run from any ID, or from one the track lists: most runs from any ID
// find nothing.
void compareRun(D88Image& image, const Model& model, Choices& choose, int track)
{
    int c = choose.byte() - 8;
    int h = choose.byte() % 3;
    int r = choose.byte();
    int n = choose.byte() % 26 - 1;  // -1 and 24 are out of range
    const int length = choose.upTo(kMaxRun);
    static std::uint8_t listedIds[kMaxIds * kSectorIdSize];
    const int listed = model.readTrackIds(track, listedIds, sizeof listedIds) / kSectorIdSize;
    if (listed > 0 && c % 2 == 0) {
        const std::uint8_t* id = listedIds + static_cast<std::size_t>(r % listed) * kSectorIdSize;
        c = id[0];
        h = id[1];
        r = id[2];
        n = id[3];
    }
    arm(dest, length);
    const int got = image.readSectors(track, c, h, r, n, dest, length);
    checkGuard(dest, length);
    const int want = model.readSectors(track, c, h, r, n, expected, length);
    check(got == want && std::memcmp(dest, expected, static_cast<std::size_t>(got)) == 0);
}

bool sameRecord(const SectorRecord& a, const SectorRecord& b)
{
    return a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n && a.sectors == b.sectors &&
           a.density == b.density && a.deleted == b.deleted && a.status == b.status &&
           a.length == b.length && a.held == b.held && a.dataOffset == b.dataOffset;
}

// Where the input tells a walk of a track's records to stop: before a
// header at or past a place in the input, or before the record at a place
// in the walk; -1 for neither.
struct Stop {
    std::int64_t header;
    int place;
};

bool stopBefore(void* context, std::int64_t header, int place)
{
    const Stop& stop = *static_cast<const Stop*>(context);
    return (stop.header >= 0 && header >= stop.header) || place == stop.place;
}

// The records of a track, as many as the input chooses, and a stop it
// chooses.
void compareRecords(D88Image& image, const Model& model, Choices& choose, int track,
                    std::size_t size)
{
    const int capacity = choose.upTo(kMaxTaken);
    const int stopAt = choose.upTo(0xFFFF);
    Stop stop = {stopAt % 4 == 1 ? static_cast<std::int64_t>(stopAt % (size + 1)) : -1,
                 stopAt % 4 == 2 ? stopAt % (kMaxTaken + 1) : -1};
    // The record past the room given, which must be left as it is.
    SectorRecord guard{};
    guard.c = kGuardByte;
    guard.dataOffset = -kGuardByte;
    taken[capacity] = guard;
    TrackEnd end = TrackEnd::kNotRead;
    TrackEnd expectedEnd = TrackEnd::kNotRead;
    const bool asked = stopAt % 4 != 0;
    const int got = image.readTrackRecords(track, taken, capacity, end,
                                           asked ? stopBefore : nullptr, asked ? &stop : nullptr);
    check(sameRecord(taken[capacity], guard));
    const int want =
        model.readTrackRecords(track, expectedTaken, capacity, expectedEnd, stopBefore, &stop);
    check(got == want && end == expectedEnd);
    for (int i = 0; i < got; ++i) {
        check(sameRecord(taken[i], expectedTaken[i]));
    }
}

void compareIds(D88Image& image, const Model& model, int track, int capacity)
{
    const int room = capacity < 0 ? 0 : capacity;
    arm(ids, room);
    const int listed = image.readTrackIds(track, ids, capacity);
    checkGuard(ids, room);
    check(listed == model.readTrackIds(track, expectedIds, capacity));
    check(std::memcmp(ids, expectedIds, static_cast<std::size_t>(listed)) == 0);
}

// Operations of every kind on tracks in the input's order: a sector listed
// in the track or any ID, a run, a listing, the records.
void compareShuffled(D88Image& image, const Model& model, Choices& choose, std::size_t size)
{
    const int operations = choose.byte() % (kMaxShuffled + 1);
    for (int i = 0; i < operations; ++i) {
        const int track = choose.byte() % (kTrackCount + 2) - 1;
        switch (choose.byte() % 4) {
        case 0: {
            std::uint8_t id[kSectorIdSize] = {static_cast<std::uint8_t>(choose.byte()),
                                              static_cast<std::uint8_t>(choose.byte()),
                                              static_cast<std::uint8_t>(choose.byte()),
                                              static_cast<std::uint8_t>(choose.byte() % 4)};
            const int listed =
                model.readTrackIds(track, expectedIds, sizeof expectedIds) / kSectorIdSize;
            if (listed > 0 && id[0] % 2 == 0) {
                const auto place = static_cast<std::size_t>(id[1] % listed);
                std::memcpy(id, expectedIds + place * kSectorIdSize, kSectorIdSize);
            }
            compareSector(image, model, track, id, choose.upTo(1024) - 1);
            break;
        }
        case 1: compareRun(image, model, choose, track); break;
        case 2: compareIds(image, model, track, choose.upTo(kMaxIds * kSectorIdSize)); break;
        default: compareRecords(image, model, choose, track, size); break;
        }
    }
}

void compareDisk(D88Image& image, Model& model, Choices& choose, int disk, std::size_t size)
{
    const bool selected = image.selectDisk(disk);
    check(selected == model.select(disk));
    check(image.mediaType() == model.media && std::strcmp(image.diskName(), model.name) == 0);
    const int first = choose.byte() % 4;
    const int last = choose.byte() % 32;
    image.setSectorRange(first, last);
    model.setRange(first, last);

    for (int track = -1; track <= kTrackCount; ++track) {
        const int capacity = choose.upTo(kMaxIds * kSectorIdSize) - 2;
        compareIds(image, model, track, capacity);
        const int listed = model.readTrackIds(track, expectedIds, capacity);
        std::memcpy(ids, expectedIds, static_cast<std::size_t>(listed));
        compareRecords(image, model, choose, track, size);
        for (int i = 0; i < listed / kSectorIdSize && i < kMaxLookups; ++i) {
            compareSector(image, model, track, ids + static_cast<std::size_t>(i) * kSectorIdSize,
                          choose.upTo(1024) - 1);
        }
        if (listed > 0 && choose.byte() % 4 == 0) {
            compareRun(image, model, choose, track);
        }
    }
    compareShuffled(image, model, choose, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* path = writeInput(data, size);
    Choices choose(data, size);
    D88Image image;
    // The reader's own windows, the caller's large buffer, or one a little
    // larger than the reader's own.
    const int buffer = choose.byte() % 3;
    if (buffer == 1) {
        image.setStreamBuffer(streamBuffer, sizeof streamBuffer);
    } else if (buffer == 2) {
        image.setStreamBuffer(streamBuffer, 4097 + static_cast<std::size_t>(choose.upTo(8192)));
    }
    check(image.open(path) && !image.failed());
    Model model(data, size);
    const int count = image.diskCount();
    check(count == model.diskTotal());

    // Two that are not there, then every disk of a small input, or the
    // first, the last and one the input chooses of a larger one.
    compareDisk(image, model, choose, -1, size);
    compareDisk(image, model, choose, count, size);
    if (count <= kAllDisksUpTo) {
        for (int disk = 0; disk < count; ++disk) {
            compareDisk(image, model, choose, disk, size);
        }
    } else {
        compareDisk(image, model, choose, 0, size);
        compareDisk(image, model, choose, choose.byte() % count, size);
        compareDisk(image, model, choose, count - 1, size);
    }
    image.open(nullptr);
    return 0;
}
