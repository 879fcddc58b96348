// Writes the benchmark's FAT12 disk twice: as a D88 image for d88get and
// as raw sectors for mtools. 2DD, ten directories of twenty files of 3 KB
// and one of 30 KB in the root: 630 KB of the disk's 713 in files.
//   make_fat_image IMAGE.d88 IMAGE.img
#include <cstdio>
#include <string>

#include "d88_builder.h"
#include "d88get_disks.h"

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fat_image IMAGE.d88 IMAGE.img\n");
        return 1;
    }
    using namespace d88test;
    constexpr int kDirectories = 10;
    constexpr int kFilesEach = 20;
    constexpr int kFileSize = 3000;
    constexpr int kBigSize = 30000;
    FatDisk disk;
    FatEntry big;
    big.stored = fatName("BIG", "DAT");
    big.data = randomBytes(kBigSize, 1);
    disk.entries.push_back(big);
    for (int d = 0; d < kDirectories; ++d) {
        FatEntry directory;
        directory.stored = fatName("DIR" + std::to_string(d), "");
        directory.directory = true;
        disk.entries.push_back(directory);
        const int parent = static_cast<int>(disk.entries.size()) - 1;
        for (int f = 0; f < kFilesEach; ++f) {
            FatEntry file;
            file.stored = fatName("FILE" + std::to_string(f), "BIN");
            file.parent = parent;
            file.data = randomBytes(kFileSize, static_cast<std::uint32_t>(d * 100 + f + 2));
            disk.entries.push_back(file);
        }
    }
    writeFile(argv[1], disk.disk().bytes());
    writeFile(argv[2], disk.raw());
    return 0;
}
