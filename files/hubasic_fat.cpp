/*
 * Turns the three Hu-BASIC disk layouts into geometry and disk positions, and decodes the
 * allocation table that links a file's clusters. A caller picks a Layout, has readFat fill a Fat
 * from it, then hands that Fat to walkChain, which follows the links and calls back for the
 * clusters it accepts. The Fat keeps a pointer to its Layout, so the Layout has to outlive it; the
 * ones from layouts() are static.
 */
#include "files/hubasic_fat.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace hubasic {

namespace {

// One row to a layout.
// clang-format off
const Layout kLayouts[] = {
    {"Hu-BASIC 2D",  "2D",  40, 16, 80,  14, 1, 16, 2},
    {"Hu-BASIC 2DD", "2DD", 80, 16, 160, 14, 2, 16, 2},
    {"Hu-BASIC 2HD", "2HD", 77, 26, 250, 28, 2, 32, 3},
};
// clang-format on
constexpr int kHeads = 2;

}  // namespace

const Layout* layouts()
{
    return kLayouts;
}
int layoutCount()
{
    return static_cast<int>(sizeof kLayouts / sizeof kLayouts[0]);
}

FileGeometry geometryOf(const Layout& layout)
{
    FileGeometry out{};
    out.cylinders = layout.cylinders;
    out.heads = kHeads;
    out.sectorsPerTrack = layout.sectorsPerTrack;
    out.firstRecord = 1;
    out.sizeCode = kSizeCode;
    out.sectorSize = kSectorSize;
    out.clusterSectors = kClusterSectors;
    out.clusterCount = layout.clusters;
    out.firstDataSector = 0;
    return out;
}

// Cluster count and sectors per track are enough to tell the rows apart: 80/16, 160/16 and 250/26.
// A new row that shared both numbers with an older one would never be found here.
const Layout* layoutOf(const FileGeometry& geometry)
{
    const Layout* found =
        std::find_if(std::begin(kLayouts), std::end(kLayouts), [&](const Layout& layout) {
            return layout.clusters == geometry.clusterCount &&
                   layout.sectorsPerTrack == geometry.sectorsPerTrack;
        });
    return found != std::end(kLayouts) ? found : nullptr;
}

Place placeOf(const Layout& layout, int sector)
{
    // On a 2HD disk, logical sector 28 gives track 28 / 26 = 1, so cylinder 0, head 1, and record
    // 28 % 26 + 1 = 3.
    const int track = sector / layout.sectorsPerTrack;
    return Place{track / kHeads, track % kHeads, sector % layout.sectorsPerTrack + 1};
}

EntryKind Fat::kind(int cluster) const
{
    const std::uint8_t entry = low[cluster];
    if (entry == 0) {
        return EntryKind::kFree;
    }
    if ((entry & kEndMark) == 0) {
        return EntryKind::kNext;
    }
    // With the top bit set, only 0x80 to 0x8F end a chain: 0x83 masks to 0x80 and is an end, 0x90
    // stays 0x90 and is bad.
    return (entry & kEndMask) == kEndMark ? EntryKind::kEnd : EntryKind::kBad;
}

int Fat::next(int cluster) const
{
    // Low 0x05 with high 0x01 gives 5 + 128 = 133. The result is not checked against the disk, so
    // walkChain tests it before using it as an index.
    return (low[cluster] & kLowBits) | (high[cluster] << kHighShift);
}

int Fat::usedSectors(int cluster) const
{
    return (low[cluster] & kLastSectorMask) + 1;
}

bool readFat(DiskSectors& sectors, const Layout& layout, Fat& fat)
{
    fat.layout = &layout;
    std::memset(fat.low, 0, sizeof fat.low);
    std::memset(fat.high, 0, sizeof fat.high);
    std::uint8_t bytes[kSectorSize];
    for (int i = 0; i < layout.fatSectors; ++i) {
        const Place at = placeOf(layout, layout.fatSector + i);
        const SectorRead read = sectors.read(at.c, at.h, at.r, kSizeCode, bytes, kSectorSize);
        if (read.state != SectorState::kGood) {
            return false;
        }
        // The second bound matters on 2HD, where the second FAT sector supplies only 250 - 128 =
        // 122 entries.
        for (int j = 0; j < kFatSpan && i * kFatSpan + j < layout.clusters; ++j) {
            fat.low[i * kFatSpan + j] = bytes[j];
            // A disk of 128 clusters or fewer keeps nothing of its own
            // past them: the high bytes are not its entries' at all.
            fat.high[i * kFatSpan + j] = layout.clusters > kFatSpan ? bytes[kFatSpan + j] : 0;
        }
    }
    return true;
}

ChainWalk walkChain(const Fat& fat, int first, ClusterStep step, void* context)
{
    const Layout& layout = *fat.layout;
    std::uint8_t seen[kMaxClusters] = {};
    ChainWalk out{ChainEnd::kEndMark, first, 0};
    int cluster = first;
    for (;;) {
        out.at = cluster;
        // The range test has to come first, since the later tests index the seen, low and high
        // arrays by this number.
        if (cluster < 0 || cluster >= layout.clusters) {
            out.end = ChainEnd::kLeavesDisk;
            return out;
        }
        if (cluster < layout.reserved) {
            out.end = ChainEnd::kReserved;
            return out;
        }
        if (seen[cluster] != 0) {
            out.end = ChainEnd::kLoop;
            return out;
        }
        const EntryKind kind = fat.kind(cluster);
        if (kind == EntryKind::kFree) {
            out.end = ChainEnd::kFree;
            return out;
        }
        if (kind == EntryKind::kBad) {
            out.end = ChainEnd::kLeavesDisk;
            return out;
        }
        seen[cluster] = 1;
        const int used = kind == EntryKind::kEnd ? fat.usedSectors(cluster) : kClusterSectors;
        // The cluster is marked as seen before the callback, but its sectors are added only once
        // the callback accepts it. Two full clusters and an end entry of 0x83 total 16 + 16 + 4 =
        // 36.
        if (!step(context, cluster, used)) {
            out.end = ChainEnd::kStopped;
            return out;
        }
        out.sectors += used;
        if (kind == EntryKind::kEnd) {
            out.end = ChainEnd::kEndMark;
            return out;
        }
        cluster = fat.next(cluster);
    }
}

}  // namespace hubasic
