#include "files/byte_fat.h"

#include <algorithm>
#include <cstring>

#include "files/file_findings.h"

namespace {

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
        if (over) {
            return false;
        }
        if (at < 0 || at >= fat.clusterCount) {
            return finish(ChainEnd::kLeavesDisk);
        }
        const int bit = 1 << (at % kBitsPerByte);
        if ((seen[at / kBitsPerByte] & bit) != 0) {
            return finish(ChainEnd::kLoop);
        }
        if (owners != nullptr && owners[at] >= 0 && owners[at] != owner) {
            return finish(ChainEnd::kCrossLinked);
        }
        switch (fat.kind(at)) {
        case ByteFatKind::kFree: return finish(ChainEnd::kFree);
        case ByteFatKind::kReserved: return finish(ChainEnd::kReserved);
        case ByteFatKind::kInvalid: return finish(ChainEnd::kInvalid);
        case ByteFatKind::kLast:
            sectors = fat.usedSectors(at);
            end = ChainEnd::kLast;
            over = true;
            break;
        case ByteFatKind::kNext: sectors = fat.clusterSectors; break;
        }
        seen[at / kBitsPerByte] |= bit;
        if (owners != nullptr) {
            owners[at] = static_cast<std::int16_t>(owner);
        }
        cluster = at;
        stop = at;
        at = fat.entry[at];
        return true;
    }

    ChainEnd end = ChainEnd::kLast;
    int stop = -1;

private:
    bool finish(ChainEnd why)
    {
        end = why;
        stop = at;
        over = true;
        return false;
    }

    const ByteFat& fat;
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
    const int sector = geometry.firstDataSector + cluster * geometry.clusterSectors + index;
    const int perCylinder = geometry.heads * geometry.sectorsPerTrack;
    return {sector / perCylinder, sector / geometry.sectorsPerTrack % geometry.heads,
            geometry.firstRecord + sector % geometry.sectorsPerTrack};
}

bool damaged(SectorState state)
{
    return state != SectorState::kGood && state != SectorState::kDeleted;
}

// Damaged sectors one after another in a file, said as one finding.
class DamageRun {
public:
    DamageRun(FileSystem& fs, int entry) : fs(fs), entry(entry) {}

    void add(const SectorRead& read, std::int64_t offset, int size, const Place& place)
    {
        if (count > 0 &&
            (read.state != state || read.status != status || offset != start + bytes)) {
            flush();
        }
        if (count == 0) {
            state = read.state;
            status = read.status;
            start = offset;
            bytes = 0;
            first = place;
        }
        ++count;
        bytes += size;
    }

    void flush()
    {
        if (count > 0) {
            addSectorFinding(fs, entry, state, status, start, bytes, first.c, first.h, first.r);
        }
        count = 0;
    }

private:
    FileSystem& fs;
    int entry;
    int count = 0;
    SectorState state = SectorState::kGood;
    std::uint8_t status = 0;
    std::int64_t start = 0;
    std::int64_t bytes = 0;
    Place first{0, 0, 0};
};

}  // namespace

ByteFatKind ByteFat::kind(int cluster) const
{
    const std::uint8_t value = entry[cluster];
    if (value < kByteFatLast) {
        return ByteFatKind::kNext;  // past the disk's clusters when clusterCount or more
    }
    if (value == kByteFatFree) {
        return ByteFatKind::kFree;
    }
    if (value == kByteFatReserved || value == kByteFatBad) {
        return ByteFatKind::kReserved;
    }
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
        if (found == ByteFatKind::kInvalid ||
            (found == ByteFatKind::kNext && entry[cluster] >= clusterCount)) {
            return false;
        }
    }
    return true;
}

void listByteFatFile(DiskSectors& sectors, const FileGeometry& geometry, const ByteFat& fat,
                     FileSystem& fs, int entry, int first, std::int16_t* owners)
{
    FileEntry& file = fs.entries[entry];
    ChainWalk walk(fat, first, owners, entry);
    DamageRun run(fs, entry);
    std::int64_t size = 0;
    bool whole = true;
    int cluster = 0;
    int used = 0;
    while (walk.next(cluster, used)) {
        for (int i = 0; i < used; ++i) {
            const Place place = placeOf(geometry, cluster, i);
            const SectorRead read =
                sectors.probe(place.c, place.h, place.r, geometry.sizeCode, geometry.sectorSize);
            if (damaged(read.state)) {
                run.add(read, size, geometry.sectorSize, place);
                whole = false;
            } else {
                run.flush();
            }
            size += geometry.sectorSize;
        }
    }
    run.flush();
    if (walk.end != ChainEnd::kLast) {
        addChainFinding(fs, entry, walk.end, walk.stop, size);
        whole = false;
    }
    file.size = size;
    file.sizeFrom = SizeFrom::kSectors;
    file.complete = whole;
}

std::int64_t readByteFatFile(DiskSectors& sectors, const FileGeometry& geometry, const ByteFat& fat,
                             const FileEntry& file, FileBytes bytes, void* context,
                             FileSectorVisit visit, void* visitContext)
{
    if (geometry.sectorSize <= 0 || geometry.sectorSize > kMaxSectorBytes || file.deleted) {
        return 0;
    }
    std::uint8_t data[kMaxSectorBytes];
    ChainWalk walk(fat, file.first, nullptr, 0);
    std::int64_t handed = 0;
    int cluster = 0;
    int used = 0;
    while (handed < file.size && walk.next(cluster, used)) {
        for (int i = 0; i < used && handed < file.size; ++i) {
            const Place place = placeOf(geometry, cluster, i);
            const SectorRead read = sectors.read(place.c, place.h, place.r, geometry.sizeCode, data,
                                                 geometry.sectorSize);
            std::fill(data + std::max(read.bytes, 0), data + geometry.sectorSize, 0);
            if (visit != nullptr) {
                const FileSector at{handed,  DiskSectors::trackOf(place.c, place.h),
                                    place.c, place.h,
                                    place.r, geometry.sizeCode};
                if (!visit(visitContext, at)) {
                    return handed;
                }
            }
            const int size =
                static_cast<int>(std::min<std::int64_t>(geometry.sectorSize, file.size - handed));
            if (!bytes(context, data, size)) {
                return handed;
            }
            handed += size;
        }
    }
    return handed;
}
