// d88info: what a D88 image holds, disk by disk and track by track, for a
// look at an image that a cutter does not recognise or cannot read whole.
// Plain ASCII, one line per track, stable for diff and grep.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "inspect/d88info.h"
#include "reader/d88_image.h"

namespace {

D88Image image;

// Room for the IDs of one track's listing: far more sectors than any
// format puts on a track. A listing that fills it is cut off there.
constexpr int kMaxListed = 256;

// Each sector's length is looked up by walking its track from the start,
// so the cost grows with the square of the sectors checked: a damaged
// track claiming hundreds is checked only this far.
constexpr int kMaxChecked = 64;
std::uint8_t ids[kMaxListed * kSectorIdSize];
std::uint8_t sector[0x10000];

// Sector `i` of the last listing, in stored order: C, H, R, N.
const std::uint8_t* idAt(int i)
{
    return ids + static_cast<std::size_t>(i) * kSectorIdSize;
}

constexpr int kBootBytes = 32;
constexpr int kBytesPerLine = 16;

const char* mediaName(int media)
{
    switch (media) {
    case 0x00: return "2D";
    case 0x10: return "2DD";
    case 0x20: return "2HD";
    default: return "unknown";
    }
}

// Printable ASCII as it is, anything else as \xNN.
void printEscaped(const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            std::putchar(c);
        } else {
            std::printf("\\x%02x", c);
        }
    }
}

void printHexLines(const char* label, const std::uint8_t* data, int size)
{
    for (int line = 0; line < size; line += kBytesPerLine) {
        std::printf("  %-6s", line == 0 ? label : "");
        for (int i = line; i < line + kBytesPerLine; ++i) {
            if (i < size) {
                std::printf(" %02x", data[i]);
            } else {
                std::printf("   ");
            }
        }
        std::printf("  ");
        for (int i = line; i < line + kBytesPerLine && i < size; ++i) {
            std::putchar(data[i] >= 0x20 && data[i] < 0x7F ? data[i] : '.');
        }
        std::putchar('\n');
    }
}

// The byte at `field` of each listed ID, in stored order: "1-16" for a
// rising run, runs and single values joined by commas otherwise.
void printRuns(int listed, int field)
{
    for (int i = 0; i < listed;) {
        int j = i;
        while (j + 1 < listed && idAt(j + 1)[field] == idAt(j)[field] + 1) {
            ++j;
        }
        std::printf("%s%d", i == 0 ? "" : ",", idAt(i)[field]);
        if (j > i) {
            std::printf("-%d", idAt(j)[field]);
        }
        i = j + 1;
    }
}

// N once when every sector has the same, otherwise each in stored order.
void printSizeCodes(int listed)
{
    bool same = true;
    for (int i = 1; i < listed; ++i) {
        same = same && idAt(i)[kSizeCodeOffset] == idAt(0)[kSizeCodeOffset];
    }
    for (int i = 0; i < (same ? 1 : listed); ++i) {
        std::printf("%s%d", i == 0 ? "" : ",", idAt(i)[kSizeCodeOffset]);
    }
}

void printBootSector()
{
    if (image.readTrackIds(0, ids, kSectorIdSize) == 0) {
        std::printf("  boot   none: track 0 is absent\n");
        return;
    }
    const std::uint8_t* id = idAt(0);
    const int got = image.readSector(0, id[kCylinderOffset], id[kHeadOffset], id[kRecordOffset],
                                     id[kSizeCodeOffset], sector, kBootBytes);
    if (got == 0) {
        std::printf("  boot   none: its first sector holds no data\n");
        return;
    }
    printHexLines("boot", sector, got);
}

// The start of a line about sector `index` (from 0, in stored order).
void printSectorPlace(int track, int index)
{
    const std::uint8_t* id = idAt(index);
    std::printf("  track %3d sector %2d (C %d H %d R %d N %d): ", track, index + 1,
                id[kCylinderOffset], id[kHeadOffset], id[kRecordOffset], id[kSizeCodeOffset]);
}

// The sectors of a track worth a look: an ID that repeats, data of another
// length than the size code says, a C or H off the track's place.
void printOddSectors(int track, int listed)
{
    for (int i = 0; i < listed && i < kMaxChecked; ++i) {
        const std::uint8_t* id = idAt(i);
        const int c = id[kCylinderOffset];
        const int h = id[kHeadOffset];
        const int n = id[kSizeCodeOffset];
        bool repeated = false;
        for (int j = 0; j < i && !repeated; ++j) {
            repeated = std::memcmp(idAt(j), id, kSectorIdSize) == 0;
        }
        if (repeated) {
            printSectorPlace(track, i);
            std::printf("repeated ID, only the first can be read\n");
            continue;
        }
        const long expected = 128L << (n < 16 ? n : 16);
        const int length =
            image.readSector(track, c, h, id[kRecordOffset], n, sector, sizeof sector);
        if (length != expected) {
            printSectorPlace(track, i);
            std::printf("%d bytes, %s than the %ld of N %d\n", length,
                        length < expected ? "shorter" : "longer", expected, n);
        }
        if (2 * c + h != track) {
            printSectorPlace(track, i);
            std::printf("C and H belong to track %d\n", 2 * c + h);
        }
    }
    if (listed > kMaxChecked) {
        std::printf("  track %3d: sectors past the %dth not checked\n", track, kMaxChecked);
    }
}

void printDisk(int index)
{
    if (!image.selectDisk(index)) {
        std::printf("disk %d: cannot be read\n", index);
        return;
    }
    std::printf("disk %d: name \"", index);
    printEscaped(image.diskName());
    std::printf("\", media 0x%02x (%s)\n", image.mediaType(), mediaName(image.mediaType()));
    printBootSector();

    int absent = 0;
    for (int track = 0; track < kTrackCount; ++track) {
        const int listed = image.readTrackIds(track, ids, sizeof ids) / kSectorIdSize;
        if (listed == 0) {
            ++absent;
            continue;
        }
        std::printf("  track %3d: C %d H %d, %d sectors%s, R ", track, idAt(0)[kCylinderOffset],
                    idAt(0)[kHeadOffset], listed, listed == kMaxListed ? " or more" : "");
        printRuns(listed, kRecordOffset);
        std::printf(", N ");
        printSizeCodes(listed);
        std::putchar('\n');
        printOddSectors(track, listed);
    }
    std::printf("  absent tracks: %d\n", absent);
}

}  // namespace

int d88infoMain(int argc, char* argv[])
{
    const char* kUsage = "usage: d88info IMAGE\n";
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("d88info %s\n", WEXELCUT_VERSION);
        return 0;
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const char* path = argv[1];
    if (!image.open(path)) {
        std::fprintf(stderr, "d88info: %s: %s\n", path, std::strerror(image.errorNumber()));
        return 1;
    }
    for (int disk = 0; disk < image.diskCount() && !image.failed(); ++disk) {
        if (disk > 0) {
            std::putchar('\n');
        }
        printDisk(disk);
    }
    // A listing of what a failed read left is not the image: the reason goes
    // after what was listed before it.
    int status = 0;
    if (image.failed()) {
        std::fflush(stdout);
        std::fprintf(stderr, "d88info: %s: %s\n", path, std::strerror(image.errorNumber()));
        status = 1;
    } else if (image.diskCount() == 0) {
        std::printf("no disk found\n");
    }
    image.open(nullptr);
    return status;
}
