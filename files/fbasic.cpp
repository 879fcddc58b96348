#include "files/fbasic.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "files/byte_fat.h"
#include "files/host_name.h"

namespace {

constexpr int kSizeCode = 1;
constexpr int kSectorSize = 256;
constexpr int kSectorsPerTrack = 16;
constexpr int kFirstRecord = 1;
constexpr int kHeads = 2;
constexpr int kCylinders = 40;
constexpr int kClusterSectors = 8;
constexpr int kClusterCount = 152;
constexpr int kDataCylinder = 2;

constexpr int kIdCylinder = 0;
constexpr int kIdRecord = 3;
constexpr std::uint8_t kIdMark = 'S';

constexpr int kSystemCylinder = 1;
constexpr int kFatRecord = 1;
constexpr int kFatEntries = 5;  // the first cluster's entry
constexpr std::uint8_t kFatHead = 0x00;
constexpr std::uint8_t kFatFill = 0xFF;
constexpr int kDirectoryFirst = 4;  // side 0's records from this one, then all of side 1's
constexpr int kDirectorySectors = kSectorsPerTrack - kDirectoryFirst + 1 + kSectorsPerTrack;

constexpr int kEntrySize = 32;
constexpr int kStoredName = 8;
constexpr int kTypeOffset = 11;
constexpr int kAsciiOffset = 12;
constexpr int kRandomOffset = 13;
constexpr int kStartOffset = 14;
constexpr std::uint8_t kDeleted = 0x00;
constexpr std::uint8_t kUnused = 0xFF;
constexpr std::uint8_t kLastType = 2;
constexpr std::uint8_t kYes = 0xFF;
constexpr std::uint8_t kNo = 0x00;

const char kTitle[] = "F-BASIC 2D";

FileGeometry geometry()
{
    return {kCylinders,      kHeads,        kSectorsPerTrack,
            kFirstRecord,    kSizeCode,     kSectorSize,
            kClusterSectors, kClusterCount, kDataCylinder * kHeads * kSectorsPerTrack};
}

bool readGood(DiskSectors& sectors, int c, int h, int r, std::uint8_t* dest)
{
    return sectors.read(c, h, r, kSizeCode, dest, kSectorSize).state == SectorState::kGood;
}

bool readFat(DiskSectors& sectors, ByteFat& fat, bool& headAsWritten)
{
    std::uint8_t sector[kSectorSize];
    if (!readGood(sectors, kSystemCylinder, 0, kFatRecord, sector)) {
        return false;
    }
    headAsWritten = sector[0] == kFatHead;
    for (int i = 1; i < kFatEntries; ++i) {
        headAsWritten = headAsWritten && sector[i] == kFatFill;
    }
    fat.clusterCount = kClusterCount;
    fat.clusterSectors = kClusterSectors;
    fat.lastBias = 1;
    std::fill(fat.entry, fat.entry + kByteFatMaxClusters, kByteFatFree);
    std::memcpy(fat.entry, sector + kFatEntries, kClusterCount);
    return true;
}

bool readDirectory(DiskSectors& sectors, std::uint8_t* dest)
{
    for (int i = 0; i < kDirectorySectors; ++i) {
        const int side = kDirectoryFirst + i > kSectorsPerTrack ? 1 : 0;
        const int record = side == 0 ? kDirectoryFirst + i : kDirectoryFirst + i - kSectorsPerTrack;
        if (!readGood(sectors, kSystemCylinder, side, record,
                      dest + static_cast<std::ptrdiff_t>(i) * kSectorSize)) {
            return false;
        }
    }
    return true;
}

bool flagByte(std::uint8_t value)
{
    return value == kYes || value == kNo;
}

bool directoryParses(const std::uint8_t* directory, const ByteFat& fat, int& used)
{
    used = 0;
    for (int at = 0; at + kEntrySize <= kDirectorySectors * kSectorSize; at += kEntrySize) {
        const std::uint8_t* entry = directory + at;
        if (entry[0] == kUnused || entry[0] == kDeleted) {
            continue;
        }
        const int start = entry[kStartOffset];
        if (entry[kTypeOffset] > kLastType || !flagByte(entry[kAsciiOffset]) ||
            !flagByte(entry[kRandomOffset]) || start >= fat.clusterCount) {
            return false;
        }
        const ByteFatKind kind = fat.kind(start);
        if (kind != ByteFatKind::kNext && kind != ByteFatKind::kLast) {
            return false;
        }
        ++used;
    }
    return true;
}

void typeOf(const std::uint8_t* stored, FileEntry& file)
{
    static const char* const kWords[] = {"BAS", "DAT", "BIN"};
    const char* word = stored[kTypeOffset] <= kLastType ? kWords[stored[kTypeOffset]] : "?";
    std::snprintf(file.type, kFileTypeSize, "%s%s%s", word,
                  stored[kAsciiOffset] == kYes ? " A" : "",
                  stored[kRandomOffset] == kYes ? " R" : "");
    file.attributes = stored[kTypeOffset];
}

}  // namespace

bool identifyFBasic(D88Image& image, FileSystem& out)
{
    DiskSectors sectors(image);
    std::uint8_t id[kSectorSize];
    ByteFat fat;
    bool head = false;
    if (!readGood(sectors, kIdCylinder, 0, kIdRecord, id) || id[0] != kIdMark ||
        !readFat(sectors, fat, head) || !head || !fat.allValid()) {
        return false;
    }
    std::uint8_t directory[kDirectorySectors * kSectorSize] = {};
    int used = 0;
    if (!readDirectory(sectors, directory) || !directoryParses(directory, fat, used)) {
        return false;
    }
    out.type = FileSystemType::kFBasic;
    out.title = kTitle;
    out.geometry = geometry();
    out.evidenceCount = 0;
    addEvidence(out, FindingCode::kFBasicIdSector);
    addEvidence(out, FindingCode::kFBasicFatHead);
    addEvidence(out, FindingCode::kFatEntriesValid, {fat.clusterCount});
    addEvidence(out, FindingCode::kDirectoryParses, {used});
    return true;
}

bool listFBasic(D88Image& image, FileSystem& fs)
{
    DiskSectors sectors(image);
    ByteFat fat;
    bool head = false;
    std::uint8_t directory[kDirectorySectors * kSectorSize] = {};
    if (fs.type != FileSystemType::kFBasic || !readFat(sectors, fat, head) ||
        !readDirectory(sectors, directory)) {
        return false;
    }
    fs.freeBytes = static_cast<std::int64_t>(fat.freeClusters()) * kClusterSectors * kSectorSize;
    std::int16_t owners[kByteFatMaxClusters];
    std::fill(owners, owners + kByteFatMaxClusters, static_cast<std::int16_t>(-1));
    for (int at = 0; at + kEntrySize <= kDirectorySectors * kSectorSize; at += kEntrySize) {
        const std::uint8_t* stored = directory + at;
        if (stored[0] == kUnused) {
            continue;
        }
        FileEntry file = blankFileEntry();
        std::memcpy(file.stored, stored, kStoredName);
        file.storedSize = kStoredName;
        typeOf(stored, file);
        file.first = stored[kStartOffset];
        file.deleted = stored[0] == kDeleted;
        if (listByteFatFile(sectors, fat, fs, file, stored, kStoredName, nullptr, 0, owners) < 0) {
            break;
        }
    }
    return true;
}

std::int64_t readFBasic(D88Image& image, FileSystem& fs, int entry, FileBytes bytes, void* context,
                        FileSectorVisit visit, void* visitContext)
{
    DiskSectors sectors(image);
    ByteFat fat;
    bool head = false;
    if (fs.type != FileSystemType::kFBasic || entry < 0 || entry >= fs.entryCount ||
        !readFat(sectors, fat, head)) {
        return 0;
    }
    return readByteFatFile(sectors, fs.geometry, fat, fs.entries[entry], bytes, context, visit,
                           visitContext);
}
