/*
 * Builds the file list of a Hu-BASIC disk and reads single files back out of it. listDisk loads
 * the FAT, reads the root directory, then goes through the growing entry list and reads the
 * subdirectories it finds. As an entry that is not deleted is added, walkEntry follows its chain,
 * claims the clusters in the shared Lister and records what is wrong as findings. Those findings
 * steer later steps: followed uses them to decide whether to enter a directory, and readEntry to
 * know where to stop, so a disk is listed before its files are read.
 */
#include "files/hubasic_listing.h"

#include <algorithm>
#include <cstring>

#include "files/host_name.h"
#include "files/hubasic_entry.h"

namespace hubasic {

namespace {

// What a file's sectors say, of one kind: how many, the file's bytes they
// concern, the first's offset in the file and its read status.
struct Tally {
    std::int64_t sectors;
    std::int64_t bytes;
    std::int64_t offset;
    std::int64_t status;
};

// State shared by the walks of one listing. Because owner and directory persist from entry to
// entry, a later chain that runs into an earlier one is noticed, and the entry listed first keeps
// the cluster.
struct Lister {
    DiskSectors& sectors;
    const Layout& layout;
    FileSystem& fs;
    Fat fat;
    std::int32_t owner[kMaxClusters];  // the entry whose chain holds each cluster
    bool directory[kMaxClusters];      // a listed directory's cluster
    std::int64_t unparsed;             // subdirectories' entries of no type, not listed
};

// walkChain reports only kStopped when its callback refuses a cluster; this keeps which of the two
// reasons it was.
enum class Stop : std::uint8_t { kNone, kCrossLinked, kDirectoryLoop };

struct EntryWalk {
    Lister& lister;
    int entry;
    bool isDirectory;
    // INT64_MAX when the size is to be taken from the chain, so that no sector is left out of the
    // check.
    std::int64_t limit;   // the file's bytes to check: its size, or the whole chain
    std::int64_t offset;  // the file's bytes before the cluster stepped
    int clusters;
    Stop stop;
    int stopCluster;
    Tally missing;
    Tally status;
    Tally deleted;
    Tally cut;  // stored shorter than a sector
};

void count(Tally& tally, std::int64_t bytes, std::int64_t offset, std::uint8_t status)
{
    // Offset and status describe the first sector counted; later ones only add to the totals.
    if (tally.sectors == 0) {
        tally.offset = offset;
        tally.status = status;
    }
    ++tally.sectors;
    tally.bytes += bytes;
}

bool stepEntry(void* context, int cluster, int usedSectors)
{
    EntryWalk& walk = *static_cast<EntryWalk*>(context);
    Lister& lister = walk.lister;
    // The owner is looked up before the cluster is claimed. On a refusal the array still names the
    // other entry, and walkEntry reads it from there for its finding.
    const int other = lister.owner[cluster];
    // This test goes ahead of the cross-link test because a directory cluster already listed has
    // an owner too, and would otherwise be reported as a plain cross-link.
    if (walk.isDirectory && lister.directory[cluster]) {
        walk.stop = Stop::kDirectoryLoop;
    } else if (other >= 0 && other != walk.entry) {
        walk.stop = Stop::kCrossLinked;
    }
    if (walk.stop != Stop::kNone) {
        walk.stopCluster = cluster;
        return false;
    }
    lister.owner[cluster] = walk.entry;
    lister.directory[cluster] = walk.isDirectory;
    ++walk.clusters;
    for (int i = 0; i < usedSectors; ++i) {
        // cppcheck-suppress redundantAssignment ; read on each pass, moved on after the loop
        const std::int64_t offset = walk.offset + std::int64_t{i} * kSectorSize;
        // For a size of 300, the sector at offset 0 is checked for 256 bytes, the one at 256 for
        // 44, and the one at 512 is not probed.
        if (offset >= walk.limit) {
            break;
        }
        const int bytes =
            static_cast<int>(std::min<std::int64_t>(kSectorSize, walk.limit - offset));
        const Place at = placeOf(lister.layout, cluster * kClusterSectors + i);
        const SectorRead read = lister.sectors.probe(at.c, at.h, at.r, kSizeCode, kSectorSize);
        switch (read.state) {
        case SectorState::kGood: break;
        case SectorState::kMissing:
        case SectorState::kReadError: count(walk.missing, bytes, offset, 0); break;
        case SectorState::kStatus: count(walk.status, bytes, offset, read.status); break;
        case SectorState::kDeleted: count(walk.deleted, bytes, offset, 0); break;
        case SectorState::kShort:
            // Only the bytes the file needs count as lost: with 44 needed and 128 stored the loss
            // is 0, with 256 needed it is 128. The sector itself is counted either way.
            count(walk.cut, std::max(0, bytes - read.bytes), offset, 0);
            break;
        }
    }
    // Moves on by the sectors in use even when the limit ended the loop early, so later clusters
    // start past the limit and are claimed without being probed.
    walk.offset += std::int64_t{usedSectors} * kSectorSize;
    return true;
}

void addTally(FileSystem& fs, int entry, FindingCode code, const Tally& tally)
{
    if (tally.sectors == 0) {
        return;
    }
    if (code == FindingCode::kSectorsStatus) {
        addFileFinding(fs, entry, code, {tally.sectors, tally.bytes, tally.offset, tally.status});
    } else {
        addFileFinding(fs, entry, code, {tally.sectors, tally.bytes, tally.offset});
    }
}

// Walks a listed entry's chain once: its clusters taken as its own, its
// sectors checked, and what cuts it short said.
void walkEntry(Lister& lister, int index)
{
    FileSystem& fs = lister.fs;
    FileEntry& entry = fs.entries[index];
    // Cluster 1 on 2D and 2DD (16 / 16), cluster 2 on 2HD (32 / 16).
    const int rootCluster = lister.layout.directorySector / kClusterSectors;
    // The root lies in the reserved clusters, so walkChain would refuse it as kReserved and the
    // finding would be kChainUnused. Testing here first names it a directory loop, with 1 as the
    // first parameter to mean the root.
    if (entry.directory && entry.first == rootCluster) {
        addFileFinding(fs, index, FindingCode::kDirectoryLoop, {1, 0});
        entry.complete = false;
        return;
    }
    const bool bySectors = entry.sizeFrom == SizeFrom::kSectors;
    EntryWalk walk{lister,
                   index,
                   entry.directory,
                   bySectors ? INT64_MAX : entry.size,
                   0,
                   0,
                   Stop::kNone,
                   -1,
                   {},
                   {},
                   {},
                   {}};
    const ChainWalk chain = walkChain(lister.fat, entry.first, stepEntry, &walk);
    const std::int64_t chainBytes = chain.sectors * kSectorSize;
    const std::int64_t clusters = lister.layout.clusters;
    switch (chain.end) {
    case ChainEnd::kEndMark: break;
    case ChainEnd::kLoop: addFileFinding(fs, index, FindingCode::kChainLoops, {chain.at}); break;
    case ChainEnd::kLeavesDisk:
        addFileFinding(fs, index, FindingCode::kChainLeavesDisk, {chain.at, clusters - 1});
        break;
    case ChainEnd::kFree:
        // The second parameter separates the two uses of kChainUnused: 0 for a free cluster, 1 for
        // a reserved one.
        addFileFinding(fs, index, FindingCode::kChainUnused, {chain.at, 0});
        break;
    case ChainEnd::kReserved:
        addFileFinding(fs, index, FindingCode::kChainUnused, {chain.at, 1});
        break;
    case ChainEnd::kStopped:
        if (walk.stop == Stop::kDirectoryLoop) {
            addFileFinding(fs, index, FindingCode::kDirectoryLoop,
                           {0, lister.owner[walk.stopCluster]});
        } else {
            addFileFinding(fs, index, FindingCode::kCrossLinked,
                           {walk.stopCluster, lister.owner[walk.stopCluster]});
        }
        break;
    }
    // Missing, status and short sectors each make the entry incomplete below; deleted ones are
    // reported but do not.
    addTally(fs, index, FindingCode::kSectorsMissing, walk.missing);
    addTally(fs, index, FindingCode::kSectorsStatus, walk.status);
    addTally(fs, index, FindingCode::kSectorsDeleted, walk.deleted);
    addTally(fs, index, FindingCode::kSectorsShort, walk.cut);
    // A size taken from the chain covers the clusters stepped before the walk ended, even if it
    // ended badly.
    if (bySectors) {
        entry.size = chainBytes;
    } else if (chain.end == ChainEnd::kEndMark) {
        // Clusters the size calls for, rounded up: 5000 bytes need (5000 + 4095) / 4096 = 2, so a
        // chain of 3 is reported as too long. An empty file still counts as needing one, so its
        // single cluster raises no finding.
        const std::int64_t needed =
            std::max<std::int64_t>(1, (entry.size + kClusterBytes - 1) / kClusterBytes);
        if (entry.size > chainBytes) {
            addFileFinding(fs, index, FindingCode::kSizePastChain, {entry.size, chainBytes});
        } else if (walk.clusters > needed) {
            addFileFinding(fs, index, FindingCode::kChainPastSize, {walk.clusters, needed});
        }
    }
    // A chain that fails fails its file, even past the bytes its size takes.
    entry.complete = chain.end == ChainEnd::kEndMark && chainBytes >= entry.size &&
                     walk.missing.sectors == 0 && walk.status.sectors == 0 && walk.cut.sectors == 0;
}

// A directory's entries, sector by sector, to its end mark.
struct DirectoryRead {
    Lister& lister;
    // Index of the directory's own entry, or -1 for the root, which has none.
    int parent;
    // Set at the end mark or when the list takes no more entries. It tells those two apart from an
    // unreadable sector, after which reading goes on.
    bool ended;
};

// Returns false when no further sector of this directory should be read.
bool readDirectorySector(DirectoryRead& read, int sector)
{
    Lister& lister = read.lister;
    std::uint8_t bytes[kSectorSize];
    const Place at = placeOf(lister.layout, sector);
    const SectorRead got = lister.sectors.read(at.c, at.h, at.r, kSizeCode, bytes, kSectorSize);
    // The test is on the bytes obtained and not on the state, so a sector that gave all 256 is
    // parsed even if it did not read as good.
    if (got.bytes < kSectorSize) {
        return true;  // said of the directory's own entry; the next sector may hold more
    }
    for (int i = 0; i < kEntriesPerSector; ++i) {
        const std::uint8_t* raw = bytes + static_cast<std::ptrdiff_t>(i) * kEntrySize;
        if (raw[kModeOffset] == kModeEnd) {
            read.ended = true;
            return false;
        }
        if (!entryParses(raw)) {
            ++lister.unparsed;
            continue;
        }
        char name[kDecodedNameSize];
        const FileEntry entry = parseEntry(raw, read.parent, name);
        const int index = addFileEntry(lister.fs, entry, name);
        if (index < 0) {
            read.ended = true;
            return false;
        }
        // A deleted entry is listed but claims no clusters, as its old chain may since have gone
        // to another file.
        if (!entry.deleted) {
            walkEntry(lister, index);
        }
    }
    return true;
}

bool stepDirectory(void* context, int cluster, int usedSectors)
{
    DirectoryRead& read = *static_cast<DirectoryRead*>(context);
    for (int i = 0; i < usedSectors && !read.ended; ++i) {
        if (!readDirectorySector(read, cluster * kClusterSectors + i)) {
            break;
        }
    }
    // Returning false at the end mark makes walkChain stop there, leaving the rest of the chain
    // unread.
    return !read.ended;
}

// Relies on walkEntry having already recorded the entry's findings. A looping or cross-linked
// directory is not entered, since its clusters belong to another entry and would be listed twice
// or without end. Other chain damage does not bar it: the clusters before the damage are still
// read.
bool followed(const FileSystem& fs, int index)
{
    const FileEntry& entry = fs.entries[index];
    if (!entry.directory || entry.deleted) {
        return false;
    }
    for (int i = 0; i < entry.findingCount; ++i) {
        // An entry's findings are taken to lie in one consecutive run, starting at firstFinding.
        const FindingCode code = fs.findings[entry.firstFinding + i].finding.code;
        if (code == FindingCode::kDirectoryLoop || code == FindingCode::kCrossLinked) {
            return false;
        }
    }
    return true;
}

}  // namespace

int rootEntriesInUse(DiskSectors& sectors, const Layout& layout)
{
    int inUse = 0;
    std::uint8_t bytes[kSectorSize];
    for (int s = 0; s < kClusterSectors; ++s) {
        const Place at = placeOf(layout, layout.directorySector + s);
        if (sectors.read(at.c, at.h, at.r, kSizeCode, bytes, kSectorSize).state !=
            SectorState::kGood) {
            return -1;
        }
        for (int i = 0; i < kEntriesPerSector; ++i) {
            const std::uint8_t* raw = bytes + static_cast<std::ptrdiff_t>(i) * kEntrySize;
            if (raw[kModeOffset] == kModeEnd) {
                return inUse;
            }
            if (!entryParses(raw)) {
                return -1;
            }
            // Deleted entries have to parse but are not counted.
            if (raw[kModeOffset] != kModeDeleted) {
                ++inUse;
            }
        }
    }
    // Reached when the whole cluster holds no end mark, so at most 16 * 8 = 128 entries are
    // counted.
    return inUse;
}

bool listDisk(DiskSectors& sectors, const Layout& layout, FileSystem& fs)
{
    Lister lister{sectors, layout, fs, {}, {}, {}, 0};
    if (!readFat(sectors, layout, lister.fat)) {
        return false;
    }
    // The initialiser left zeros, and 0 is a valid entry index, so "no owner" has to be set as -1.
    std::fill(lister.owner, lister.owner + kMaxClusters, -1);
    std::int64_t free = 0;
    // Reserved clusters are left out of the free count. Ten free clusters give 10 * 4096 = 40960
    // bytes.
    for (int i = layout.reserved; i < layout.clusters; ++i) {
        if (lister.fat.kind(i) == EntryKind::kFree) {
            ++free;
        }
    }
    fs.freeBytes = free * kClusterBytes;
    for (int c = 0; c < layout.reserved; ++c) {
        lister.directory[c] = true;
    }
    // The root is read directly from its fixed 16 sectors, without consulting its FAT entry.
    DirectoryRead root{lister, -1, false};
    for (int s = 0; s < kClusterSectors && !root.ended; ++s) {
        if (!readDirectorySector(root, layout.directorySector + s)) {
            break;
        }
    }
    // Breadth first: each directory's entries after all of its parent's.
    for (int i = 0; i < fs.entryCount && !fs.full; ++i) {
        // entryCount grows while this loop runs, as each directory read appends its entries; that
        // is how nested directories get their turn.
        if (followed(fs, i)) {
            DirectoryRead read{lister, i, false};
            walkChain(lister.fat, fs.entries[i].first, stepDirectory, &read);
        }
    }
    if (lister.unparsed > 0) {
        // Entry -1 ties the finding to the disk and not to a file.
        addFileFinding(fs, -1, FindingCode::kEntriesUnparsed, {lister.unparsed});
    }
    return true;
}

namespace {

struct FileRead {
    DiskSectors& sectors;
    const Layout& layout;
    std::int64_t size;
    // Bytes delivered so far, which is also the file offset of the next sector.
    std::int64_t handed;
    int stopCluster;  // where the listing found its chain cross-linked
    FileBytes bytes;
    void* context;
    FileSectorVisit visit;
    void* visitContext;
    bool refused;
};

bool stepRead(void* context, int cluster, int usedSectors)
{
    FileRead& read = *static_cast<FileRead*>(context);
    // The listing gave this cluster to another entry, so the file's data ends before it.
    if (cluster == read.stopCluster) {
        return false;
    }
    std::uint8_t bytes[kSectorSize];
    for (int i = 0; i < usedSectors && read.handed < read.size; ++i) {
        const Place at = placeOf(read.layout, cluster * kClusterSectors + i);
        // A file of 300 bytes asks for 256 from its first sector and 44 from its second.
        const int wanted =
            static_cast<int>(std::min<std::int64_t>(kSectorSize, read.size - read.handed));
        const SectorRead got = read.sectors.read(at.c, at.h, at.r, kSizeCode, bytes, wanted);
        // What the image lacks of it is given as zeros, at its place in the file.
        std::memset(bytes + got.bytes, 0, static_cast<std::size_t>(wanted - got.bytes));
        // The visitor hears of a sector before its bytes are handed over. If either callback
        // refuses, the sector is not added to handed.
        if (read.visit != nullptr) {
            const FileSector sector{read.handed, DiskSectors::trackOf(at.c, at.h), at.c, at.h, at.r,
                                    kSizeCode};
            if (!read.visit(read.visitContext, sector)) {
                read.refused = true;
                return false;
            }
        }
        if (!read.bytes(read.context, bytes, wanted)) {
            read.refused = true;
            return false;
        }
        read.handed += wanted;
    }
    // Once the size is reached the walk stops, even if the chain has more clusters.
    return read.handed < read.size;
}

}  // namespace

// Returns the bytes delivered, which fall short of the entry's size if the chain breaks, meets its
// cross-link or a callback refuses. The FAT is read again here, as the listing does not keep it.
std::int64_t readEntry(DiskSectors& sectors, const Layout& layout, FileSystem& fs, int index,
                       FileBytes bytes, void* context, FileSectorVisit visit, void* visitContext)
{
    const FileEntry& entry = fs.entries[index];
    if (entry.deleted || entry.directory || bytes == nullptr) {
        return 0;
    }
    Fat fat;
    if (!readFat(sectors, layout, fat)) {
        return 0;
    }
    FileRead read{sectors, layout, entry.size, 0, -1, bytes, context, visit, visitContext, false};
    for (int i = 0; i < entry.findingCount; ++i) {
        const Finding& finding = fs.findings[entry.firstFinding + i].finding;
        if (finding.code == FindingCode::kCrossLinked) {
            read.stopCluster = static_cast<int>(finding.params[0]);
        }
    }
    walkChain(fat, entry.first, stepRead, &read);
    return read.handed;
}

}  // namespace hubasic
