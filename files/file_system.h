// What a disk's own file system holds, as data: the system, the evidence
// for it, its geometry, its files and directories, and its findings. Each
// system is one module (files/hubasic.*, files/n88basic.*, files/fat12.*,
// files/fbasic.*) with an identify apart from its list and its read, and
// the table in files/file_systems.h names them all. The modules read the
// disk through D88Image by sector ID and nothing else; the faces
// (d88info's text and JSON, d88get, the page) print this model and work
// out nothing of a file system themselves.
#ifndef WEXELCUT_FILES_FILE_SYSTEM_H
#define WEXELCUT_FILES_FILE_SYSTEM_H

#include <cstdint>

#include "inspect/findings.h"

enum class FileSystemType : std::uint8_t { kNone, kHuBasic, kN88Basic, kFat12, kFBasic };

// Where a file's length comes from: the directory's size field, or the
// used sectors of its chain (the last cluster's count from the end mark).
enum class SizeFrom : std::uint8_t { kDirectory, kSectors };

// How the system lays its sectors on the disk. A logical sector s lies on
// cylinder s / (heads * sectorsPerTrack), head (s / sectorsPerTrack) %
// heads, record firstRecord + s % sectorsPerTrack, size code sizeCode;
// its D88 track is 2 * C + H (the track table's order for every medium).
struct FileGeometry {
    int cylinders;
    int heads;
    int sectorsPerTrack;
    int firstRecord;
    int sizeCode;
    int sectorSize;  // 128 << sizeCode
    int clusterSectors;
    int clusterCount;     // the clusters the FAT can name
    int firstDataSector;  // the logical sector of cluster 0 (or of the first cluster the FAT names)
};

// Attributes that several systems share, as flags beside each system's own
// byte as stored.
enum FileFlag : std::uint16_t {
    kFlagReadOnly = 1 << 0,
    kFlagHidden = 1 << 1,
    kFlagSystem = 1 << 2,
    kFlagArchive = 1 << 3,
    kFlagVolumeLabel = 1 << 4,
    kFlagProtected = 1 << 5,  // a password or a protection bit
};

// The stored name and extension, as bytes: Hu-BASIC 13 + 3, FAT 8 + 3,
// Human68k 8 + 10 + 3, N88-BASIC 6 + 3, F-BASIC 8.
constexpr int kStoredNameSize = 32;
// A system's own word for a file's type ("BIN", "BAS", "ASC", "DIR"...),
// ASCII, NUL-ended.
constexpr int kFileTypeSize = 8;

// Addresses and dates that a system does not keep are -1.
struct FileDate {
    std::int16_t year;  // -1: none
    std::int8_t month;
    std::int8_t day;
    std::int8_t hour;  // -1: the system keeps the day alone
    std::int8_t minute;
    std::int8_t second;
};

struct FileEntry {
    std::int32_t parent;  // the directory's entry, -1 for the root
    // Offsets into FileSystem::text of NUL-ended UTF-8: the stored name
    // decoded (a long name where the system keeps one), and the host path
    // (safe names, '/' between directories; see files/host_name.h).
    std::uint32_t name;
    std::uint32_t path;
    std::uint8_t stored[kStoredNameSize];
    std::uint8_t storedSize;
    char type[kFileTypeSize];
    std::uint8_t attributes;  // the system's own byte as stored
    std::uint16_t flags;      // FileFlag bits
    bool directory;
    bool deleted;
    // Every byte of its length was read from its chain, each sector there
    // and stored without an error; false with the findings that say why.
    bool complete;
    std::int64_t size;
    SizeFrom sizeFrom;
    std::int32_t loadAddress;  // -1: none
    std::int32_t execAddress;  // -1: none
    FileDate date;
    std::int32_t first;  // the first cluster (or sector) as stored
    // This entry's findings: FileSystem::findings[firstFinding] and on.
    std::int32_t firstFinding;
    std::int32_t findingCount;
};

// A finding of the file system (entry -1) or of one entry.
struct FileFinding {
    std::int32_t entry;
    Finding finding;
};

// Bounds that keep any disk's model in fixed storage: a 2HD disk of
// 1.2 MB has room for at most about 40,000 directory entries of 32 bytes;
// past these the listing says it is full.
constexpr int kMaxFileEntries = 16384;
constexpr int kMaxFileFindings = 16384;
constexpr int kMaxEvidence = 8;
constexpr int kFileTextSize = 1 << 20;
// The host names taken so far in each directory, an open-addressing hash
// table by the directory and the name with its case folded, for the ~N of
// names that collide (files/host_name.h); a slot is in use when its
// generation is the model's.
constexpr int kHostNameSlots = 2 * kMaxFileEntries;
struct HostNameSlot {
    std::int32_t entry;
    std::uint32_t next;  // the next ~N to try for a name that lands here
    std::uint32_t generation;
};

// The allocation table as the module read it (a FAT's entries), and the
// entry whose chain holds each cluster, -1 for none: a file's read walks
// its chain again as the listing did, with neither read again.
constexpr int kMaxAllocation = 4096;

struct FileSystem {
    FileSystemType type;
    const char* title;  // "Hu-BASIC 2D", "FAT12 2HD"... the module's own words; null for none
    Finding evidence[kMaxEvidence];
    int evidenceCount;
    FileGeometry geometry;
    std::int64_t freeBytes;  // -1: not known
    FileEntry entries[kMaxFileEntries];
    int entryCount;
    FileFinding findings[kMaxFileFindings];
    int findingCount;
    bool full;  // entries, findings or text ran out: the listing is cut there
    char text[kFileTextSize];
    std::uint32_t textUsed;
    std::uint16_t allocation[kMaxAllocation];
    std::int16_t owners[kMaxAllocation];
    int allocationCount;
    HostNameSlot hostNames[kHostNameSlots];
    std::uint32_t generation;
};

// Called with each piece of a file's bytes in order; false stops the read.
using FileBytes = bool (*)(void* context, const std::uint8_t* bytes, int size);

// A sector of a file's chain, in order: its place in the file, the D88
// track and the ID read, for the page's outline of a file on the map.
struct FileSector {
    std::int64_t offset;  // the first byte of the file it holds
    int track;
    int c;
    int h;
    int r;
    int n;
};
using FileSectorVisit = bool (*)(void* context, const FileSector& sector);

#endif
