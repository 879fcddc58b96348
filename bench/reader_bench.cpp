// The reader's costs: one sector at either end of a track, a file's run, a
// track listing, and how a run over one track grows with the track's
// sector count (one walk of the track finds them all).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "d88_builder.h"
#include "reader/d88_image.h"

namespace {

using d88test::Disk;

// The stream gets a buffer as large as the tool gives it, so that these
// cases measure the walk, not the refilling of a small buffer.
struct Image {
    explicit Image(const Disk& disk)
    {
        static char streamBuffer[D88Image::kStreamBufferSize];
        d88test::writeFile(path, disk.bytes());
        image.setStreamBuffer(streamBuffer, sizeof streamBuffer);
        image.open(path.c_str());
        image.selectDisk(0);
    }
    ~Image() { image.open(nullptr); }

    d88test::TempDir dir;
    std::string path = dir.file("bench.d88");
    D88Image image;
};

std::uint8_t buffer[0x50000];

Image& standard()
{
    static Image image(d88test::wexelDisk());
    return image;
}

void ReadSectorFirstOfTrack(benchmark::State& state)
{
    D88Image& image = standard().image;
    for (auto _ : state) {
        benchmark::DoNotOptimize(image.readSector(2, 1, 0, 1, 1, buffer, 256));
    }
}
BENCHMARK(ReadSectorFirstOfTrack);

void ReadSectorLastOfTrack(benchmark::State& state)
{
    D88Image& image = standard().image;
    for (auto _ : state) {
        benchmark::DoNotOptimize(image.readSector(2, 1, 0, 16, 1, buffer, 256));
    }
}
BENCHMARK(ReadSectorLastOfTrack);

// PAGE01: 115 sectors over 8 tracks.
void ReadSectorsPage01(benchmark::State& state)
{
    D88Image& image = standard().image;
    for (auto _ : state) {
        benchmark::DoNotOptimize(image.readSectors(2, 1, 0, 1, 1, buffer, 0x7300));
    }
    state.SetBytesProcessed(state.iterations() * 0x7300);
}
BENCHMARK(ReadSectorsPage01);

void ReadTrackIds(benchmark::State& state)
{
    D88Image& image = standard().image;
    for (auto _ : state) {
        benchmark::DoNotOptimize(image.readTrackIds(2, buffer, 64));
    }
}
BENCHMARK(ReadTrackIds);

// A run over all sectors of one track of `range(0)` sectors, R 0 upwards.
void ReadSectorsOneTrack(benchmark::State& state)
{
    const int sectors = static_cast<int>(state.range(0));
    Disk disk;
    disk.tracks[0] = d88test::plainTrack(0, sectors);
    for (int i = 0; i < sectors; ++i) {
        disk.tracks[0][static_cast<std::size_t>(i)].r = static_cast<std::uint8_t>(i);
    }
    Image image(disk);
    image.image.setSectorRange(0, 255);
    for (auto _ : state) {
        benchmark::DoNotOptimize(image.image.readSectors(0, 0, 0, 0, 1, buffer, sectors * 256));
    }
    state.SetComplexityN(sectors);
}
BENCHMARK(ReadSectorsOneTrack)->Arg(16)->Arg(64)->Arg(256)->Complexity();

}  // namespace

BENCHMARK_MAIN();
