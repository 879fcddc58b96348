// FAT12's identify: the layout from the boot sector's parameters when they
// are in range and agree with the disk, else the layout known for the
// media byte in the FAT's first entry; then the FAT's reserved entries, its
// other entries and the root directory as evidence.
#include "files/fat12.h"

#include "files/fat12_layout.h"
#include "files/host_name.h"

namespace fat12 {

namespace {

// The layouts a media byte stands for where the boot sector has no valid
// parameters, told apart by the sector size and the sectors of a track.
struct KnownLayout {
    int media;
    int sizeCode;
    int sectorsPerTrack;
    int heads;
    int cylinders;
    int sectorsPerFat;
    int rootEntries;
    int clusterSectors;
};
// clang-format off
const KnownLayout kKnown[] = {
    {0xFE, 3, 8, 2, 77, 2, 192, 1},   // PC-98 and Human68k 2HD, 1,232 KiB
    {0xF0, 2, 18, 2, 80, 9, 224, 1},  // 2HD, 1.44 MB
    {0xF9, 2, 15, 2, 80, 7, 224, 1},  // 2HD, 1.2 MB of 512-byte sectors
    {0xF9, 2, 9, 2, 80, 3, 112, 2},   // 2DD, 720 KiB (MSX-DOS too)
    {0xFB, 2, 8, 2, 80, 2, 112, 2},   // 2DD, 640 KiB
    {0xFD, 2, 9, 2, 40, 2, 112, 2},   // 2D, 360 KiB
    {0xFF, 2, 8, 2, 40, 1, 112, 2},   // 2D, 320 KiB
    {0xF8, 2, 9, 1, 80, 2, 112, 2},   // MSX-DOS 1DD, 360 KiB
    {0xFC, 2, 9, 1, 40, 2, 64, 1},    // 1D, 180 KiB
    {0xFE, 2, 8, 1, 40, 1, 64, 1},    // 1D, 160 KiB
};
// clang-format on

bool powerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

bool present(const SectorRead& read, int size)
{
    return read.bytes == size && read.state != SectorState::kMissing &&
           read.state != SectorState::kReadError;
}

// Whether track 0 holds R 1 to `count` of size code n and not R count + 1,
// and side 1 its R 1 when the layout has two sides.
bool tracksAgree(DiskSectors& sectors, int n, int count, int heads)
{
    const int size = 128 << n;
    if (!present(sectors.probe(0, 0, count, n, size), size) ||
        present(sectors.probe(0, 0, count + 1, n, size), size)) {
        return false;
    }
    // A disk of two sides is no single-sided layout.
    return present(sectors.probe(0, 1, 1, n, size), size) == (heads == 2);
}

bool mediaByte(int media)
{
    return media == 0xF0 || media >= 0xF8;
}

// The boot sector's parameters, when each is in range and the disk agrees.
bool fromParameters(DiskSectors& sectors, const std::uint8_t* boot, int n, Layout& l)
{
    l.sizeCode = n;
    l.sectorSize = le16(boot + kBytesPerSector);
    l.clusterSectors = boot[kSectorsPerCluster];
    l.reserved = le16(boot + kReservedSectors);
    l.fats = boot[kFatCount];
    l.rootEntries = le16(boot + kRootEntries);
    l.totalSectors = le16(boot + kTotalSectors);
    if (l.totalSectors == 0) {
        const std::uint32_t large = le32(boot + kTotalSectors32);
        l.totalSectors = large > 0xFFFF ? 0 : static_cast<int>(large);
    }
    l.media = boot[kMedia];
    l.sectorsPerFat = le16(boot + kSectorsPerFat);
    l.sectorsPerTrack = le16(boot + kSectorsPerTrack);
    l.heads = le16(boot + kHeads);
    if (l.sectorSize != 128 << n || !powerOfTwo(l.clusterSectors) ||
        l.clusterSectors * l.sectorSize > 0x8000 || l.reserved < 1 || l.reserved > 64 ||
        l.fats < 1 || l.fats > 2 || l.rootEntries < 1 || l.rootEntries > 1024 ||
        !mediaByte(l.media) || l.sectorsPerFat < 1 || l.sectorsPerTrack < 1 ||
        l.sectorsPerTrack > 63 || l.heads < 1 || l.heads > 2) {
        return false;
    }
    // The sectors a cylinder holds, over the cylinders a D88 image has.
    const int cylinders = kTrackCount / 2;
    if (l.totalSectors <= dataSector(l) ||
        l.totalSectors > cylinders * l.heads * l.sectorsPerTrack) {
        return false;
    }
    const int clusters = clusterCount(l);
    if (clusters < 1 || clusters > kMaxClusters ||
        l.sectorsPerFat * l.sectorSize * 2 < (clusters + kFirstCluster) * 3 ||
        l.sectorsPerFat * l.sectorSize > kMaxFatBytes) {
        return false;
    }
    return tracksAgree(sectors, n, l.sectorsPerTrack, l.heads);
}

// The known layout of the FAT's media byte that the disk's tracks have.
bool fromMedia(DiskSectors& sectors, int n, int media, Layout& l)
{
    for (const KnownLayout& k : kKnown) {
        if (k.media != media || k.sizeCode != n ||
            !tracksAgree(sectors, n, k.sectorsPerTrack, k.heads)) {
            continue;
        }
        l = Layout{n,
                   128 << n,
                   k.sectorsPerTrack,
                   k.heads,
                   1,
                   2,
                   k.sectorsPerFat,
                   k.rootEntries,
                   k.clusterSectors,
                   k.cylinders * k.heads * k.sectorsPerTrack,
                   media,
                   false};
        return true;
    }
    return false;
}

const char* titleOf(const Layout& l)
{
    const long bytes = static_cast<long>(l.totalSectors) * l.sectorSize;
    if (l.human68k) {
        return "Human68k FAT12 2HD";
    }
    if (bytes > 1000000) {
        return "FAT12 2HD";
    }
    if (bytes > 500000) {
        return l.heads == 1 ? "FAT12 1DD" : "FAT12 2DD";
    }
    return l.heads == 1 ? "FAT12 1D" : "FAT12 2D";
}

}  // namespace

bool entryParses(const std::uint8_t* entry, const Layout& layout)
{
    const std::uint8_t attributes = entry[kAttributes];
    if ((attributes & kLongName) == kLongName) {
        // A long name's piece: its order and its first cluster of 0.
        const int order = entry[0] & kLongOrderMask;
        return attributes == kLongName && order >= 1 && order <= kMaxLongEntries &&
               le16(entry + kStartCluster) == 0;
    }
    if ((attributes & kUnknownBits) != 0) {
        return false;
    }
    for (int i = 0; i < kNameSize + kExtensionSize; ++i) {
        if (entry[i] < 0x20 && !(i == 0 && entry[i] == kKanjiE5)) {
            return false;
        }
    }
    const int start = le16(entry + kStartCluster);
    const std::uint32_t size = le32(entry + kFileSize);
    const int clusters = clusterCount(layout);
    return (start == 0 || (start >= kFirstCluster && start < clusters + kFirstCluster)) &&
           size <= static_cast<std::uint32_t>(layout.totalSectors) * layout.sectorSize;
}

bool readLogical(DiskSectors& sectors, const FileGeometry& g, int first, int count,
                 std::uint8_t* dest)
{
    for (int s = first; s < first + count; ++s) {
        const SectorId id = sectorId(g, s);
        std::uint8_t* at = dest + static_cast<std::ptrdiff_t>(s - first) * g.sectorSize;
        const SectorRead read = sectors.read(id.c, id.h, id.r, g.sizeCode, at, g.sectorSize);
        if (read.state == SectorState::kReadError) {
            return false;
        }
        for (int i = read.bytes; i < g.sectorSize; ++i) {
            at[i] = 0;
        }
    }
    return true;
}

bool readLayout(DiskSectors& sectors, Layout& layout, FileGeometry& g, bool& fromBoot)
{
    // The boot sector: the first sector of track 0, of whichever size.
    int n = -1;
    std::uint8_t boot[kMaxSectorSize] = {};
    for (int code = 0; code <= 3 && n < 0; ++code) {
        const SectorRead read = sectors.read(0, 0, 1, code, boot, 128 << code);
        if (read.state == SectorState::kReadError) {
            return false;
        }
        if (present(read, 128 << code)) {
            n = code;
        }
    }
    if (n < 0) {
        return false;
    }
    const int size = 128 << n;
    std::uint8_t fat[kMaxSectorSize] = {};
    fromBoot = fromParameters(sectors, boot, n, layout);
    if (!fromBoot) {
        // The FAT's first sector, right after the boot sector.
        if (!present(sectors.read(0, 0, 2, n, fat, size), size) ||
            !fromMedia(sectors, n, fat[0], layout)) {
            return false;
        }
    }
    layout.human68k = layout.media == 0xFE && n == 3 && boot[0] == kHuman68kBranch;
    g.heads = layout.heads;
    g.sectorsPerTrack = layout.sectorsPerTrack;
    g.cylinders = (layout.totalSectors + layout.heads * layout.sectorsPerTrack - 1) /
                  (layout.heads * layout.sectorsPerTrack);
    g.firstRecord = 1;
    g.sizeCode = n;
    g.sectorSize = size;
    g.clusterSectors = layout.clusterSectors;
    g.clusterCount = clusterCount(layout);
    g.firstDataSector = dataSector(layout);
    return true;
}

bool readFat(DiskSectors& sectors, const Layout& layout, const FileGeometry& g, int copy,
             std::uint8_t* fat)
{
    return readLogical(sectors, g, layout.reserved + copy * layout.sectorsPerFat,
                       layout.sectorsPerFat, fat);
}

bool validEntry(int value, int clusters)
{
    return value == kFree || value == kBad || value >= kEndFirst ||
           (value >= kFirstCluster && value < clusters + kFirstCluster);
}

}  // namespace fat12

using namespace fat12;

bool identifyFat12(D88Image& image, FileSystem& out)
{
    DiskSectors sectors(image);
    Layout layout{};
    FileGeometry g{};
    bool fromBoot = false;
    if (!readLayout(sectors, layout, g, fromBoot)) {
        return false;
    }
    std::uint8_t fat[kMaxFatBytes] = {};
    if (!readFat(sectors, layout, g, 0, fat)) {
        return false;
    }
    // The reserved entries: the media byte, and an end mark.
    const int clusters = g.clusterCount;
    if (fatEntry(fat, 0) != (0xF00 | layout.media) || fatEntry(fat, 1) < kEndFirst) {
        return false;
    }
    int invalid = 0;
    for (int c = kFirstCluster; c < clusters + kFirstCluster; ++c) {
        invalid += validEntry(fatEntry(fat, c), clusters) ? 0 : 1;
    }
    // A layout from the media byte alone needs a FAT that is whole.
    if (!fromBoot && invalid > 0) {
        return false;
    }
    // The root directory: each entry in use up to its end parses.
    int used = 0;
    bool ended = false;
    std::uint8_t sector[kMaxSectorSize] = {};
    for (int s = 0; s < rootSectors(layout) && !ended; ++s) {
        if (!readLogical(sectors, g, rootSector(layout) + s, 1, sector)) {
            return false;
        }
        for (int e = 0; e < g.sectorSize / kEntrySize; ++e) {
            const std::uint8_t* entry = sector + static_cast<std::ptrdiff_t>(e) * kEntrySize;
            if (s * g.sectorSize / kEntrySize + e >= layout.rootEntries ||
                entry[0] == kEndOfDirectory) {
                ended = true;
                break;
            }
            if (entry[0] == kDeletedEntry) {
                continue;
            }
            if (!entryParses(entry, layout)) {
                return false;
            }
            ++used;
        }
    }
    out.title = titleOf(layout);
    out.geometry = g;
    addEvidence(out, fromBoot ? FindingCode::kBootParameters : FindingCode::kMediaLayout,
                {layout.media});
    addEvidence(out, FindingCode::kFatReserved, {layout.media});
    if (invalid == 0) {
        addEvidence(out, FindingCode::kFatEntriesValid, {clusters});
    }
    addEvidence(out, FindingCode::kDirectoryParses, {used});
    return true;
}
