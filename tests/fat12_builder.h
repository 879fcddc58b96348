// FAT12 disks built in memory for the tests: a layout from a table, files
// and directories put in its root or a subdirectory, any FAT entry or
// directory byte set as a case needs, and the disk given as a D88 disk or
// as raw sectors (as mtools reads it).
#ifndef WEXELCUT_TESTS_FAT12_BUILDER_H
#define WEXELCUT_TESTS_FAT12_BUILDER_H

#include <cstdint>
#include <string>

#include "d88_builder.h"

namespace d88test {

struct FatLayout {
    const char* name;
    int sizeCode;
    int sectorsPerTrack;
    int heads;
    int cylinders;
    int sectorsPerFat;
    int rootEntries;
    int clusterSectors;
    std::uint8_t media;
    std::uint8_t d88Media;  // the D88 header's media byte
};

// PC-98 2HD of 1024-byte sectors, 1.44 MB, 2DD 720 KB, 2DD 640 KB, 2D 320 KB.
extern const FatLayout kPc98Layout;
extern const FatLayout kLayout144;
extern const FatLayout kLayout720;
extern const FatLayout kLayout640;
extern const FatLayout kLayout320;
// A small disk of its own, 4 cylinders of 9 sectors of 512 bytes a side,
// whose boot sector's parameters say so: a seed for the fuzzers.
extern const FatLayout kTinyLayout;

class FatDisk {
public:
    // An empty disk; with `bootParameters` its boot sector holds them.
    FatDisk(const FatLayout& layout, bool bootParameters);

    int sectorSize() const { return 128 << layout.sizeCode; }
    int clusterBytes() const { return layout.clusterSectors * sectorSize(); }
    int clusterCount() const;
    int firstDataSector() const;
    int rootSector() const;

    // A file of `data` in directory `directory` (0: the root, else its
    // first cluster), its clusters the next free ones, in order; returns
    // its first cluster (0 for none). The 8 + 3 name is padded with spaces.
    int addFile(int directory, const std::string& name, const std::string& ext, const Bytes& data,
                std::uint8_t attributes = 0x20);
    // A subdirectory of one cluster, with its "." and ".." entries.
    int addDirectory(int directory, const std::string& name);
    // A long name's entries, then the short entry (`name` and `ext`).
    int addLongNamed(int directory, const std::u16string& longName, const std::string& name,
                     const std::string& ext, const Bytes& data);

    // The raw 32 bytes of the directory's next entry, for a case to fill.
    std::uint8_t* newEntry(int directory);
    // The directory's entry `index`.
    std::uint8_t* entry(int directory, int index);

    void setFat(int cluster, int value);
    int fat(int cluster) const;

    // Logical sector s's bytes.
    std::uint8_t* sector(int s)
    {
        return bytes.data() + static_cast<std::size_t>(s) * sectorSize();
    }

    // Every sector replaced by a raw image's (of this layout's size).
    void setRaw(const Bytes& raw) { bytes = raw; }

    Disk d88() const;
    Bytes d88Bytes() const { return d88().bytes(); }
    const Bytes& raw() const { return bytes; }

private:
    void writeFats();
    int allocate(int clusters);
    std::uint8_t* clusterData(int cluster);

    FatLayout layout;
    Bytes bytes;
    std::vector<int> table;
    int nextCluster = 2;
};

}  // namespace d88test

#endif
