/*
 * Keeps a disk as one flat array of 256-byte logical sectors and writes the FAT, directory entries
 * and file data straight into it. The constructor formats the array from a row of the layout
 * table. addFile and addDirectory then write an entry and its FAT marks through the same setters a
 * test can call. The caller picks every cluster and entry place, so a later write replaces an
 * earlier one. disk() cuts the array into tracks last, as a copy.
 */
#include "hubasic_builder.h"

#include <algorithm>
#include <stdexcept>

namespace hutest {

namespace {

// Clusters one FAT sector describes: its first 128 bytes hold low bytes, and the other 128 the
// high bytes on larger disks.
constexpr int kFatSpan = 128;
constexpr int kEntrySize = 32;

}  // namespace

const std::vector<Layout>& layouts()
{
    // clang-format off
    static const std::vector<Layout> rows = {
        {"2D",  0x00, 40, 16, 80,  14, 1, 16, 2},
        {"2DD", 0x10, 80, 16, 160, 14, 2, 16, 2},
        {"2HD", 0x20, 77, 26, 250, 28, 2, 32, 3},
    };
    // clang-format on
    return rows;
}

// The reference stays valid because the table is static; an unknown name throws.
const Layout& layout(const std::string& name)
{
    const auto& rows = layouts();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const Layout& each) { return name == each.name; });
    if (row == rows.end()) {
        throw std::invalid_argument(name);
    }
    return *row;
}

HuDisk::HuDisk(const Layout& layout)
    : shape(layout),
      data(static_cast<std::size_t>(layout.cylinders * 2 * layout.sectorsPerTrack * kSector), 0)
{
    // Table places past the last cluster are marked used: on 2D, 80 to 127.
    for (int i = layout.clusters; i < layout.fatSectors * kFatSpan; ++i) {
        setFatByte(i, 0x8F);
    }
    setFatByte(0, 0x01);
    for (int i = 1; i < layout.reserved; ++i) {
        setFatByte(i, 0x8F);
    }
    // The root directory takes one cluster, inside the reserved ones marked above.
    std::fill_n(sector(layout.directorySector), kCluster, 0xFF);
}

void HuDisk::setFatByte(int cluster, std::uint8_t value)
{
    sector(shape.fatSector + cluster / kFatSpan)[cluster % kFatSpan] = value;
}

// With 160 clusters, linking 130 to 200 writes 0x48 at byte 2 and 1 at byte 130 of the second FAT
// sector.
void HuDisk::setNext(int cluster, int next)
{
    std::uint8_t* fatSector = sector(shape.fatSector + cluster / kFatSpan);
    if (shape.clusters > kFatSpan) {
        fatSector[cluster % kFatSpan] = static_cast<std::uint8_t>(next & 0x7F);
        fatSector[kFatSpan + cluster % kFatSpan] = static_cast<std::uint8_t>(next >> 7);
    } else {
        fatSector[cluster % kFatSpan] = static_cast<std::uint8_t>(next);
    }
}

// Takes 1 to 16 sectors, giving 0x80 to 0x8F; the high byte is left as it was.
void HuDisk::setFatEnd(int cluster, int usedSectors)
{
    setFatByte(cluster, static_cast<std::uint8_t>(0x80 | (usedSectors - 1)));
}

void HuDisk::putEntry(int directory, int index, const EntryFields& fields, int first)
{
    std::uint8_t* e = sector(directory) + static_cast<std::ptrdiff_t>(index) * kEntrySize;
    std::fill_n(e, kEntrySize, 0);
    e[0] = fields.mode;
    // Sixteen spaces pad both the 13-byte name and the 3-byte extension after it.
    std::fill_n(e + 1, 16, 0x20);
    std::copy_n(fields.name.begin(), std::min<std::size_t>(13, fields.name.size()), e + 1);
    std::copy_n(fields.extension.begin(), std::min<std::size_t>(3, fields.extension.size()),
                e + 14);
    e[0x11] = fields.password;
    e[0x12] = static_cast<std::uint8_t>(fields.size);
    e[0x13] = static_cast<std::uint8_t>(fields.size >> 8);
    e[0x14] = static_cast<std::uint8_t>(fields.load);
    e[0x15] = static_cast<std::uint8_t>(fields.load >> 8);
    e[0x16] = static_cast<std::uint8_t>(fields.exec);
    e[0x17] = static_cast<std::uint8_t>(fields.exec >> 8);
    std::copy_n(fields.date, 5, e + 0x18);
    // The start cluster is split at bit 7 on every layout, unlike the FAT links.
    e[0x1E] = static_cast<std::uint8_t>(first & 0x7F);
    e[0x1F] = static_cast<std::uint8_t>(first >> 7);
}

int HuDisk::addFile(int directory, int index, const EntryFields& fields, const Bytes& content,
                    int first)
{
    EntryFields stored = fields;
    if (stored.size < 0) {
        stored.size = static_cast<int>(content.size());
    }
    putEntry(directory, index, stored, first);
    // Empty content still takes one sector, so it has a cluster to end in. 6000 bytes take 24
    // sectors in 2 clusters, and the last is marked 0x87 for 8 sectors.
    const int used = std::max<int>(1, static_cast<int>((content.size() + kSector - 1) / kSector));
    const int clusters = (used + kClusterSectors - 1) / kClusterSectors;
    std::copy(content.begin(), content.end(), sector(sectorOf(first)));
    for (int i = 0; i < clusters - 1; ++i) {
        setNext(first + i, first + i + 1);
    }
    setFatEnd(first + clusters - 1, used - (clusters - 1) * kClusterSectors);
    return first + clusters;
}

int HuDisk::addDirectory(int directory, int index, const std::string& name, int cluster)
{
    EntryFields fields;
    fields.mode = 0x80;
    fields.name = name;
    fields.size = 0;
    putEntry(directory, index, fields, cluster);
    setFatEnd(cluster, kClusterSectors);
    std::fill_n(sector(sectorOf(cluster)), kCluster, 0xFF);
    // This sector is what putEntry and addFile take as `directory` to fill the new one.
    return sectorOf(cluster);
}

d88test::Disk HuDisk::disk() const
{
    d88test::Disk out;
    out.name = shape.name;
    out.media = shape.media;
    const int tracks = shape.cylinders * 2;
    for (int t = 0; t < tracks; ++t) {
        d88test::Track track;
        for (int r = 1; r <= shape.sectorsPerTrack; ++r) {
            d88test::Sector s;
            s.c = static_cast<std::uint8_t>(t / 2);
            s.h = static_cast<std::uint8_t>(t % 2);
            s.r = static_cast<std::uint8_t>(r);
            s.n = 1;
            // R counts from 1 but the array from 0: on 2D, logical sector 16 becomes C 0, H 1, R
            // 1.
            const std::size_t at =
                (static_cast<std::size_t>(t) * shape.sectorsPerTrack + r - 1) * kSector;
            s.data.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                          data.begin() + static_cast<std::ptrdiff_t>(at + kSector));
            track.push_back(s);
        }
        out.tracks[t] = track;
    }
    return out;
}

}  // namespace hutest
