/*
 * Recognises N88-BASIC disks, lists their files and reads them. Identification tries the layouts
 * in turn and fills the FileSystem with type, title and geometry only when FAT, system clusters
 * and directory all agree. Listing and reading find the layout again from that type and title, so
 * identifyN88Basic has to succeed on the FileSystem first. They share no other state: the FAT is
 * read anew from its three copies for each operation, and following the chains is left to the byte
 * FAT functions.
 */
#include "files/n88basic.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "files/byte_fat.h"
#include "files/host_name.h"

namespace {

constexpr int kSizeCode = 1;
constexpr int kSectorSize = 256;
constexpr int kFirstRecord = 1;
constexpr int kHeads = 2;
constexpr int kFatCopies = 3;

constexpr int kEntrySize = 16;
constexpr int kStoredNameOffset = 0;
constexpr int kStoredName = 6;
constexpr int kExtensionOffset = 6;
constexpr int kExtensionSize = 3;
constexpr int kAttributeOffset = 9;
constexpr int kStartOffset = 10;
constexpr std::uint8_t kDeleted = 0x00;
constexpr std::uint8_t kUnused = 0xFF;

constexpr std::uint8_t kMachine = 0x01;
constexpr std::uint8_t kWriteProtected = 0x10;
constexpr std::uint8_t kListProtected = 0x20;
constexpr std::uint8_t kTokenised = 0x80;

struct Layout {
    const char* title;
    int cylinders;
    int sectorsPerTrack;
    int clusterSectors;
    int clusterCount;
    int systemCylinder;
    int systemHead;
    int directoryLast;  // the directory is records 1 to this
    int fatFirst;       // the FAT's copies are this record and the two after
};

// clang-format off
const Layout kLayouts[] = {
    {"N88-BASIC 2D",  40, 16, 8,  160, 18, 1, 12, 14},
    {"N88-BASIC 2DD", 80, 16, 16, 160, 40, 0, 12, 14},
    {"N88-BASIC 2HD", 77, 26, 26, 154, 35, 0, 22, 24},
};
// clang-format on

FileGeometry geometryOf(const Layout& layout)
{
    return {layout.cylinders,
            kHeads,
            layout.sectorsPerTrack,
            kFirstRecord,
            kSizeCode,
            kSectorSize,
            layout.clusterSectors,
            layout.clusterCount,
            0};
}

// The system track's clusters, which the FAT keeps reserved.
int systemCluster(const Layout& layout)
{
    // On 2D this is (18 * 2 + 1) * 16 / 8 = 74, on 2DD 80 * 16 / 16 = 80 and on 2HD 70 * 26 / 26 =
    // 70.
    return (layout.systemCylinder * kHeads + layout.systemHead) * layout.sectorsPerTrack /
           layout.clusterSectors;
}

int systemClusters(const Layout& layout)
{
    // Two on 2D, where a cluster is half a track, and one on the other layouts.
    return layout.sectorsPerTrack / layout.clusterSectors;
}

bool readGood(DiskSectors& sectors, const Layout& layout, int record, std::uint8_t* dest)
{
    const SectorRead read = sectors.read(layout.systemCylinder, layout.systemHead, record,
                                         kSizeCode, dest, kSectorSize);
    return read.state == SectorState::kGood;
}

// What the FAT's copies say: how many agree with the one read, and where
// that is the first, which other copy read whole differs from it (-1 for
// none) and in how many entries.
struct FatCopies {
    int agreeing;
    int differs;
    int differing;
};

// The FAT: of its copies read whole, two at least that agree.
bool readFat(DiskSectors& sectors, const Layout& layout, ByteFat& fat, FatCopies& found)
{
    fat.clusterCount = layout.clusterCount;
    fat.clusterSectors = layout.clusterSectors;
    fat.lastBias = 0;
    std::uint8_t copies[kFatCopies][kSectorSize];
    bool good[kFatCopies];
    for (int i = 0; i < kFatCopies; ++i) {
        good[i] = readGood(sectors, layout, layout.fatFirst + i, copies[i]);
    }
    // Only the bytes that stand for clusters are compared, 160 of the 256 on 2D; a difference
    // beyond them does not matter.
    const auto size = static_cast<std::size_t>(layout.clusterCount);
    for (int chosen = 0; chosen < kFatCopies; ++chosen) {
        int& agreeing = found.agreeing;
        int& differs = found.differs;
        agreeing = 0;
        differs = -1;
        // An unreadable reference skips the comparison and leaves agreeing at 0, so the next copy
        // is tried.
        for (int i = 0; i < kFatCopies && good[chosen]; ++i) {
            if (!good[i]) {
                continue;
            }
            if (std::memcmp(copies[i], copies[chosen], size) == 0) {
                ++agreeing;
            } else {
                differs = i;
            }
        }
        // With three copies and two in agreement at most one can differ, so a single index in
        // differs is enough.
        if (agreeing >= 2) {
            std::memcpy(fat.entry, copies[chosen], kSectorSize);
            found.differing = 0;
            for (int i = 0; differs >= 0 && i < layout.clusterCount; ++i) {
                found.differing += copies[differs][i] != copies[chosen][i] ? 1 : 0;
            }
            if (chosen != 0) {
                differs = -1;  // the first copy is the odd one, and not read
            }
            return true;
        }
    }
    return false;
}

// The directory's sectors, one after another; false where one is not
// there whole.
bool readDirectory(DiskSectors& sectors, const Layout& layout, std::uint8_t* dest)
{
    // Records count from 1 while the buffer starts at 0: record 3 goes to offset 512. The
    // destination needs directoryLast * 256 bytes.
    for (int record = 1; record <= layout.directoryLast; ++record) {
        if (!readGood(sectors, layout, record,
                      dest + static_cast<std::ptrdiff_t>(record - 1) * kSectorSize)) {
            return false;
        }
    }
    return true;
}

// Sized for the longest directory in the table, the 22 records of 2HD; the other layouts fill 12 *
// 256 = 3072 bytes of it.
constexpr int kMaxDirectoryBytes = 22 * kSectorSize;

// The entries in use parse: each starts on a cluster of a file's chain.
bool directoryParses(const std::uint8_t* directory, int bytes, const ByteFat& fat, int& used)
{
    used = 0;
    for (int at = 0; at + kEntrySize <= bytes; at += kEntrySize) {
        const std::uint8_t* entry = directory + at;
        // Unused and deleted slots are passed over without ending the scan, so entries after them
        // are checked too.
        if (entry[kStoredNameOffset] == kUnused || entry[kStoredNameOffset] == kDeleted) {
            continue;
        }
        const int start = entry[kStartOffset];
        // Has to come before fat.kind, which is then asked only about clusters the disk has.
        if (start >= fat.clusterCount) {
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

// Nothing is written to out until every test has passed, so a layout that fails leaves it
// untouched for the next one.
bool identifyAs(DiskSectors& sectors, const Layout& layout, FileSystem& out)
{
    ByteFat fat;
    FatCopies copies{0, -1, 0};
    if (!readFat(sectors, layout, fat, copies) || !fat.allValid()) {
        return false;
    }
    const int system = systemCluster(layout);
    for (int i = 0; i < systemClusters(layout); ++i) {
        // The clusters under the FAT and directory have to be marked reserved: 74 and 75 on 2D.
        // This ties the FAT to the layout being tried, since the other layouts keep them
        // elsewhere.
        if (fat.entry[system + i] != kByteFatReserved) {
            return false;
        }
    }
    std::uint8_t directory[kMaxDirectoryBytes] = {};
    int used = 0;
    const int bytes = layout.directoryLast * kSectorSize;
    if (!readDirectory(sectors, layout, directory) ||
        !directoryParses(directory, bytes, fat, used)) {
        return false;
    }
    out.type = FileSystemType::kN88Basic;
    out.title = layout.title;
    out.geometry = geometryOf(layout);
    out.evidenceCount = 0;
    // The first value is 2 or 3, since readFat fails with fewer agreeing copies.
    addEvidence(out, FindingCode::kN88FatCopies,
                {copies.agreeing, layout.systemCylinder, layout.systemHead});
    addEvidence(out, FindingCode::kN88SystemReserved,
                {system, system + systemClusters(layout) - 1});
    addEvidence(out, FindingCode::kFatEntriesValid, {fat.clusterCount});
    addEvidence(out, FindingCode::kDirectoryParses, {used});
    return true;
}

// Gives null for a FileSystem of another type or with a title not in the table, which makes
// listing and reading stop early.
const Layout* layoutOf(const FileSystem& fs)
{
    const Layout* found =
        std::find_if(std::begin(kLayouts), std::end(kLayouts), [&](const Layout& layout) {
            return fs.type == FileSystemType::kN88Basic && fs.title == layout.title;
        });
    return found != std::end(kLayouts) ? found : nullptr;
}

void typeOf(std::uint8_t attributes, FileEntry& file)
{
    // The machine bit is tested first, so attributes 0x81 give BIN although the tokenised bit is
    // set. 0xB0 gives BAS with both the read-only and the protected flag.
    const char* word = (attributes & kMachine) != 0     ? "BIN"
                       : (attributes & kTokenised) != 0 ? "BAS"
                                                        : "ASC";
    std::strncpy(file.type, word, kFileTypeSize - 1);
    // strncpy adds no terminator when the word fills the space it is given, so one is always set.
    file.type[kFileTypeSize - 1] = '\0';
    file.flags =
        static_cast<std::uint16_t>(((attributes & kWriteProtected) != 0 ? kFlagReadOnly : 0) |
                                   ((attributes & kListProtected) != 0 ? kFlagProtected : 0));
}

}  // namespace

bool identifyN88Basic(D88Image& image, FileSystem& out)
{
    DiskSectors sectors(image);
    // any_of stops at the first layout that fits, so the order of the table decides if more than
    // one could.
    return std::any_of(std::begin(kLayouts), std::end(kLayouts),
                       [&](const Layout& layout) { return identifyAs(sectors, layout, out); });
}

bool listN88Basic(D88Image& image, FileSystem& fs)
{
    DiskSectors sectors(image);
    const Layout* layout = layoutOf(fs);
    ByteFat fat;
    FatCopies copies{0, -1, 0};
    std::uint8_t directory[kMaxDirectoryBytes] = {};
    if (layout == nullptr || !readFat(sectors, *layout, fat, copies) ||
        !readDirectory(sectors, *layout, directory)) {
        return false;
    }
    if (copies.differs >= 0) {
        // The copy is numbered from 1 for the finding: index 2 is reported as copy 3.
        addFileFinding(fs, -1, FindingCode::kFatCopyDiffers,
                       {copies.differs + 1, copies.differing});
    }
    // A cluster is 8 * 256 = 2048 bytes on 2D, so ten free ones give 20480; on 2HD it is 26 * 256
    // = 6656.
    fs.freeBytes =
        static_cast<std::int64_t>(fat.freeClusters()) * layout->clusterSectors * kSectorSize;
    std::int16_t owners[kByteFatMaxClusters];
    // Starts at -1 because 0 is a valid entry index. The same array goes to every listByteFatFile
    // call below, so it has to be set up once, outside the loop.
    std::fill(owners, owners + kByteFatMaxClusters, static_cast<std::int16_t>(-1));
    const int bytes = layout->directoryLast * kSectorSize;
    for (int at = 0; at + kEntrySize <= bytes; at += kEntrySize) {
        const std::uint8_t* stored = directory + at;
        // Only unused slots are skipped; unlike in directoryParses, deleted ones go on to be
        // listed with their flag set.
        if (stored[kStoredNameOffset] == kUnused) {
            continue;
        }
        FileEntry file = blankFileEntry();
        // One copy takes both parts because the extension at offset 6 directly follows the 6 name
        // bytes, 9 in all.
        std::memcpy(file.stored, stored + kStoredNameOffset, kStoredName + kExtensionSize);
        file.storedSize = kStoredName + kExtensionSize;
        file.attributes = stored[kAttributeOffset];
        typeOf(file.attributes, file);
        file.first = stored[kStartOffset];
        file.deleted = stored[kStoredNameOffset] == kDeleted;
        // A negative result ends the listing early, but the entries already added stay and the
        // function still returns true.
        if (listByteFatFile(sectors, fat, fs, file, stored + kStoredNameOffset, kStoredName,
                            stored + kExtensionOffset, kExtensionSize, owners) < 0) {
            break;
        }
    }
    return true;
}

std::int64_t readN88Basic(D88Image& image, FileSystem& fs, int entry, FileBytes bytes,
                          void* context, FileSectorVisit visit, void* visitContext)
{
    DiskSectors sectors(image);
    const Layout* layout = layoutOf(fs);
    ByteFat fat;
    FatCopies copies{0, -1, 0};
    // The entry number is checked here, before it is used to index fs.entries. A failed check or
    // an unreadable FAT gives 0 bytes without calling either callback.
    if (layout == nullptr || entry < 0 || entry >= fs.entryCount ||
        !readFat(sectors, *layout, fat, copies)) {
        return 0;
    }
    return readByteFatFile(sectors, fs.geometry, fat, fs.entries[entry], bytes, context, visit,
                           visitContext);
}
