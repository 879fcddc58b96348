// Hu-BASIC's layouts and its FAT, and the one walk of a chain of clusters.
//
// A cluster is 16 sectors of 256 bytes, numbered from the disk's first
// logical sector: sector s of the disk lies on track s / sectorsPerTrack
// (side 0 then side 1 of each cylinder), record s % sectorsPerTrack + 1.
//
//   layout  cylinders  sectors  clusters  FAT sectors  directory  reserved
//   2D      40         16       80        14           16         0, 1
//   2DD     80         16       160       14, 15       16         0, 1
//   2HD     77         26       250       28, 29       32         0, 1, 2
//
// The first clusters hold the boot sector, the FAT and the root directory;
// the FAT marks them as Hu-BASIC writes them: 0x01 for the first, 0x8F for
// the others. Each FAT sector covers 128 clusters: the byte at 0x00 + i is
// cluster i's entry, or its low 7 bits, and where a disk has more than
// 128 clusters the byte at 0x80 + i holds the bits above them. An entry is
//   0x00          a free cluster
//   0x80 - 0x8F   the last of a chain, its low 4 bits the last sector used
//                 in it (0x8F: all 16)
//   other         the next cluster of the chain
#ifndef WEXELCUT_FILES_HUBASIC_FAT_H
#define WEXELCUT_FILES_HUBASIC_FAT_H

#include <cstdint>

#include "files/disk_sectors.h"
#include "files/file_system.h"

namespace hubasic {

constexpr int kSectorSize = 256;
constexpr int kSizeCode = 1;
constexpr int kClusterSectors = 16;
constexpr int kClusterBytes = kClusterSectors * kSectorSize;
constexpr int kFatSpan = 128;  // the clusters one FAT sector covers
constexpr int kMaxClusters = 256;
constexpr int kMaxFatSectors = 2;
constexpr std::uint8_t kFirstReserved = 0x01;
constexpr std::uint8_t kFullEnd = 0x8F;
constexpr std::uint8_t kEndMark = 0x80;
constexpr std::uint8_t kEndMask = 0xF0;
constexpr std::uint8_t kLastSectorMask = 0x0F;
constexpr std::uint8_t kLowBits = 0x7F;
constexpr int kHighShift = 7;

struct Layout {
    const char* title;
    const char* medium;
    int cylinders;
    int sectorsPerTrack;
    int clusters;
    int fatSector;  // the first FAT sector, a logical sector
    int fatSectors;
    int directorySector;  // the root directory's first sector: a whole cluster
    int reserved;         // clusters 0 to reserved - 1
};

const Layout* layouts();
int layoutCount();
// The layout a FileSystem's geometry was made from, or null.
const Layout* layoutOf(const FileGeometry& geometry);
FileGeometry geometryOf(const Layout& layout);

// Where a logical sector lies.
struct Place {
    int c;
    int h;
    int r;
};
Place placeOf(const Layout& layout, int sector);

enum class EntryKind : std::uint8_t { kFree, kNext, kEnd, kBad };

struct Fat {
    const Layout* layout;
    std::uint8_t low[kMaxClusters];
    std::uint8_t high[kMaxClusters];

    EntryKind kind(int cluster) const;
    int next(int cluster) const;         // for kNext
    int usedSectors(int cluster) const;  // for kEnd: 1 to 16
};

// Reads the FAT's sectors; false where one is not there whole and good.
bool readFat(DiskSectors& sectors, const Layout& layout, Fat& fat);

// Why a walk of a chain ended.
enum class ChainEnd : std::uint8_t {
    kEndMark,     // at the end mark: the chain is whole
    kLoop,        // to a cluster it had already passed
    kLeavesDisk,  // to a cluster past the disk's last, or an entry no cluster has
    kFree,        // to a free cluster
    kReserved,    // to one of the system's clusters
    kStopped,     // the caller's step said so
};

// Called with each cluster of a chain in order and the sectors used of it;
// false stops the walk there (kStopped).
using ClusterStep = bool (*)(void* context, int cluster, int usedSectors);

struct ChainWalk {
    ChainEnd end;
    int at;                // the cluster it ended at: the one refused, or the last read
    std::int64_t sectors;  // the used sectors of the clusters stepped
};

// The walk of a chain from `first`: each cluster at most once, so that it
// ends within the disk's clusters for any FAT.
ChainWalk walkChain(const Fat& fat, int first, ClusterStep step, void* context);

}  // namespace hubasic

#endif
