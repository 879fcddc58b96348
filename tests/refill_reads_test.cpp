// What the reader reads of an image laid out against its windows: a run's
// reads that wait for its first sector, at the file's end, and then go back
// and forth, each just past what the read before brought in. The cut and
// the listing read at most three times the image, and the cut's files are
// the disk's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "inspect/listing.h"
#include "inspect/survey.h"
#include "reader/d88_image.h"
#include "refilling_layout.h"
#include "tool/cut.h"

namespace d88test {
namespace {

// The runs the cut reads, as the layout takes them.
std::vector<LaidRun> cutRuns()
{
    std::vector<LaidRun> runs;
    for (const CutEntry* row = cutTable(); row->sector != 0; ++row) {
        runs.push_back({row->track, (row->length + 255) / 256});
    }
    return runs;
}

char streamBuffer[D88Image::kStreamBufferSize];

struct RefillCase {
    const char* name;
    bool largeBuffer;    // the programs' 1 MiB, or the reader's own 4 KiB
    std::size_t window;  // what the layout is made against
};

void PrintTo(const RefillCase& c, std::ostream* os)
{
    *os << c.name;
}

class Refilling : public testing::TestWithParam<RefillCase> {};

TEST_P(Refilling, CutReadsAtMostThreeTimesTheImage)
{
    const RefillCase& p = GetParam();
    const Disk disk = wexelDisk();
    TempDir dir;
    const std::string path = dir.file("refilling.d88");
    const Bytes bytes = refillingImage(disk, cutRuns(), p.window);
    writeFile(path, bytes);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::int64_t read = 0;
    {
        D88Image image;
        if (p.largeBuffer) {
            image.setStreamBuffer(streamBuffer, sizeof streamBuffer);
        }
        ASSERT_TRUE(image.open(path.c_str()));
        ASSERT_TRUE(recognise(image));
        FileWriter files;
        for (const CutEntry* row = cutTable(); row->sector != 0; ++row) {
            CutOutcome outcome;
            EXPECT_TRUE(cutFile(image, *row, files, outcome)) << row->name;
        }
        read = image.bytesRead();
        std::printf("%zu bytes: %lld read in %lld calls\n", bytes.size(),
                    static_cast<long long>(read), static_cast<long long>(image.readCalls()));
    }
    for (const CutEntry* row = cutTable(); row->sector != 0; ++row) {
        EXPECT_EQ(readFile(row->name), plainRun(disk, row->track, row->length)) << row->name;
    }
    std::filesystem::current_path(before);
    EXPECT_LE(read, 3 * static_cast<std::int64_t>(bytes.size()));
}

TEST_P(Refilling, ListingReadsAtMostThreeTimesTheImage)
{
    const RefillCase& p = GetParam();
    TempDir dir;
    const std::string path = dir.file("refilling.d88");
    const Bytes bytes = refillingImage(wexelDisk(), cutRuns(), p.window);
    writeFile(path, bytes);
    static Survey survey;
    D88Image image;
    if (p.largeBuffer) {
        image.setStreamBuffer(streamBuffer, sizeof streamBuffer);
    }
    ASSERT_TRUE(image.open(path.c_str()));
    std::FILE* out = std::fopen(dir.file("listing.txt").c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(writeTextListing(out, image, survey));
    std::fclose(out);
    EXPECT_FALSE(image.failed());
    std::printf("%zu bytes: %lld read in %lld calls\n", bytes.size(),
                static_cast<long long>(image.bytesRead()),
                static_cast<long long>(image.readCalls()));
    EXPECT_LE(image.bytesRead(), 3 * static_cast<std::int64_t>(bytes.size()));
}

// A table: one row to a line.
// clang-format off
const RefillCase kRefillCases[] = {
    {"AgainstTheLargeBuffer", true, D88Image::kStreamBufferSize},
    {"AgainstTheOwnWindow", false, 0x1000},
    {"LargeBufferAgainstTheOwnWindow", true, 0x1000},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Reads, Refilling, testing::ValuesIn(kRefillCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace d88test
