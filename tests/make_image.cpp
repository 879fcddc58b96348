// Writes a synthetic D88 image of the Wexel X1 disk, for the demonstration,
// the benchmarks and the fuzzers' seed corpus: 80 tracks of 16 sectors of
// 256 bytes of random data, with the disk's signature in its boot sector.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "d88_builder.h"

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_image PATH [SEED]\n");
        return 1;
    }
    const unsigned long seed = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 1;
    d88test::writeFile(argv[1], d88test::wexelDisk(static_cast<std::uint32_t>(seed)).bytes());
    std::printf("wrote %s\n", argv[1]);
    return 0;
}
