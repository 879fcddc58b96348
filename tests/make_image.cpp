// Writes synthetic D88 images of the Wexel X1 disk: 80 tracks of 16
// sectors of 256 bytes of random data, with the disk's signature in its
// boot sector. For the demonstration and the benchmarks one whole image;
// for the fuzzers' seed corpus the whole image and damaged ones; for the
// benchmark of the reader's work, the whole disk after a chain of junk
// records of 65,535 bytes each (holes of a sparse file) that every track
// entry leads into, about MEGABYTES (10^6 bytes) long in all.
//   make_image PATH [SEED]
//   make_image --damaged PATH
//   make_image --corpus DIR
//   make_image --chained PATH MEGABYTES
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "d88_builder.h"
#include "fat12_builder.h"

namespace {

using d88test::Bytes;
using d88test::Disk;

// The byte offset of sector R of track T in a whole image: the header,
// then tracks of 16 records of a 16-byte header and 256 bytes of data.
std::size_t recordAt(int track, int r)
{
    return 0x2B0 + static_cast<std::size_t>(track) * 16 * 272 +
           static_cast<std::size_t>(r - 1) * 272;
}

Bytes cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

Bytes damaged(const std::function<void(Disk&)>& damage)
{
    Disk disk = d88test::wexelDisk();
    damage(disk);
    return disk.bytes();
}

// A small FAT12 disk: files in its root and a subdirectory, a long name,
// a chain that loops, a deleted entry.
Bytes fatSeed()
{
    d88test::FatDisk disk(d88test::kTinyLayout, true);
    disk.addFile(0, "READ", "ME", d88test::randomBytes(700, 21));
    const int sub = disk.addDirectory(0, "SUB");
    disk.addLongNamed(sub, u"A long name.txt", "ALONGN~1", "TXT", d88test::randomBytes(1500, 22));
    const int looped = disk.addFile(sub, "LOOP", "BIN", d88test::randomBytes(2000, 23));
    disk.setFat(looped + 1, looped);
    disk.addFile(0, "GONE", "", d88test::randomBytes(10, 24));
    disk.entry(0, 2)[0] = 0xE5;
    return disk.d88Bytes();
}

void writeCorpus(const std::string& dir)
{
    const Bytes whole = d88test::wexelDisk().bytes();
    Disk small;
    small.tracks[0] = d88test::wexelDisk().tracks.at(0);
    small.tracks[2] = d88test::plainTrack(2, 4);

    // A table: one row to a line.
    // clang-format off
    const std::vector<std::pair<const char*, Bytes>> images = {
        {"whole", whole},
        {"boot-track-only", small.bytes()},
        {"no-track-2", damaged([](Disk& d) { d.tracks.erase(2); })},
        {"page02-breaks-off", damaged([](Disk& d) { d.tracks[10].erase(d.tracks[10].begin() + 10); })},
        {"ends-in-a-sector", cut(whole, recordAt(50, 3) + 16 + 100)},
        {"ends-in-a-header", cut(whole, recordAt(50, 3) + 8)},
        {"out-of-order", damaged([](Disk& d) {
             for (auto& entry : d.tracks) {
                 std::reverse(entry.second.begin(), entry.second.end());
             }
         })},
        {"odd-sectors", damaged([](Disk& d) {
             d.tracks[2][1].c = 7;
             d.tracks[2][2].data.resize(128);
             d.tracks[2][3].r = 3;
             d.tracks[2][4].data.resize(300);
             d.tracks[3][0].count = 0;
             d.tracks[4][5].n = 2;
         })},
        // Sectors found before the run reaches them, one ID twice among them.
        {"twin-out-of-order", damaged([](Disk& d) {
             std::reverse(d.tracks[2].begin(), d.tracks[2].end());
             d88test::Sector twin = d.tracks[2][7];
             twin.data = d88test::randomBytes(256, 9);
             d.tracks[2].insert(d.tracks[2].begin() + 2, twin);
         })},
        {"negative-offset", damaged([](Disk& d) { d.trackOffsets[5] = 0xFFFFFF00u; })},
        {"size-zero", damaged([](Disk& d) { d.size = 0; })},
        {"size-huge", damaged([](Disk& d) { d.size = 0xFFFFFFF0u; })},
        {"two-disks", d88test::concat({small.bytes(), whole})},
        {"header-only", Disk().bytes()},
        {"fat12", fatSeed()},
    };
    // clang-format on
    for (const auto& [name, bytes] : images) {
        d88test::writeFile(dir + "/" + name + ".d88", bytes);
    }
    std::printf("wrote %zu images to %s\n", images.size(), dir.c_str());
}

// The Wexel X1 disk with two of its files damaged: sector 5 of track 30,
// in PAGE07's run, is missing, and sector 3 of track 14, in PAGE03's, holds
// only 128 bytes.
Bytes damagedImage()
{
    return damaged([](Disk& d) {
        d.tracks[30].erase(d.tracks[30].begin() + 4);
        d.tracks[14][2].data.resize(128);
    });
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && std::string(argv[1]) == "--corpus") {
        writeCorpus(argv[2]);
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--chained") {
        constexpr long kJunkRecord = 16 + 0xFFFF;
        const long megabytes = std::strtol(argv[3], nullptr, 10);
        const long junk = megabytes * 1000000 / kJunkRecord;
        if (megabytes <= 0 || junk > 30000) {
            std::fprintf(stderr, "make_image: MEGABYTES must be 1 to 1900\n");
            return 1;
        }
        const std::int64_t size = d88test::writeChainedImage(argv[2], d88test::wexelDisk(),
                                                             static_cast<int>(junk), 0xFFFF);
        std::printf("wrote %s: %lld bytes, %ld junk records\n", argv[2],
                    static_cast<long long>(size), junk);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--damaged") {
        d88test::writeFile(argv[2], damagedImage());
        std::printf("wrote %s\n", argv[2]);
        return 0;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(
            stderr,
            "usage: make_image PATH [SEED]\n       make_image --damaged PATH\n"
            "       make_image --corpus DIR\n       make_image --chained PATH MEGABYTES\n");
        return 1;
    }
    const unsigned long seed = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 1;
    d88test::writeFile(argv[1], d88test::wexelDisk(static_cast<std::uint32_t>(seed)).bytes());
    std::printf("wrote %s\n", argv[1]);
    return 0;
}
