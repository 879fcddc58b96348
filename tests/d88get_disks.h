// The disks d88get's end-to-end tests take files out of: a small FAT12
// disk laid out in code (2DD: 80 cylinders, 2 heads, 9 sectors of 512
// bytes, clusters of 2 sectors), with any entry a case needs, and the same
// sectors written out as a raw image for mtools.
#ifndef WEXELCUT_TESTS_D88GET_DISKS_H
#define WEXELCUT_TESTS_D88GET_DISKS_H

#include <cstdint>
#include <string>
#include <vector>

#include "d88_builder.h"

namespace d88test {

// One directory entry: its stored name (8 + 3 bytes, space-padded), its
// parent (an earlier entry, a directory; -1 for the root) and its bytes.
struct FatEntry {
    std::string stored;  // 11 bytes
    int parent = -1;
    Bytes data;
    bool directory = false;
    std::uint8_t attributes = 0x20;
    std::uint16_t date = (2001 - 1980) << 9 | 2 << 5 | 3;  // 2001-02-03
    std::uint16_t time = 4 << 11 | 5 << 5 | 6 / 2;         // 04:05:06
    // The size field, when it is not the data's.
    std::int64_t size = -1;
    // Its chain, when it is not the clusters its data is laid in.
    std::vector<int> chain;
    // A long name, in the entries before the short one (up to 255 units).
    std::u16string longName;
};

// The stored name of NAME.EXT.
std::string fatName(const std::string& name, const std::string& ext);

struct FatDisk {
    std::vector<FatEntry> entries;
    // Sectors left out of the image, by logical number.
    std::vector<int> missing;

    Disk disk() const;
    // Every logical sector in order: what mtools reads.
    Bytes raw() const;
};

// A disk of a few files: two in the root, a directory with two more and an
// empty directory inside it.
FatDisk sampleFatDisk();

// What a sample disk's run leaves: every host path and its bytes.
struct HostFile {
    std::string path;
    Bytes data;
};
std::vector<HostFile> sampleFiles();

}  // namespace d88test

#endif
