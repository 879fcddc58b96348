/*
 * Holds a survey's account of a disk image against the walks readTrackRecords gives for the same
 * file. The survey runs first and its walks are collected whole; a second D88Image then reads each
 * of those tracks again, and the two are compared by header offset, which tells records apart even
 * when their IDs are alike. The other functions give the tests a listing as text and images to
 * try. The survey object and the large buffers are shared between calls, so these functions must
 * not run at the same time.
 */
#include "survey_walks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "inspect/listing.h"
#include "survey_images.h"

namespace d88test {

std::vector<WalkSeen> walksOf(const std::string& path)
{
    D88Image image;
    EXPECT_TRUE(image.open(path.c_str()));
    Collect collect;
    surveyImage(image, testSurvey(), collect);
    return collect.seen;
}

std::vector<std::int64_t> readersWalk(D88Image& image, int track)
{
    // Static because kMaxRecords records are a large array; each call overwrites it, so only the
    // offsets are copied out.
    static SectorRecord records[kMaxRecords];
    TrackEnd end = TrackEnd::kNotRead;
    const int count = image.readTrackRecords(track, records, kMaxRecords, end);
    std::vector<std::int64_t> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        out[static_cast<std::size_t>(i)] = headerOffset(records[i]);
    }
    return out;
}

std::size_t expectTheReadersWalks(const Bytes& bytes, const std::string& name)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), bytes);
    const std::vector<WalkSeen> walks = walksOf(dir.file("image.d88"));
    // The reader's walks, each from its track's start, read the image from
    // memory: a window as large as the largest image of the tests.
    static char window[8 << 20];
    D88Image image;
    image.setStreamBuffer(window, sizeof window);
    EXPECT_TRUE(image.open(dir.file("image.d88").c_str()));
    std::map<std::pair<int, int>, std::vector<std::int64_t>> reader;
    std::multiset<std::int64_t> listed;
    std::set<std::int64_t> read;
    int selected = -1;
    for (const WalkSeen& walk : walks) {
        // A selection starts the windows afresh: once for each disk.
        if (walk.disk != selected) {
            EXPECT_TRUE(image.selectDisk(walk.disk));
            selected = walk.disk;
        }
        // Stored before the runs are checked: a run may name only a walk already met, and
        // reader.at throws for any other.
        const std::vector<std::int64_t> own = readersWalk(image, walk.track);
        reader[{walk.disk, walk.track}] = own;
        read.insert(own.begin(), own.end());
        const std::string where =
            name + " disk " + std::to_string(walk.disk) + " track " + std::to_string(walk.track);
        EXPECT_EQ(walk.count, static_cast<int>(own.size())) << where;
        // Counts how often the survey accounts for each place, by a listed record or by a run.
        // With four places, a record listed at place 3 and a run of three from place 0 give 1, 1,
        // 1, 1; a gap would leave a 0 and an overlap a 2.
        std::vector<int> said(own.size(), 0);
        for (const auto& [place, header] : walk.listed) {
            listed.insert(header);
            if (place >= static_cast<int>(own.size())) {
                ADD_FAILURE() << where << ": place " << place << " past the reader's walk";
                return 0;
            }
            EXPECT_EQ(header, own[static_cast<std::size_t>(place)]) << where << " place " << place;
            ++said[static_cast<std::size_t>(place)];
        }
        for (const SharedRun& run : walk.runs) {
            const auto& other = reader.at({run.disk, run.track});
            // The run's first record is that walk's, and all of them are
            // when the run is whole.
            const std::uint32_t checked = run.whole ? run.count : 1;
            // Checked before any indexing. The run must fit this walk in full, but the other walk
            // only as far as its records are compared.
            if (run.first + run.count > own.size() || run.from + checked > other.size()) {
                ADD_FAILURE() << where << ": a run past the reader's walks";
                return 0;
            }
            for (std::uint32_t k = 0; k < checked; ++k) {
                EXPECT_EQ(own[run.first + k], other[run.from + k]) << where << " run place " << k;
            }
            for (std::uint32_t k = 0; k < run.count; ++k) {
                ++said[run.first + k];
            }
        }
        EXPECT_EQ(std::count(said.begin(), said.end(), 1), static_cast<long>(said.size()))
            << where << ": a place said twice or not at all";
    }
    // Equal sets alone would let a repeat through: A, A, B listed against A, B read. The sizes, 3
    // and 2, tell them apart.
    EXPECT_EQ(std::set<std::int64_t>(listed.begin(), listed.end()), read) << name;
    EXPECT_EQ(listed.size(), read.size()) << name << ": a record listed twice";
    return listed.size();
}

std::string textOf(const Bytes& bytes)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), bytes);
    D88Image image;
    EXPECT_TRUE(image.open(dir.file("image.d88").c_str()));
    // Binary mode keeps line ends as written on Windows too, so the tests can search for "\n".
    std::FILE* out = std::fopen(dir.file("out.txt").c_str(), "wb");
    EXPECT_NE(out, nullptr);
    EXPECT_TRUE(writeTextListing(out, image, testSurvey()));
    // Closing flushes what is still buffered; the file is read back only after that.
    std::fclose(out);
    const Bytes text = readFile(dir.file("out.txt"));
    return std::string(text.begin(), text.end());
}

Bytes randomLayout(std::uint32_t seed)
{
    std::mt19937 random(seed);
    // A plain remainder, not a standard distribution, whose results differ between libraries: a
    // seed names the same image everywhere.
    const auto below = [&random](int n) {
        return static_cast<int>(random() % static_cast<unsigned>(n));
    };
    Bytes bytes(0x2B0, 0);
    std::vector<std::uint32_t> headers;
    const int records = 1 + below(120);
    for (int i = 0; i < records; ++i) {
        const std::size_t at = bytes.size();
        const int length = below(4) == 0 ? 0 : below(40);
        bytes.resize(at + 16 + static_cast<std::size_t>(length), 0);
        // About a third of the bytes are random; the header fields set below then replace theirs.
        for (std::size_t k = at; k < bytes.size(); ++k) {
            bytes[k] = static_cast<std::uint8_t>(below(3) == 0 ? random() : 0);
        }
        // R goes from 1 to 9 and begins again, so the tenth record repeats the first one's.
        bytes[at + 2] = static_cast<std::uint8_t>(1 + i % 9);
        bytes[at + 4] = static_cast<std::uint8_t>(below(6) == 0 ? 0 : 1 + below(12));
        bytes[at + 5] = 0;
        bytes[at + 14] = static_cast<std::uint8_t>(length);
        bytes[at + 15] = 0;
        headers.push_back(static_cast<std::uint32_t>(at));
    }
    const int entries = 1 + below(40);
    for (int t = 0; t < entries; ++t) {
        // One entry in three falls on any byte from 0x2B0 on, often inside a record, where a walk
        // takes other bytes for headers.
        const std::uint32_t offset =
            below(3) == 0
                ? static_cast<std::uint32_t>(0x2B0 + below(static_cast<int>(bytes.size()) - 0x2B0))
                : headers[static_cast<std::size_t>(below(records))];
        // The 164 entries fill 0x20 up to 0x2B0. A slot drawn twice keeps the later offset.
        put32(bytes, 0x20 + 4 * static_cast<std::size_t>(below(164)), offset);
    }
    put32(bytes, 0x1C, static_cast<std::uint32_t>(bytes.size()));
    // The size was set before the doubling, so it covers one copy and the second disk begins where
    // the first ends.
    return below(4) == 0 ? concat({bytes, bytes}) : bytes;
}

}  // namespace d88test
