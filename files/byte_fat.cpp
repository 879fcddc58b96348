/*
 * Follows a file's clusters through a one-byte FAT, once to list the file and again to hand over
 * its bytes. Both passes draw clusters from ChainWalk, which stops at the last mark or at the
 * first damage, and turn cluster and index into a disk address with placeOf. Listing probes the
 * sectors, gathers trouble in Damage, then fills in the size and completeness of the entry it
 * added; reading takes that size as its limit. The owners table is shared by the files of one
 * listing, so their order decides which of two meeting chains is called cross-linked.
 */
#include "files/byte_fat.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "files/host_name.h"
#include "files/text_codes.h"

namespace {

// Sizes the stack buffer of readByteFatFile, which hands over nothing for a geometry with larger
// sectors.
constexpr int kMaxSectorBytes = 1024;
constexpr int kBitsPerByte = 8;

// The chain of one file, a cluster at a time, each met at most once: the
// one walk that listing and reading share.
class ChainWalk {
public:
    ChainWalk(const ByteFat& fat, int first, std::int16_t* owners, int owner)
        : fat(fat), owners(owners), owner(owner), at(first)
    {
        std::memset(seen, 0, sizeof seen);
    }

    // The next cluster and the sectors of it the file uses; false at the
    // chain's end, which `end` then says, with `stop` the cluster it met.
    bool next(int& cluster, int& sectors)
    {
        // A last cluster sets `over` yet is still handed out, so a sound chain ends on the call
        // after it, with `end` left at kLast.
        if (over) {
            return false;
        }
        // Comes before the other tests because `at` indexes seen, owners and the FAT below. A link
        // to 170 on a disk of 160 clusters stops here, as does a negative first cluster.
        if (at < 0 || at >= fat.clusterCount) {
            return finish(ChainEnd::kLeavesDisk);
        }
        // One bit a cluster: cluster 19 is bit 3 of seen[2]. A chain 5, 6, 5 stops at the second
        // 5, so a walk hands out at most clusterCount clusters.
        const int bit = 1 << (at % kBitsPerByte);
        if ((seen[at / kBitsPerByte] & bit) != 0) {
            return finish(ChainEnd::kLoop);
        }
        // A negative owner means unclaimed. The file that claimed the cluster first keeps it, and
        // this chain ends just before it.
        if (owners != nullptr && owners[at] >= 0 && owners[at] != owner) {
            other = owners[at];
            return finish(ChainEnd::kCrossLinked);
        }
        switch (fat.kind(at)) {
        case ByteFatKind::kFree: return finish(ChainEnd::kFree);
        case ByteFatKind::kReserved: return finish(ChainEnd::kReserved);
        case ByteFatKind::kInvalid: return finish(ChainEnd::kInvalid);
        case ByteFatKind::kLast:
            // May be 0: with a lastBias of 0, the mark 0xC0 gives a last cluster with no used
            // sectors, which callers must accept.
            sectors = fat.usedSectors(at);
            end = ChainEnd::kLast;
            over = true;
            break;
        case ByteFatKind::kNext: sectors = fat.clusterSectors; break;
        }
        // Marked and claimed after the kind is accepted, so a free, reserved or invalid cluster is
        // not put down to this file.
        seen[at / kBitsPerByte] |= bit;
        if (owners != nullptr) {
            owners[at] = static_cast<std::int16_t>(owner);
        }
        cluster = at;
        stop = at;
        // After a last cluster this is its mark and no cluster number; `over` keeps the next call
        // from following it.
        at = fat.entry[at];
        return true;
    }

    ChainEnd end = ChainEnd::kLast;
    // The cluster handed out last, until finish() replaces it with the one refused.
    int stop = -1;
    int other = -1;  // the entry whose chain holds the cluster, for kCrossLinked

private:
    bool finish(ChainEnd why)
    {
        end = why;
        stop = at;
        over = true;
        return false;
    }

    const ByteFat& fat;
    // Null when reading, which then neither checks nor makes claims.
    std::int16_t* owners;
    int owner;
    int at;
    bool over = false;
    std::uint8_t seen[kByteFatMaxClusters / kBitsPerByte];
};

struct Place {
    int c;
    int h;
    int r;
};

Place placeOf(const FileGeometry& geometry, int cluster, int index)
{
    // With 2 heads, 16 sectors a track, 8 a cluster, data from sector 0 and records from 1,
    // cluster 5 index 3 is sector 43: cylinder 43 / 32 = 1, head 43 / 16 % 2 = 0, record 1 + 43 %
    // 16 = 12.
    const int sector = geometry.firstDataSector + cluster * geometry.clusterSectors + index;
    const int perCylinder = geometry.heads * geometry.sectorsPerTrack;
    return {sector / perCylinder, sector / geometry.sectorsPerTrack % geometry.heads,
            geometry.firstRecord + sector % geometry.sectorsPerTrack};
}

// A file's damaged sectors of each kind, counted, for one finding a kind.
class Damage {
public:
    // `offset` is where the sector starts in the file. The first sector of a kind sets the offset
    // and status reported; later ones add to the counts, at full sector size even when part of the
    // data is held.
    void add(const SectorRead& read, std::int64_t offset, int size)
    {
        Tally& tally = tallies[kindOf(read.state)];
        if (tally.sectors == 0) {
            tally.offset = offset;
            tally.status = read.status;
        }
        ++tally.sectors;
        tally.bytes += size;
    }

    bool any() const
    {
        return std::any_of(std::begin(tallies), std::end(tallies),
                           [](const Tally& tally) { return tally.sectors > 0; });
    }

    void say(FileSystem& fs, int entry) const
    {
        const Tally& missing = tallies[kMissing];
        const Tally& status = tallies[kStatus];
        const Tally& shortened = tallies[kShort];
        const Tally& deleted = tallies[kDeleted];
        if (missing.sectors > 0) {
            addFileFinding(fs, entry, FindingCode::kSectorsMissing,
                           {missing.sectors, missing.bytes, missing.offset});
        }
        if (status.sectors > 0) {
            addFileFinding(fs, entry, FindingCode::kSectorsStatus,
                           {status.sectors, status.bytes, status.offset, status.status});
        }
        if (shortened.sectors > 0) {
            addFileFinding(fs, entry, FindingCode::kSectorsShort,
                           {shortened.sectors, shortened.bytes, shortened.offset});
        }
        if (deleted.sectors > 0) {
            addFileFinding(fs, entry, FindingCode::kSectorsDeleted,
                           {deleted.sectors, deleted.bytes, deleted.offset});
        }
    }

    // Sectors lost or stored with an error; the deleted-data mark alone
    // leaves a file whole.
    bool incomplete() const
    {
        return tallies[kMissing].sectors + tallies[kStatus].sectors + tallies[kShort].sectors > 0;
    }

private:
    enum Kind { kMissing, kStatus, kShort, kDeleted, kKinds };
    struct Tally {
        std::int64_t sectors = 0;
        std::int64_t bytes = 0;
        std::int64_t offset = 0;
        std::int64_t status = 0;
    };

    // A read error is tallied as missing. kGood would be too, so the caller must leave good
    // sectors out.
    static Kind kindOf(SectorState state)
    {
        switch (state) {
        case SectorState::kStatus: return kStatus;
        case SectorState::kShort: return kShort;
        case SectorState::kDeleted: return kDeleted;
        case SectorState::kGood:
        case SectorState::kMissing:
        case SectorState::kReadError: break;
        }
        return kMissing;
    }

    Tally tallies[kKinds];
};

// Where a chain ended short, said.
void sayEnd(FileSystem& fs, int entry, const ChainWalk& walk, const ByteFat& fat)
{
    const std::int64_t at = walk.stop;
    switch (walk.end) {
    case ChainEnd::kLast: return;
    case ChainEnd::kLoop: addFileFinding(fs, entry, FindingCode::kChainLoops, {at}); return;
    case ChainEnd::kLeavesDisk:
        // The stop may lie outside the FAT, so its entry is not looked up; the highest cluster
        // number goes along for comparison.
        addFileFinding(fs, entry, FindingCode::kChainLeavesDisk, {at, fat.clusterCount - 1});
        return;
    case ChainEnd::kCrossLinked:
        addFileFinding(fs, entry, FindingCode::kCrossLinked, {at, walk.other});
        return;
    case ChainEnd::kFree: addFileFinding(fs, entry, FindingCode::kChainUnused, {at, 0}); return;
    case ChainEnd::kReserved:
        // The second value says what the chain ran into: 0 for free, 1 for reserved, 2 for bad.
        // Looking up the entry is in range here, since next() gives this end after its bounds
        // check.
        addFileFinding(fs, entry, FindingCode::kChainUnused,
                       {at, fat.entry[walk.stop] == kByteFatBad ? 2 : 1});
        return;
    case ChainEnd::kInvalid:
        addFileFinding(fs, entry, FindingCode::kLastMarkPastCluster, {at, fat.entry[walk.stop]});
        return;
    }
}

// The stored name and extension as text: "NAME.EXT", spaces at the ends
// of each dropped.
void decodedName(const std::uint8_t* name, int nameSize, const std::uint8_t* extension,
                 int extensionSize, char* out, int capacity)
{
    constexpr std::uint8_t kSpace = 0x20;
    while (nameSize > 0 && name[nameSize - 1] == kSpace) {
        --nameSize;
    }
    while (extensionSize > 0 && extension[extensionSize - 1] == kSpace) {
        --extensionSize;
    }
    int used = decodeJisX0201(name, nameSize, out, capacity);
    // A blank extension gets no dot: "AB" and "BAS" make "AB.BAS", "AB" and spaces just "AB". The
    // test leaves room for the dot and at least one byte after it.
    if (extensionSize > 0 && used + 1 < capacity) {
        out[used++] = '.';
        decodeJisX0201(extension, extensionSize, out + used, capacity - used);
    }
}

}  // namespace

ByteFatKind ByteFat::kind(int cluster) const
{
    const std::uint8_t value = entry[cluster];
    if (value < kByteFatLast) {
        return ByteFatKind::kNext;  // past the disk's clusters when clusterCount or more
    }
    // The free and system marks also lie above 0xC0, so they must be ruled out before a value is
    // taken as a last mark.
    if (value == kByteFatFree) {
        return ByteFatKind::kFree;
    }
    if (value == kByteFatReserved || value == kByteFatBad) {
        return ByteFatKind::kReserved;
    }
    // With 8 sectors a cluster and a lastBias of 0, 0xC8 uses 8 sectors and is a last mark, while
    // 0xC9 would use 9 and is invalid. With a lastBias of 1 the highest last mark is 0xC7.
    if (value >= kByteFatLast && value - kByteFatLast + lastBias <= clusterSectors) {
        return ByteFatKind::kLast;
    }
    return ByteFatKind::kInvalid;
}

int ByteFat::freeClusters() const
{
    int count = 0;
    for (int cluster = 0; cluster < clusterCount; ++cluster) {
        count += entry[cluster] == kByteFatFree ? 1 : 0;
    }
    return count;
}

bool ByteFat::allValid() const
{
    for (int cluster = 0; cluster < clusterCount; ++cluster) {
        const ByteFatKind found = kind(cluster);
        // Looks at entries one by one: a link must stay on the disk, but loops and links to free
        // clusters pass.
        if (found == ByteFatKind::kInvalid ||
            (found == ByteFatKind::kNext && entry[cluster] >= clusterCount)) {
            return false;
        }
    }
    return true;
}

int listByteFatFile(DiskSectors& sectors, const ByteFat& fat, FileSystem& fs, FileEntry entry,
                    const std::uint8_t* name, int nameSize, const std::uint8_t* extension,
                    int extensionSize, std::int16_t* owners)
{
    constexpr int kMostStored = 16;
    char text[decodedSize(kMostStored)];
    decodedName(name, std::min(nameSize, kMostStored / 2), extension,
                std::min(extensionSize, kMostStored / 2), text, static_cast<int>(sizeof text));
    entry.sizeFrom = SizeFrom::kSectors;
    entry.size = 0;
    entry.complete = true;
    // Added before the walk because its index is the mark the chain leaves in `owners`. Size and
    // completeness are provisional until the walk is done.
    const int index = addFileEntry(fs, entry, text);
    // A deleted file keeps size 0 and claims no clusters, so it cannot make a live file look
    // cross-linked.
    if (index < 0 || entry.deleted) {
        return index;
    }
    const FileGeometry& geometry = fs.geometry;
    ChainWalk walk(fat, entry.first, owners, index);
    Damage damage;
    std::int64_t size = 0;
    int cluster = 0;
    int used = 0;
    while (walk.next(cluster, used)) {
        for (int i = 0; i < used; ++i) {
            const Place place = placeOf(geometry, cluster, i);
            const SectorRead read =
                sectors.probe(place.c, place.h, place.r, geometry.sizeCode, geometry.sectorSize);
            if (read.state != SectorState::kGood) {
                damage.add(read, size, geometry.sectorSize);
            }
            // Damaged sectors count too, which keeps later offsets in place. Two full clusters of
            // 8 and a last one using 3, at 256 bytes a sector, give 19 * 256 = 4864.
            size += geometry.sectorSize;
        }
    }
    FileEntry& file = fs.entries[index];
    file.size = size;
    // Needs both a proper last mark and sectors without loss; a chain cut short keeps the size
    // reached so far.
    file.complete = walk.end == ChainEnd::kLast && !damage.incomplete();
    damage.say(fs, index);
    sayEnd(fs, index, walk, fat);
    return index;
}

std::int64_t readByteFatFile(DiskSectors& sectors, const FileGeometry& geometry, const ByteFat& fat,
                             const FileEntry& file, FileBytes bytes, void* context,
                             FileSectorVisit visit, void* visitContext)
{
    if (geometry.sectorSize <= 0 || geometry.sectorSize > kMaxSectorBytes || file.deleted) {
        return 0;
    }
    std::uint8_t data[kMaxSectorBytes];
    // No owners are passed: the listed size already ends where listing met another file's cluster,
    // so the size limit stops the walk there.
    ChainWalk walk(fat, file.first, nullptr, 0);
    std::int64_t handed = 0;
    int cluster = 0;
    int used = 0;
    while (handed < file.size && walk.next(cluster, used)) {
        for (int i = 0; i < used && handed < file.size; ++i) {
            const Place place = placeOf(geometry, cluster, i);
            const SectorRead read = sectors.read(place.c, place.h, place.r, geometry.sizeCode, data,
                                                 geometry.sectorSize);
            // Clears what the read did not fill; otherwise bytes of the previous sector would be
            // handed over as this one's.
            std::fill(data + std::max(read.bytes, 0), data + geometry.sectorSize, 0);
            if (visit != nullptr) {
                const FileSector at{handed,  DiskSectors::trackOf(place.c, place.h),
                                    place.c, place.h,
                                    place.r, geometry.sizeCode};
                // The visitor is told of a sector before its bytes go out, and by returning false
                // keeps them back.
                if (!visit(visitContext, at)) {
                    return handed;
                }
            }
            // A size of 600 with 256-byte sectors is handed over as 256, 256 and 88.
            const int size =
                static_cast<int>(std::min<std::int64_t>(geometry.sectorSize, file.size - handed));
            // A refused piece is not counted in the result.
            if (!bytes(context, data, size)) {
                return handed;
            }
            handed += size;
        }
    }
    return handed;
}
