// The reader on any bytes: every disk selected, every track listed, every
// listed sector read, and runs from IDs the input chooses. Each result is
// checked against what the interface promises, and no buffer may be
// written past the room it was given.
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

std::uint8_t ids[kMaxIds * kSectorIdSize + kGuard];
std::uint8_t dest[kMaxRun + kGuard];
char streamBuffer[0x100000];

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

// Numbers the input chooses: its bytes from the end backwards, over and
// over, so that a mutation of the tail steers the calls.
struct Choices {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t next = 0;

    int byte()
    {
        if (size == 0) {
            return 0;
        }
        const int value = data[size - 1 - next % size];
        ++next;
        return value;
    }
    int upTo(int limit) { return (byte() << 8 | byte()) % (limit + 1); }
};

void readSectorChecked(D88Image& image, int track, int c, int h, int r, int n, int capacity)
{
    const int room = capacity < 0 ? 0 : capacity;
    arm(dest, room);
    const int got = image.readSector(track, c, h, r, n, dest, capacity);
    check(got >= 0 && got <= room);
    checkGuard(dest, room);
}

void readSectorsChecked(D88Image& image, Choices& choose, int track)
{
    const int c = choose.byte() - 8;
    const int h = choose.byte() % 3;
    const int r = choose.byte();
    const int n = choose.byte() % 26 - 1;  // -1 and 24 are out of range
    const int length = choose.upTo(kMaxRun);
    arm(dest, length);
    const int got = image.readSectors(track, c, h, r, n, dest, length);
    checkGuard(dest, length);
    if (n < 0 || n > 23) {
        check(got == 0);
        return;
    }
    check(got == length || (got >= 0 && got < length && got % (128 << n) == 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* path = writeInput(data, size);
    Choices choose{data, size};
    D88Image image;
    // Both the C library's own buffer and a large one of the caller's.
    if ((choose.byte() & 1) != 0) {
        image.setStreamBuffer(streamBuffer, sizeof streamBuffer);
    }
    check(image.open(path));
    check(image.diskCount() >= 0 && image.diskCount() <= kMaxDisks);

    // The first disk and the last (further ones run the same code), and
    // two that are not there.
    const int count = image.diskCount();
    const int disks[] = {-1, count, 0, count - 1};
    for (const int disk : disks) {
        if (disk == count - 1 && disk == 0) {
            continue;
        }
        if (!image.selectDisk(disk)) {
            check(image.mediaType() == -1 && image.diskName()[0] == '\0');
            continue;
        }
        check(disk >= 0 && disk < count);
        check(image.mediaType() >= 0 && image.mediaType() <= 255);
        check(std::strlen(image.diskName()) <= static_cast<std::size_t>(kNameSize));
        image.setSectorRange(choose.byte() % 4, choose.byte() % 32);

        for (int track = -1; track <= kTrackCount; ++track) {
            const int capacity = choose.upTo(kMaxIds * kSectorIdSize) - 2;
            const int room = capacity < 0 ? 0 : capacity;
            arm(ids, room);
            const int listed = image.readTrackIds(track, ids, capacity);
            check(listed >= 0 && listed <= room && listed % kSectorIdSize == 0);
            checkGuard(ids, room);
            for (int i = 0; i < listed / kSectorIdSize && i < kMaxLookups; ++i) {
                const std::uint8_t* id = ids + static_cast<std::size_t>(i) * kSectorIdSize;
                readSectorChecked(image, track, id[0], id[1], id[2], id[3], choose.upTo(1024) - 1);
            }
            if (listed > 0 && choose.byte() % 4 == 0) {
                readSectorsChecked(image, choose, track);
            }
        }
    }
    image.open(nullptr);
    return 0;
}
