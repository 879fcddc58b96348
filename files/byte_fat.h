// The one-byte FAT of the Microsoft disk BASICs that N88-BASIC and F-BASIC
// keep: a byte for each cluster, which names the next cluster of its file
// (below the cluster count), marks the file's last cluster (0xC0 and on,
// with the sectors of it the file uses), a free cluster (0xFF) or one the
// system keeps for itself (0xFE, and 0xFD for a bad one). The systems
// differ in where the FAT and the clusters lie and in how a last mark
// counts its sectors; the chain's walk, a file's length from its used
// sectors and its bytes are the same for both, and kept here.
#ifndef WEXELCUT_FILES_BYTE_FAT_H
#define WEXELCUT_FILES_BYTE_FAT_H

#include <cstdint>

#include "files/disk_sectors.h"
#include "files/file_system.h"

constexpr int kByteFatMaxClusters = 256;  // what one byte can name
constexpr std::uint8_t kByteFatFree = 0xFF;
constexpr std::uint8_t kByteFatReserved = 0xFE;
constexpr std::uint8_t kByteFatBad = 0xFD;
constexpr std::uint8_t kByteFatLast = 0xC0;

enum class ByteFatKind : std::uint8_t { kNext, kLast, kFree, kReserved, kInvalid };

struct ByteFat {
    std::uint8_t entry[kByteFatMaxClusters];
    int clusterCount;
    int clusterSectors;
    // A last cluster's used sectors are its mark - 0xC0 + lastBias: N88-BASIC
    // counts them from 0xC1, F-BASIC from 0xC0.
    int lastBias;

    ByteFatKind kind(int cluster) const;
    // The sectors of a last cluster the file uses.
    int usedSectors(int cluster) const { return entry[cluster] - kByteFatLast + lastBias; }
    int freeClusters() const;
    // True when every cluster's entry is one the system writes, each next
    // cluster on the disk.
    bool allValid() const;
};

// Why a chain's walk ended: at its last cluster, or on damage.
enum class ChainEnd : std::uint8_t {
    kLast,
    kLoop,         // a cluster met before
    kLeavesDisk,   // a cluster number past the disk's
    kFree,         // a free cluster
    kReserved,     // a cluster the system keeps
    kInvalid,      // an entry that is none of the above (a last mark past the cluster)
    kCrossLinked,  // a cluster an earlier file's chain holds
};

// Lists a file over a byte FAT: `entry` as the directory gives it, its
// stored name and extension (JIS X 0201, spaces at their ends dropped)
// made its name. Unless deleted, its chain is walked once with the
// sectors' states probed, no data read, for its length, completeness and
// findings; `owners` (kByteFatMaxClusters entries, -1 for none) says which
// entry's chain holds each cluster, and takes this one's. Returns the
// entry's index, -1 when the listing is full.
int listByteFatFile(DiskSectors& sectors, const ByteFat& fat, FileSystem& fs, FileEntry entry,
                    const std::uint8_t* name, int nameSize, const std::uint8_t* extension,
                    int extensionSize, std::int16_t* owners);

// A listed file's bytes: the same chain, up to its listed size, each
// sector read once, handed to `bytes`; a sector the image lacks is handed
// as zeros, one stored short with what it holds and zeros after. Returns
// the bytes handed.
std::int64_t readByteFatFile(DiskSectors& sectors, const FileGeometry& geometry, const ByteFat& fat,
                             const FileEntry& file, FileBytes bytes, void* context,
                             FileSectorVisit visit, void* visitContext);

#endif
