// Builds Hu-BASIC disks in memory for the tests: a disk of each layout as
// a run of logical sectors, formatted as Hu-BASIC formats one, with files
// and directories written into it, then laid out on D88 tracks. Any byte
// can be set by hand for a damaged disk.
#ifndef WEXELCUT_TESTS_HUBASIC_BUILDER_H
#define WEXELCUT_TESTS_HUBASIC_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "d88_builder.h"

namespace hutest {

using d88test::Bytes;

// The layouts as the builder writes them, independently of the module's
// table: a wrong place in either shows as a disk not read.
struct Layout {
    const char* name;
    std::uint8_t media;
    int cylinders;
    int sectorsPerTrack;
    int clusters;
    int fatSector;
    int fatSectors;
    int directorySector;
    int reserved;
};
const std::vector<Layout>& layouts();
const Layout& layout(const std::string& name);

constexpr int kSector = 256;
constexpr int kClusterSectors = 16;
constexpr int kCluster = kSector * kClusterSectors;

struct EntryFields {
    std::uint8_t mode = 0x01;
    std::string name;  // bytes, padded to 13 with spaces
    std::string extension;
    std::uint8_t password = 0x20;
    int size = -1;  // -1: the data's size
    int load = 0;
    int exec = 0;
    std::uint8_t date[5] = {0x86, 0x41, 0x23, 0x12, 0x34};  // 1986-04-23 12:34
};

class HuDisk {
public:
    explicit HuDisk(const Layout& layout);

    const Layout& layout() const { return shape; }
    Bytes& sectors() { return data; }
    std::uint8_t* sector(int logical) { return &data[static_cast<std::size_t>(logical) * kSector]; }

    // Cluster i's FAT entry: a byte as stored (0x00 free, 0x8x an end
    // mark), or the next cluster, its bits past 7 in the high byte where
    // the disk has more than 128 clusters.
    void setFatByte(int cluster, std::uint8_t value);
    void setNext(int cluster, int next);
    void setFatEnd(int cluster, int usedSectors);

    // The entry's 32 bytes at place `index` of the directory starting at
    // logical sector `directory`.
    void putEntry(int directory, int index, const EntryFields& fields, int first);

    // Writes `content` into clusters first, first + 1, ... chained, the
    // last's end mark counting its used sectors, and its entry; returns the
    // cluster after the last.
    int addFile(int directory, int index, const EntryFields& fields, const Bytes& content,
                int first);
    // A subdirectory of one cluster, its entries all 0xFF; returns its
    // first logical sector.
    int addDirectory(int directory, int index, const std::string& name, int cluster);

    int rootSector() const { return shape.directorySector; }
    static int sectorOf(int cluster) { return cluster * kClusterSectors; }

    // The D88 disk: C, H, R from 1, N 1 for each sector.
    d88test::Disk disk() const;
    Bytes image() const { return disk().bytes(); }

private:
    Layout shape;
    Bytes data;
};

}  // namespace hutest

#endif
