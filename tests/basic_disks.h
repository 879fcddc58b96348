// Disks of the byte-FAT BASICs built in memory for the tests, from a table
// of layouts: N88-BASIC 2D, 2DD and 2HD, F-BASIC 2D, and a Hu-BASIC 2D
// disk for the others to refuse (and Hu-BASIC's module, written apart, to
// claim). Files are laid in free clusters in order,
// their chains and directory entries written as each system writes them;
// every byte can then be changed for a hostile case.
#ifndef WEXELCUT_TESTS_BASIC_DISKS_H
#define WEXELCUT_TESTS_BASIC_DISKS_H

#include <cstdint>
#include <string>
#include <vector>

#include "d88_builder.h"

namespace d88test {

enum class BasicSystem { kN88Basic2D, kN88Basic2DD, kN88Basic2HD, kFBasic2D, kHuBasic2D };

struct BasicLayout {
    BasicSystem system;
    const char* title;  // the title the module gives it
    std::uint8_t media;
    int cylinders;
    int sectorsPerTrack;
    int clusterSectors;
    int clusterCount;
    int firstDataSector;  // logical sector of cluster 0
    int fatSector;        // logical sector of the FAT (its first copy)
    int fatCopies;
    int fatOffset;  // the first cluster's byte in the FAT sector
    int directorySector;
    int directorySectors;
    int entrySize;
    int lastBias;  // used sectors of a last cluster: mark - lastBase + lastBias
    std::uint8_t lastBase;
    std::uint8_t freeByte;
    int reservedFirst;  // the clusters the system keeps, written 0xFE (Hu-BASIC: its own marks)
    int reservedCount;
};

const BasicLayout& basicLayout(BasicSystem system);

class BasicDisk {
public:
    explicit BasicDisk(BasicSystem system);

    const BasicLayout& layout() const { return *shape; }

    // Lays a file in the first free clusters and writes its entry in the
    // next unused place. `name` is the stored name (and extension), padded
    // with spaces; `kind` the attribute (N88-BASIC), the type (F-BASIC) or
    // the mode (Hu-BASIC), -1 for a tokenised BASIC program. Returns the
    // entry's index, -1 when full.
    int addFile(const std::string& name, const Bytes& data, int kind = -1, bool ascii = false);

    // The FAT entry of a cluster, written to every copy.
    void setFat(int cluster, std::uint8_t value);
    std::uint8_t fat(int cluster) const;
    // A directory entry's bytes.
    std::uint8_t* entry(int index);
    // A logical sector's bytes, and its ID.
    Bytes& sector(int logical);
    void place(int logical, int& c, int& h, int& r) const;
    // The first cluster of entry `index`'s file.
    int firstCluster(int index);

    // The sector records of the whole disk, with edits to records.
    Disk disk() const;
    // Records to change in disk(): status, deleted mark, data kept short, or left out.
    struct RecordEdit {
        int logical;
        std::uint8_t status = 0;
        std::uint8_t deleted = 0;
        int keep = -1;  // bytes of the data kept, -1 all
        bool drop = false;
    };
    void edit(const RecordEdit& change) { edits.push_back(change); }

private:
    int freeCluster(int after) const;
    int sectorSize(int logical) const;

    const BasicLayout* shape;
    std::vector<Bytes> sectors;
    std::vector<RecordEdit> edits;
    int entries = 0;
};

}  // namespace d88test

#endif
