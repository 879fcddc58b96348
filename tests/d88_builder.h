// Builds D88 images in memory for the tests, with any field value a case
// needs: wrong counts, short or long sectors, odd IDs, bad offsets and sizes.
#ifndef WEXELCUT_TESTS_D88_BUILDER_H
#define WEXELCUT_TESTS_D88_BUILDER_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace d88test {

using Bytes = std::vector<std::uint8_t>;

struct Sector {
    std::uint8_t c = 0;
    std::uint8_t h = 0;
    std::uint8_t r = 1;
    std::uint8_t n = 1;
    int count = -1;  // sector-count field; -1: the number of sectors in its track
    std::uint8_t density = 0;
    std::uint8_t deleted = 0;
    std::uint8_t status = 0;
    int lengthField = -1;  // data-length field; -1: data.size()
    Bytes data;
};

using Track = std::vector<Sector>;

struct Disk {
    std::string name;
    std::uint8_t media = 0;
    std::uint8_t writeProtect = 0;
    std::map<int, Track> tracks;                // laid out in index order after the header
    std::map<int, std::uint32_t> trackOffsets;  // table entries written instead of the real ones
    std::optional<std::uint32_t> size;          // size field written instead of the real size

    Bytes bytes() const;
};

// Deterministic pseudo-random bytes.
Bytes randomBytes(std::size_t size, std::uint32_t seed);

// A sector record: its 16-byte header and its data.
Bytes sectorRecord(const Sector& sector, int sectorsInTrack);

// Sectors 1 to `sectors` of size code n with C = track >> 1, H = track & 1,
// each filled with random data.
Track plainTrack(int track, int sectors = 16, int n = 1, std::uint32_t seed = 1);

// The 16 characters the cutter looks for at bytes 1 to 16 of the boot sector.
extern const char kWexelSignature[];

// The Wexel X1 disk: 80 tracks of 16 sectors of 256 bytes of random data,
// the signature at bytes 1 to 16 of the boot sector.
Disk wexelDisk(std::uint32_t seed = 1);

// The data of `length` bytes of consecutive 256-byte sectors of a disk made
// of plain tracks, from sector 1 of `track` on.
Bytes plainRun(const Disk& disk, int track, int length);

Bytes concat(const std::vector<Bytes>& parts);

// One chain of records that every entry of the track table leads into:
// `junk` records of `junkLength` bytes of data each, with ID 0 0 0 0 (R 0:
// no sector the cut asks for), then every record of `disk`'s tracks in
// index order, all with a sector count of 65,535 so that no walk ends
// before the file does. Every entry leads to the chain's first record, or
// with a step, track T's to junk record T * step (modulo their number).
// The junk's data are left as holes, so the file is sparse where the
// system makes it so. Writes it to `path` and returns its size.
std::int64_t writeChainedImage(const std::string& path, const Disk& disk, int junk, int junkLength,
                               int step = 0);

// The one-disk image with `gap` zero bytes before each of its tracks, the
// table and the size moved to match: the same disk, spread over a file
// larger than a stream's buffer.
Bytes spreadOut(const Bytes& image, std::size_t gap);

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const;

private:
    std::string dir;
};

}  // namespace d88test

#endif
