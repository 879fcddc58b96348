/*
 * Builds whole floppy disks in memory from a table of layouts, for tests to lay files on and then
 * damage. Construction fills the sectors with seeded noise and writes an empty directory and FAT
 * over it; addFile then takes free clusters, links them in the FAT and writes the next directory
 * entry. These steps share one list of sectors, indexed by logical sector number, and find their
 * places through the chosen layout. Record edits are kept apart from that list and applied only
 * while disk() makes the track records, so disk() can be called both before and after a change.
 */
#include "basic_disks.h"

#include <algorithm>
#include <iterator>

namespace d88test {

namespace {

constexpr int kSectorSize = 256;
constexpr int kFmSectorSize = 128;
constexpr std::uint8_t kReserved = 0xFE;
// Fills unused directory entries and the FAT sector's bytes outside the cluster range, whatever
// the system's own free mark is.
constexpr std::uint8_t kUnused = 0xFF;
constexpr std::uint8_t kSingleDensity = 0x40;

// clang-format off
const BasicLayout kLayouts[] = {
    // system, title, media, cylinders, sectors, cluster, clusters, data, FAT, copies, FAT offset,
    // directory, its sectors, entry, bias, last base, free, reserved
    {BasicSystem::kN88Basic2D, "N88-BASIC 2D", 0x00, 40, 16, 8, 160, 0,
     37 * 16 + 13, 3, 0, 37 * 16, 12, 16, 0, 0xC0, 0xFF, 74, 2},
    {BasicSystem::kN88Basic2DD, "N88-BASIC 2DD", 0x10, 80, 16, 16, 160, 0,
     80 * 16 + 13, 3, 0, 80 * 16, 12, 16, 0, 0xC0, 0xFF, 80, 1},
    {BasicSystem::kN88Basic2HD, "N88-BASIC 2HD", 0x20, 77, 26, 26, 154, 0,
     70 * 26 + 23, 3, 0, 70 * 26, 22, 16, 0, 0xC0, 0xFF, 70, 1},
    {BasicSystem::kFBasic2D, "F-BASIC 2D", 0x00, 40, 16, 8, 152, 64,
     32, 1, 5, 35, 29, 32, 1, 0xC0, 0xFF, 0, 0},
    // As Hu-BASIC lays a 2D disk: clusters of a track side, the FAT in
    // sector 15 of the first track with 0x80 + the used sectors - 1 as its
    // last marks and 0x00 for free, the directory in the second track side.
    {BasicSystem::kHuBasic2D, "Hu-BASIC 2D", 0x00, 40, 16, 16, 80, 0,
     14, 1, 0, 16, 16, 32, 1, 0x80, 0x00, 0, 2},
};
// clang-format on

}  // namespace

// The reference is to a row of the static table, so a BasicDisk can keep its address for life. A
// system with no row gets the first one.
const BasicLayout& basicLayout(BasicSystem system)
{
    const BasicLayout* found =
        std::find_if(std::begin(kLayouts), std::end(kLayouts),
                     [system](const BasicLayout& layout) { return layout.system == system; });
    return found != std::end(kLayouts) ? *found : kLayouts[0];
}

BasicDisk::BasicDisk(BasicSystem system) : shape(&basicLayout(system))
{
    const int count = shape->cylinders * 2 * shape->sectorsPerTrack;
    for (int logical = 0; logical < count; ++logical) {
        // The seed depends on the sector number alone, so each build of a layout starts from the
        // same bytes.
        sectors.push_back(randomBytes(static_cast<std::size_t>(sectorSize(logical)),
                                      static_cast<std::uint32_t>(logical) + 7));
    }
    for (int i = 0; i < shape->directorySectors; ++i) {
        std::fill(sectors[shape->directorySector + i].begin(),
                  sectors[shape->directorySector + i].end(), kUnused);
    }
    for (int copy = 0; copy < shape->fatCopies; ++copy) {
        Bytes& table = sectors[shape->fatSector + copy];
        std::fill(table.begin(), table.end(), kUnused);
        // Only the cluster range gets the free mark. This second fill matters for Hu-BASIC, where
        // free is 0x00 and the bytes after its 80 clusters stay 0xFF.
        std::fill(table.begin() + shape->fatOffset,
                  table.begin() + shape->fatOffset + shape->clusterCount, shape->freeByte);
    }
    switch (system) {
    case BasicSystem::kFBasic2D: {
        // Logical sector 2 is cylinder 0, side 0, R 3. It holds the ID, an 'S' and two spaces,
        // with the rest zero.
        Bytes& id = sectors[2];
        std::fill(id.begin(), id.end(), 0);
        id[0] = 'S';
        id[1] = ' ';
        id[2] = ' ';
        sectors[shape->fatSector][0] = 0x00;
        break;
    }
    case BasicSystem::kHuBasic2D:
        // The system's own chain: cluster 0 links to 1, and 0x8F ends it with 0x8F - 0x80 + 1 = 16
        // sectors used. Cluster 1 is logical sectors 16 to 31, the directory, so neither is free
        // for files.
        setFat(0, 0x01);
        setFat(1, 0x8F);
        break;
    default:
        for (int i = 0; i < shape->reservedCount; ++i) {
            setFat(shape->reservedFirst + i, kReserved);
        }
        // Cluster 0 is the track of 128-byte sectors, too small for addFile's 256-byte steps. It
        // is outside the layout's reservedCount, so sums of free clusters must take it off
        // separately.
        if (system == BasicSystem::kN88Basic2HD) {
            setFat(0, kReserved);  // the single-density track
        }
        break;
    }
}

// Only the first track side of a 2HD disk, logical sectors 0 to 25, has the short sectors.
int BasicDisk::sectorSize(int logical) const
{
    const bool fmTrack =
        shape->system == BasicSystem::kN88Basic2HD && logical < shape->sectorsPerTrack;
    return fmTrack ? kFmSectorSize : kSectorSize;
}

// Sectors run along side 0, then side 1, then the next cylinder, with R counted from 1. With 16
// sectors a track, logical 605 gives c = 605 / 32 = 18, h = 37 % 2 = 1 and r = 13 + 1 = 14.
void BasicDisk::place(int logical, int& c, int& h, int& r) const
{
    c = logical / (2 * shape->sectorsPerTrack);
    h = logical / shape->sectorsPerTrack % 2;
    r = logical % shape->sectorsPerTrack + 1;
}

Bytes& BasicDisk::sector(int logical)
{
    return sectors[static_cast<std::size_t>(logical)];
}

// Keeps the copies alike; to make them differ, write to one copy through sector(). The cluster is
// not checked against the layout.
void BasicDisk::setFat(int cluster, std::uint8_t value)
{
    for (int copy = 0; copy < shape->fatCopies; ++copy) {
        sectors[shape->fatSector + copy][shape->fatOffset + cluster] = value;
    }
}

std::uint8_t BasicDisk::fat(int cluster) const
{
    return sectors[shape->fatSector][shape->fatOffset + cluster];
}

// Entries are 16 or 32 bytes, so none crosses a sector. N88-BASIC's entry 20 is at byte 320:
// directory sector 1, byte 64. The pointer leads into the disk's own bytes, so writing through it
// changes the disk.
std::uint8_t* BasicDisk::entry(int index)
{
    const int at = index * shape->entrySize;
    return sectors[shape->directorySector + at / kSectorSize].data() + at % kSectorSize;
}

// The byte offsets must match those addFile writes for each system.
int BasicDisk::firstCluster(int index)
{
    const std::uint8_t* stored = entry(index);
    switch (shape->system) {
    case BasicSystem::kFBasic2D: return stored[14];
    case BasicSystem::kHuBasic2D: return stored[30];
    default: return stored[10];
    }
}

// Looks only past `after` and does not wrap round; -1 starts at cluster 0.
int BasicDisk::freeCluster(int after) const
{
    for (int cluster = after + 1; cluster < shape->clusterCount; ++cluster) {
        if (fat(cluster) == shape->freeByte) {
            return cluster;
        }
    }
    return -1;
}

int BasicDisk::addFile(const std::string& name, const Bytes& data, int kind, bool ascii)
{
    if (kind < 0) {
        kind = shape->system == BasicSystem::kFBasic2D    ? 0x00
               : shape->system == BasicSystem::kHuBasic2D ? 0x01
                                                          : 0x80;
    }
    const int clusterBytes = shape->clusterSectors * kSectorSize;
    // An empty file still takes one sector. On N88-BASIC 2D, 3000 bytes need 12 sectors and so (12
    // + 7) / 8 = 2 clusters.
    const int sectorsUsed =
        std::max(1, static_cast<int>((data.size() + kSectorSize - 1) / kSectorSize));
    const int clusters = (sectorsUsed + shape->clusterSectors - 1) / shape->clusterSectors;
    const int capacity = shape->directorySectors * kSectorSize / shape->entrySize;
    if (entries >= capacity) {
        return -1;
    }
    int first = -1;
    int previous = -1;
    for (int i = 0; i < clusters; ++i) {
        const int cluster = freeCluster(previous < 0 ? -1 : previous);
        // Running out here leaves the clusters already taken marked in the FAT, with no entry
        // written.
        if (cluster < 0) {
            return -1;
        }
        if (previous >= 0) {
            setFat(previous, static_cast<std::uint8_t>(cluster));
        } else {
            first = cluster;
        }
        setFat(cluster, shape->lastBase);  // taken; its mark follows
        for (int s = 0; s < shape->clusterSectors; ++s) {
            const std::size_t from =
                static_cast<std::size_t>(i) * static_cast<std::size_t>(clusterBytes) +
                static_cast<std::size_t>(s) * kSectorSize;
            Bytes& out = sectors[shape->firstDataSector + cluster * shape->clusterSectors + s];
            for (std::size_t b = 0; b < out.size(); ++b) {
                // Zeros fill the last cluster to its end, so tests know what follows a file's data
                // in its last sector.
                out[b] = from + b < data.size() ? data[from + b] : 0;
            }
        }
        previous = cluster;
    }
    // For the 12 sectors above, the last cluster uses 12 - 8 = 4. N88-BASIC marks it 0xC4, and
    // F-BASIC, whose bias is 1, 0xC3.
    const int lastUsed = sectorsUsed - (clusters - 1) * shape->clusterSectors;
    setFat(previous, static_cast<std::uint8_t>(shape->lastBase + lastUsed - shape->lastBias));

    std::uint8_t* stored = entry(entries);
    // Bytes the N88-BASIC and F-BASIC cases below do not set stay 0xFF; Hu-BASIC clears its entry
    // again to zero. Longer names are cut at the field's width.
    std::fill(stored, stored + shape->entrySize, kUnused);
    switch (shape->system) {
    case BasicSystem::kFBasic2D:
        for (int i = 0; i < 8; ++i) {
            stored[i] =
                i < static_cast<int>(name.size()) ? static_cast<std::uint8_t>(name[i]) : ' ';
        }
        std::fill(stored + 8, stored + 11, 0);
        stored[11] = static_cast<std::uint8_t>(kind);
        stored[12] = ascii ? 0xFF : 0x00;
        stored[13] = 0x00;
        stored[14] = static_cast<std::uint8_t>(first);
        stored[15] = 0x00;
        break;
    case BasicSystem::kHuBasic2D:
        std::fill(stored, stored + shape->entrySize, 0);
        stored[0] = static_cast<std::uint8_t>(kind);
        for (int i = 0; i < 16; ++i) {
            stored[1 + i] =
                i < static_cast<int>(name.size()) ? static_cast<std::uint8_t>(name[i]) : ' ';
        }
        stored[17] = ' ';
        // The length in bytes, low byte first: 3000 is 0x0BB8, stored as 0xB8, 0x0B.
        stored[18] = static_cast<std::uint8_t>(data.size());
        stored[19] = static_cast<std::uint8_t>(data.size() >> 8);
        stored[30] = static_cast<std::uint8_t>(first);
        break;
    default:
        for (int i = 0; i < 9; ++i) {
            stored[i] =
                i < static_cast<int>(name.size()) ? static_cast<std::uint8_t>(name[i]) : ' ';
        }
        stored[9] = static_cast<std::uint8_t>(kind);
        stored[10] = static_cast<std::uint8_t>(first);
        break;
    }
    return entries++;
}

Disk BasicDisk::disk() const
{
    Disk out;
    out.name = shape->title;
    out.media = shape->media;
    const int perTrack = shape->sectorsPerTrack;
    for (int track = 0; track < shape->cylinders * 2; ++track) {
        Track records;
        for (int i = 0; i < perTrack; ++i) {
            const int logical = track * perTrack + i;
            Sector record;
            int c = 0;
            int h = 0;
            int r = 0;
            place(logical, c, h, r);
            record.c = static_cast<std::uint8_t>(c);
            record.h = static_cast<std::uint8_t>(h);
            record.r = static_cast<std::uint8_t>(r);
            // The size code follows the layout, not the data, so a record cut short by an edit
            // still claims its full size.
            record.n = sectorSize(logical) == kSectorSize ? 1 : 0;
            record.density = record.n == 0 ? kSingleDensity : 0;
            record.data = sectors[static_cast<std::size_t>(logical)];
            bool dropped = false;
            // Edits apply in the order they were made: a later one replaces status and deleted
            // mark, while a drop or a cut stays in force. They touch the copy in `record`, never
            // the stored sectors.
            for (const RecordEdit& change : edits) {
                if (change.logical != logical) {
                    continue;
                }
                dropped = dropped || change.drop;
                record.status = change.status;
                record.deleted = change.deleted;
                if (change.keep >= 0 && change.keep < static_cast<int>(record.data.size())) {
                    record.data.resize(static_cast<std::size_t>(change.keep));
                }
            }
            if (!dropped) {
                records.push_back(record);
            }
        }
        out.tracks[track] = records;
    }
    return out;
}

}  // namespace d88test
