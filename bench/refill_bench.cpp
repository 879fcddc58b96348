// The reads of a whole cut's runs on an image laid out against the
// reader's windows: each run's reads wait for its first sector, at the
// file's end, and then go back and forth across the file. Each iteration
// opens the image afresh; the counters say what the reader read of it, as
// a multiple of the image's size, and in how many calls.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "reader/d88_image.h"
#include "refilling_layout.h"
#include "tool/cut.h"

namespace {

std::uint8_t buffer[0x50000];
char streamBuffer[D88Image::kStreamBufferSize];

void CutRunsOnARefillingLayout(benchmark::State& state)
{
    std::vector<d88test::LaidRun> runs;
    for (const CutEntry* row = cutTable(); row->sector != 0; ++row) {
        runs.push_back({row->track, (row->length + 255) / 256});
    }
    d88test::TempDir dir;
    const std::string path = dir.file("refilling.d88");
    const d88test::Bytes bytes =
        d88test::refillingImage(d88test::wexelDisk(), runs, D88Image::kStreamBufferSize);
    d88test::writeFile(path, bytes);
    std::int64_t read = 0;
    std::int64_t calls = 0;
    for (auto _ : state) {
        D88Image image;
        image.setStreamBuffer(streamBuffer, sizeof streamBuffer);
        image.open(path.c_str());
        image.selectDisk(0);
        image.setSectorRange(1, 16);
        for (const CutEntry* row = cutTable(); row->sector != 0; ++row) {
            benchmark::DoNotOptimize(image.readSectors(row->track, row->track >> 1, row->track & 1,
                                                       1, 1, buffer, row->length));
        }
        read = image.bytesRead();
        calls = image.readCalls();
        image.open(nullptr);
    }
    state.counters["timesTheImage"] = static_cast<double>(read) / static_cast<double>(bytes.size());
    state.counters["reads"] = static_cast<double>(calls);
}
BENCHMARK(CutRunsOnARefillingLayout)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
