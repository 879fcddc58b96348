/*
 * Builds a FAT12 volume as one flat run of sectors and turns it into a D88 disk. The constructor
 * zeroes the sectors and writes the boot sector and two FATs; files and directories then take
 * clusters from allocate() and a slot from newEntry(). The links are held unpacked in `table`, and
 * writeFats() packs them into both copies after a change made through setFat() or allocate().
 * d88() comes last, as it copies the bytes as they stand.
 */
#include "fat12_builder.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numeric>

namespace d88test {

// clang-format off
const FatLayout kPc98Layout = {"pc98", 3, 8, 2, 77, 2, 192, 1, 0xFE, 0x20};
const FatLayout kLayout144 = {"mb144", 2, 18, 2, 80, 9, 224, 1, 0xF0, 0x20};
const FatLayout kLayout720 = {"kb720", 2, 9, 2, 80, 3, 112, 2, 0xF9, 0x10};
const FatLayout kLayout640 = {"kb640", 2, 8, 2, 80, 2, 112, 2, 0xFB, 0x10};
const FatLayout kLayout320 = {"kb320", 2, 8, 2, 40, 1, 112, 2, 0xFF, 0x00};
// 72 sectors in all: the boot sector, two FATs of one sector and a root directory of two put the
// data at sector 5, which leaves 67 clusters.
const FatLayout kTinyLayout = {"tiny", 2, 9, 2, 4, 1, 32, 1, 0xF9, 0x10};
// clang-format on

namespace {

constexpr int kEntry = 32;

void le16(std::uint8_t* p, int v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void le32(std::uint8_t* p, std::uint32_t v)
{
    le16(p, static_cast<int>(v & 0xFFFF));
    le16(p + 2, static_cast<int>(v >> 16));
}

// Both parts are padded with blanks to their fixed 8 and 3 bytes, and cut there if longer. Case is
// kept as given.
void putName(std::uint8_t* entry, const std::string& name, const std::string& ext)
{
    std::fill_n(entry, 11, ' ');
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 8), entry);
    std::copy_n(ext.begin(), std::min<std::size_t>(ext.size(), 3), entry + 8);
}

}  // namespace

FatDisk::FatDisk(const FatLayout& l, bool bootParameters) : layout(l)
{
    const int total = l.cylinders * l.heads * l.sectorsPerTrack;
    bytes.assign(static_cast<std::size_t>(total) * sectorSize(), 0);
    // Clusters are numbered from 2, so the table has two entries more than there are clusters.
    table.assign(static_cast<std::size_t>(clusterCount()) + 2, 0);
    // Entry 0 carries the media byte: 0xFE makes it 0xFFE, and with entry 1 the FAT begins FE FF
    // FF.
    table[0] = 0xF00 | l.media;
    table[1] = 0xFFF;
    std::uint8_t* boot = sector(0);
    boot[0] = 0xEB;
    boot[1] = 0x3C;
    boot[2] = 0x90;
    const std::string oem = "WEXTEST ";
    std::copy(oem.begin(), oem.end(), boot + 3);
    if (bootParameters) {
        le16(boot + 0x0B, sectorSize());
        boot[0x0D] = static_cast<std::uint8_t>(l.clusterSectors);
        le16(boot + 0x0E, 1);
        boot[0x10] = 2;
        le16(boot + 0x11, l.rootEntries);
        le16(boot + 0x13, total);
        boot[0x15] = l.media;
        le16(boot + 0x16, l.sectorsPerFat);
        le16(boot + 0x18, l.sectorsPerTrack);
        le16(boot + 0x1A, l.heads);
    }
    // In a smaller sector, offset 510 would fall outside the boot sector.
    if (sectorSize() >= 512) {
        boot[510] = 0x55;
        boot[511] = 0xAA;
    }
    writeFats();
}

int FatDisk::rootSector() const
{
    return 1 + 2 * layout.sectorsPerFat;
}

int FatDisk::firstDataSector() const
{
    // Rounded up to whole sectors. In kLayout720 the root starts at sector 7 and its 112 entries
    // of 32 bytes fill 7 sectors, so the data begins at 14.
    return rootSector() + (layout.rootEntries * kEntry + sectorSize() - 1) / sectorSize();
}

int FatDisk::clusterCount() const
{
    const int total = layout.cylinders * layout.heads * layout.sectorsPerTrack;
    return (total - firstDataSector()) / layout.clusterSectors;
}

void FatDisk::writeFats()
{
    for (int copy = 0; copy < 2; ++copy) {
        std::uint8_t* fatBytes = sector(1 + copy * layout.sectorsPerFat);
        // Both copies are rebuilt whole from `table`, so bytes written straight into a FAT are
        // lost at the next setFat() or allocate().
        std::memset(fatBytes, 0, static_cast<std::size_t>(layout.sectorsPerFat) * sectorSize());
        for (std::size_t c = 0; c < table.size(); ++c) {
            // Two 12-bit entries share three bytes. Entries 2 = 0x003 and 3 = 0xFFF start at bytes
            // 3 and 4 and give 03 F0 FF; the masks keep the neighbour's half of the shared byte.
            const std::size_t at = c * 3 / 2;
            if ((c & 1) != 0) {
                fatBytes[at] = static_cast<std::uint8_t>((fatBytes[at] & 0x0F) | (table[c] << 4));
                fatBytes[at + 1] = static_cast<std::uint8_t>(table[c] >> 4);
            } else {
                fatBytes[at] = static_cast<std::uint8_t>(table[c]);
                fatBytes[at + 1] =
                    static_cast<std::uint8_t>((fatBytes[at + 1] & 0xF0) | (table[c] >> 8 & 0x0F));
            }
        }
    }
}

void FatDisk::setFat(int cluster, int value)
{
    table[static_cast<std::size_t>(cluster)] = value;
    writeFats();
}

int FatDisk::fat(int cluster) const
{
    return table[static_cast<std::size_t>(cluster)];
}

int FatDisk::allocate(int clusters)
{
    // An empty file has no chain, and its directory entry holds cluster 0.
    if (clusters == 0) {
        return 0;
    }
    const int first = nextCluster;
    // The clusters are consecutive, which addFile() relies on. Three clusters from 5 give 5 to 6,
    // 6 to 7, and 0xFFF in 7 as the end of the chain. The caller must see that the disk has room.
    for (int i = 0; i < clusters; ++i) {
        table[static_cast<std::size_t>(first) + static_cast<std::size_t>(i)] =
            i + 1 < clusters ? first + i + 1 : 0xFFF;
    }
    nextCluster += clusters;
    writeFats();
    return first;
}

std::uint8_t* FatDisk::clusterData(int cluster)
{
    return sector(firstDataSector() + (cluster - 2) * layout.clusterSectors);
}

std::uint8_t* FatDisk::entry(int directory, int index)
{
    // Directory 0 is the root; another value is the directory's first cluster. Slots are reached
    // by plain offset without following the FAT.
    return (directory == 0 ? sector(rootSector()) : clusterData(directory)) +
           static_cast<std::ptrdiff_t>(index) * kEntry;
}

std::uint8_t* FatDisk::newEntry(int directory)
{
    // A first byte of 0 marks a slot never used; one marked deleted is not taken again. The loop
    // has no other end, so the directory must still hold a zero slot.
    for (int i = 0;; ++i) {
        std::uint8_t* e = entry(directory, i);
        if (e[0] == 0) {
            return e;
        }
    }
}

int FatDisk::addFile(int directory, const std::string& name, const std::string& ext,
                     const Bytes& data, std::uint8_t attributes)
{
    // Rounded up: 1500 bytes in clusters of 1024 take 2, and empty data takes none.
    const int clusters = static_cast<int>((data.size() + clusterBytes() - 1) / clusterBytes());
    const int first = allocate(clusters);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const int cluster = first + static_cast<int>(i / clusterBytes());
        clusterData(cluster)[i % clusterBytes()] = data[i];
    }
    std::uint8_t* e = newEntry(directory);
    putName(e, name, ext);
    e[11] = attributes;
    // Seconds are stored halved and years count from 1980, so 28 becomes 14 and 1995 becomes 15.
    le16(e + 0x16, 12 << 11 | 34 << 5 | 28 / 2);      // 12:34:28
    le16(e + 0x18, (1995 - 1980) << 9 | 3 << 5 | 4);  // 1995-03-04
    le16(e + 0x1A, first);
    le32(e + 0x1C, static_cast<std::uint32_t>(data.size()));
    return first;
}

int FatDisk::addDirectory(int directory, const std::string& name)
{
    const int first = allocate(1);
    std::uint8_t* e = newEntry(directory);
    putName(e, name, "");
    e[11] = 0x10;
    le16(e + 0x18, (2001 - 1980) << 9 | 1 << 5 | 2);
    le16(e + 0x1A, first);
    std::uint8_t* dot = entry(first, 0);
    putName(dot, ".", "");
    dot[11] = 0x10;
    le16(dot + 0x1A, first);
    std::uint8_t* dotdot = entry(first, 1);
    putName(dotdot, "..", "");
    dotdot[11] = 0x10;
    // A parent that is the root is written as 0, the same value callers pass for it.
    le16(dotdot + 0x1A, directory);
    return first;
}

int FatDisk::addLongNamed(int directory, const std::u16string& longName, const std::string& name,
                          const std::string& ext, const Bytes& data)
{
    std::uint8_t shortName[11];
    putName(shortName, name, ext);
    const std::uint8_t sum =
        std::accumulate(std::begin(shortName), std::end(shortName), std::uint8_t{0},
                        [](std::uint8_t a, std::uint8_t b) {
                            // The sum is rotated right by one bit and the next byte added, modulo
                            // 256: after 'A' (0x41), 'B' gives 0xA0 + 0x42 = 0xE2. It ties the
                            // long name's pieces to their short entry.
                            return static_cast<std::uint8_t>(((a & 1) << 7) + (a >> 1) + b);
                        });
    const int pieces = static_cast<int>((longName.size() + 12) / 13);
    static const int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    // Pieces are stored last first, before the short entry: a name of 20 units takes two, numbered
    // 0x42 and 0x01. These nonzero bytes also make newEntry() move on to the next slot.
    for (int p = pieces; p >= 1; --p) {
        std::uint8_t* e = newEntry(directory);
        e[0] = static_cast<std::uint8_t>(p | (p == pieces ? 0x40 : 0));
        e[11] = 0x0F;
        e[13] = sum;
        for (int i = 0; i < 13; ++i) {
            const std::size_t at =
                static_cast<std::size_t>(p - 1) * 13 + static_cast<std::size_t>(i);
            // A name of 15 units leaves two units, a 0 and ten 0xFFFF in its second piece; one of
            // exactly 13 fills its piece with no 0.
            const int unit = at < longName.size()    ? longName[at]
                             : at == longName.size() ? 0
                                                     : 0xFFFF;
            le16(e + kOffsets[i], unit);
        }
    }
    return addFile(directory, name, ext, data);
}

Disk FatDisk::d88() const
{
    Disk disk;
    disk.name = "FAT12";
    disk.media = layout.d88Media;
    const int n = layout.sizeCode;
    for (int c = 0; c < layout.cylinders; ++c) {
        for (int h = 0; h < layout.heads; ++h) {
            Track track;
            for (int r = 1; r <= layout.sectorsPerTrack; ++r) {
                // Sectors run through each side of a cylinder in turn, with R from 1: at 9 to a
                // track and two sides, C 1 H 0 R 1 is sector 18.
                const std::size_t s = static_cast<std::size_t>(
                    (c * layout.heads + h) * layout.sectorsPerTrack + r - 1);
                Sector record;
                record.c = static_cast<std::uint8_t>(c);
                record.h = static_cast<std::uint8_t>(h);
                record.r = static_cast<std::uint8_t>(r);
                record.n = static_cast<std::uint8_t>(n);
                const std::size_t size = std::size_t{128} << n;
                record.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(s * size),
                                   bytes.begin() + static_cast<std::ptrdiff_t>((s + 1) * size));
                track.push_back(record);
            }
            // Track places go two to a cylinder, whatever the number of heads in the layout.
            disk.tracks[2 * c + h] = track;
        }
    }
    return disk;
}

}  // namespace d88test
