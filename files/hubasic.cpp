// Hu-BASIC's directory: 32-byte entries, 8 to a sector, the root's in the
// reserved clusters (see files/hubasic_fat.h), a subdirectory's in the
// chain of its own entry.
//   0x00  mode: 0x00 deleted, 0xFF the directory's end; else the bits
//         0x01 binary, 0x02 BASIC, 0x04 and 0x08 ASCII, 0x10 hidden,
//         0x20 verify, 0x40 read-only, 0x80 a directory
//   0x01  name, 13 bytes, and 0x0E extension, 3 bytes, padded with spaces,
//         in JIS X 0201 (its half-width katakana)
//   0x11  password, 0x20 for none
//   0x12  size, u16 (an ASCII file may keep 0: its chain's sectors say it)
//   0x14  load address, u16; 0x16 execution address, u16
//   0x18  date: year, month (high 4 bits; the low 4 the weekday), day,
//         hour, minute, each in BCD
//   0x1E  start cluster, its low 7 bits; 0x1F the bits above them
#include "files/hubasic.h"

#include "files/host_name.h"
#include "files/hubasic_fat.h"
#include "files/hubasic_listing.h"

using namespace hubasic;

namespace {

// Layouts are told apart by their tracks: 26 records a track is 2HD, and
// a 16-record disk with cylinders past 2D's is 2DD.
constexpr int kLongTrackRecord = 17;
constexpr int kPast2DCylinder = 40;

const Layout* layoutOfDisk(DiskSectors& sectors)
{
    if (sectors.probe(0, 0, 1, kSizeCode, kSectorSize).state == SectorState::kMissing) {
        return nullptr;
    }
    const bool longTrack = sectors.probe(0, 0, kLongTrackRecord, kSizeCode, kSectorSize).state !=
                           SectorState::kMissing;
    const bool past2D =
        sectors.probe(kPast2DCylinder, 0, 1, kSizeCode, kSectorSize).state != SectorState::kMissing;
    const Layout* rows = layouts();
    const Layout& wanted = longTrack ? rows[2] : past2D ? rows[1] : rows[0];
    // Every sector of track 0 there, of 256 bytes.
    for (int r = 1; r <= wanted.sectorsPerTrack; ++r) {
        if (sectors.probe(0, 0, r, kSizeCode, kSectorSize).state == SectorState::kMissing) {
            return nullptr;
        }
    }
    return &wanted;
}

// The FAT's reserved entries as Hu-BASIC writes them, and every other entry
// free, an end mark, or a cluster of the disk.
bool reservedAsWritten(const Fat& fat)
{
    if (fat.low[0] != kFirstReserved) {
        return false;
    }
    for (int i = 1; i < fat.layout->reserved; ++i) {
        if (fat.low[i] != kFullEnd) {
            return false;
        }
    }
    return true;
}

bool entriesValid(const Fat& fat)
{
    for (int i = fat.layout->reserved; i < fat.layout->clusters; ++i) {
        const EntryKind kind = fat.kind(i);
        if (kind == EntryKind::kBad ||
            (kind == EntryKind::kNext && fat.next(i) >= fat.layout->clusters)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool identifyHuBasic(D88Image& image, FileSystem& out)
{
    DiskSectors sectors(image);
    const Layout* layout = layoutOfDisk(sectors);
    if (layout == nullptr) {
        return false;
    }
    Fat fat;
    if (!readFat(sectors, *layout, fat) || !reservedAsWritten(fat) || !entriesValid(fat)) {
        return false;
    }
    const int inUse = rootEntriesInUse(sectors, *layout);
    if (inUse < 0) {
        return false;
    }
    out.type = FileSystemType::kHuBasic;
    out.title = layout->title;
    out.geometry = geometryOf(*layout);
    out.evidenceCount = 0;
    addEvidence(out, FindingCode::kHuBasicLayout,
                {layout->sectorsPerTrack, static_cast<std::int64_t>(layout - layouts())});
    addEvidence(out, FindingCode::kHuBasicFatReserved, {layout->fatSector, layout->reserved});
    addEvidence(out, FindingCode::kFatEntriesValid, {layout->clusters});
    addEvidence(out, FindingCode::kDirectoryParses, {inUse});
    return true;
}

bool listHuBasic(D88Image& image, FileSystem& fs)
{
    const Layout* layout = layoutOf(fs.geometry);
    if (fs.type != FileSystemType::kHuBasic || layout == nullptr) {
        return false;
    }
    DiskSectors sectors(image);
    return listDisk(sectors, *layout, fs);
}

std::int64_t readHuBasic(D88Image& image, FileSystem& fs, int entry, FileBytes bytes, void* context,
                         FileSectorVisit visit, void* visitContext)
{
    const Layout* layout = layoutOf(fs.geometry);
    if (fs.type != FileSystemType::kHuBasic || layout == nullptr || entry < 0 ||
        entry >= fs.entryCount) {
        return 0;
    }
    DiskSectors sectors(image);
    return readEntry(sectors, *layout, fs, entry, bytes, context, visit, visitContext);
}
