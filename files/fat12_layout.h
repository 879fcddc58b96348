// What FAT12's identify and its listing share: the boot sector's fields,
// a directory entry's, and the way from a logical sector to a sector ID.
#ifndef WEXELCUT_FILES_FAT12_LAYOUT_H
#define WEXELCUT_FILES_FAT12_LAYOUT_H

#include <cstdint>

#include "files/disk_sectors.h"
#include "files/file_system.h"

namespace fat12 {

// The BIOS parameter block in the boot sector.
constexpr int kBytesPerSector = 0x0B;
constexpr int kSectorsPerCluster = 0x0D;
constexpr int kReservedSectors = 0x0E;
constexpr int kFatCount = 0x10;
constexpr int kRootEntries = 0x11;
constexpr int kTotalSectors = 0x13;
constexpr int kMedia = 0x15;
constexpr int kSectorsPerFat = 0x16;
constexpr int kSectorsPerTrack = 0x18;
constexpr int kHeads = 0x1A;
constexpr int kTotalSectors32 = 0x20;
// Human68k's boot sector begins with a 68000 branch.
constexpr std::uint8_t kHuman68kBranch = 0x60;

// A directory entry.
constexpr int kEntrySize = 32;
constexpr int kNameSize = 8;
constexpr int kExtensionSize = 3;
constexpr int kExtension = 0x08;
constexpr int kAttributes = 0x0B;
constexpr int kHumanName = 0x0C;  // Human68k: 10 more bytes of the name
constexpr int kHumanNameSize = 10;
constexpr int kCaseFlags = 0x0C;  // elsewhere: the name or extension in lower case
constexpr std::uint8_t kLowerBase = 0x08;
constexpr std::uint8_t kLowerExtension = 0x10;
constexpr int kTime = 0x16;
constexpr int kDate = 0x18;
constexpr int kStartCluster = 0x1A;
constexpr int kFileSize = 0x1C;
constexpr std::uint8_t kEndOfDirectory = 0x00;
constexpr std::uint8_t kDeletedEntry = 0xE5;
constexpr std::uint8_t kKanjiE5 = 0x05;  // a first byte 0xE5 as stored

constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kHidden = 0x02;
constexpr std::uint8_t kSystem = 0x04;
constexpr std::uint8_t kVolumeLabel = 0x08;
constexpr std::uint8_t kDirectory = 0x10;
constexpr std::uint8_t kArchive = 0x20;
constexpr std::uint8_t kLongName = 0x0F;
constexpr std::uint8_t kUnknownBits = 0xC0;

// A long name's entry: its order byte, its 13 UTF-16 units in three runs,
// its short name's checksum.
constexpr std::uint8_t kLastLongEntry = 0x40;
constexpr int kLongOrderMask = 0x3F;
constexpr int kLongChecksum = 0x0D;
constexpr int kLongUnits = 13;
constexpr int kMaxLongEntries = 20;

// FAT12 entries: free, the reserved values, bad, and the end marks.
constexpr int kFree = 0x000;
constexpr int kFirstCluster = 2;
constexpr int kReservedFirst = 0xFF0;
constexpr int kBad = 0xFF7;
constexpr int kEndFirst = 0xFF8;
constexpr int kMaxClusters = 4084;
constexpr int kMaxSectorSize = 1024;
// A FAT's bytes at most: 4,086 entries of 12 bits, in whole sectors.
constexpr int kMaxFatBytes = 8192;

struct Layout {
    int sizeCode;
    int sectorSize;
    int sectorsPerTrack;
    int heads;
    int reserved;
    int fats;
    int sectorsPerFat;
    int rootEntries;
    int clusterSectors;
    int totalSectors;
    int media;
    bool human68k;
};

inline int rootSector(const Layout& l)
{
    return l.reserved + l.fats * l.sectorsPerFat;
}
inline int rootSectors(const Layout& l)
{
    return (l.rootEntries * kEntrySize + l.sectorSize - 1) / l.sectorSize;
}
inline int dataSector(const Layout& l)
{
    return rootSector(l) + rootSectors(l);
}
inline int clusterCount(const Layout& l)
{
    return (l.totalSectors - dataSector(l)) / l.clusterSectors;
}

// The ID of logical sector s.
struct SectorId {
    int c;
    int h;
    int r;
};
inline SectorId sectorId(const FileGeometry& g, int s)
{
    const int perCylinder = g.heads * g.sectorsPerTrack;
    return SectorId{s / perCylinder, s / g.sectorsPerTrack % g.heads,
                    g.firstRecord + s % g.sectorsPerTrack};
}

inline int le16(const std::uint8_t* p)
{
    return p[0] | p[1] << 8;
}
inline std::uint32_t le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Entry `index` of a FAT12 table of bytes.
inline int fatEntry(const std::uint8_t* fat, int index)
{
    const int at = index * 3 / 2;
    const int pair = fat[at] | fat[at + 1] << 8;
    return (index & 1) != 0 ? pair >> 4 : pair & 0xFFF;
}

// Whether a directory entry in use parses: a name of printable bytes, no
// unknown attribute bits, a start cluster the FAT can name, a size the
// disk can hold.
bool entryParses(const std::uint8_t* entry, const Layout& layout);

// The logical sectors [first, first + count) read into dest, good or not:
// false only when the image's read failed.
bool readLogical(DiskSectors& sectors, const FileGeometry& g, int first, int count,
                 std::uint8_t* dest);

// The layout of the disk and its geometry: from the boot sector's
// parameters (fromBoot) or from the media byte; false for neither.
bool readLayout(DiskSectors& sectors, Layout& layout, FileGeometry& g, bool& fromBoot);

// FAT copy `copy` (from 0), its sectorsPerFat sectors.
bool readFat(DiskSectors& sectors, const Layout& layout, const FileGeometry& g, int copy,
             std::uint8_t* fat);

// A FAT entry's value that is free, bad, an end mark or a cluster of the disk.
bool validEntry(int value, int clusters);

}  // namespace fat12

#endif
