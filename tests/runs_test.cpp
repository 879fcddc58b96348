// Runs of sectors across tracks, sides and cylinders, and the track listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "d88_builder.h"
#include "reader/d88_image.h"
#include "test_image.h"

namespace d88test {
namespace {

// Plain tracks 0 to 9 of 16 sectors, changed as a case needs.
Disk plainDisk(const std::function<void(Disk&)>& change = {})
{
    Disk disk;
    for (int track = 0; track < 10; ++track) {
        disk.tracks[track] = plainTrack(track);
    }
    if (change) {
        change(disk);
    }
    return disk;
}

// The data of the record at place R - 1 of a track, as stored: sector R's,
// where the track is plain.
using SectorRef = std::pair<int, int>;

// Every sector in [from, to] of a track, in order.
std::vector<SectorRef> sectors(int track, int from, int to)
{
    std::vector<SectorRef> out;
    for (int r = from; r <= to; ++r) {
        out.emplace_back(track, r);
    }
    return out;
}

std::vector<SectorRef> operator+(std::vector<SectorRef> a, const std::vector<SectorRef>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct RunCase {
    const char* name;
    std::function<void(Disk&)> change;
    int track, c, h, r, n, length;
    int result;
    std::vector<SectorRef> expected;  // whose data make up the result's bytes
    int untouchedFrom;                // dest from here on is never written
    int firstSector = 1;
    int lastSector = 16;
};

// The records at places `from` down to `to` (counted from 1) of a track.
std::vector<SectorRef> places(int track, int from, int to)
{
    std::vector<SectorRef> out;
    for (int place = from; place >= to; --place) {
        out.emplace_back(track, place);
    }
    return out;
}

// Every stored track's records last first.
void reverseTracks(Disk& d)
{
    for (auto& entry : d.tracks) {
        std::reverse(entry.second.begin(), entry.second.end());
    }
}

// Track 3's records stored where track 2's are and the other way round:
// the run's second track comes first in the file. Each track is 16
// records of 16 + 256 bytes, after the header.
void swapTracksTwoAndThree(Disk& d)
{
    constexpr std::uint32_t kTrackBytes = 16 * (16 + 256);
    std::swap(d.tracks[2], d.tracks[3]);
    d.trackOffsets[2] = kDiskHeaderSize + 3 * kTrackBytes;
    d.trackOffsets[3] = kDiskHeaderSize + 2 * kTrackBytes;
}

// The run's first track, stored second (map entry 3): R 1, a second R 7,
// R 2 to R 5, R 7, R 6, R 8 to R 16.
void repeatEarly(Disk& d)
{
    swapTracksTwoAndThree(d);
    Track& track = d.tracks[3];
    Sector twin = track[6];
    twin.data = randomBytes(256, 77);
    std::swap(track[5], track[6]);
    track.insert(track.begin() + 1, twin);
}

// Track 3, stored first, starts with an R 0 record, its R 16 moved there
// and renumbered: one place before the first sector of the run's part in
// that track.
void sectorZeroStoredFirst(Disk& d)
{
    swapTracksTwoAndThree(d);
    Track& track = d.tracks[2];
    std::rotate(track.begin(), track.end() - 1, track.end());
    track[0].r = 0;
}

// Tracks 2 to 11 of 32 sectors: a pass fills with sectors before it has
// its tracks.
void thirtyTwoSectorTracks(Disk& d)
{
    for (int track = 2; track < 12; ++track) {
        d.tracks[track] = plainTrack(track, 32);
    }
}

void addTracksToTwentyFive(Disk& d)
{
    for (int track = 10; track < 25; ++track) {
        d.tracks[track] = plainTrack(track);
    }
}

// Sectors 1 to 16 of each track from `first` to `last`.
std::vector<SectorRef> trackRun(int first, int last)
{
    std::vector<SectorRef> out;
    for (int track = first; track <= last; ++track) {
        out = out + sectors(track, 1, 16);
    }
    return out;
}

// Sectors 1 to `last` of each track from `first` to `to`.
std::vector<SectorRef> rangeRun(int first, int to, int last)
{
    std::vector<SectorRef> out;
    for (int track = first; track <= to; ++track) {
        out = out + sectors(track, 1, last);
    }
    return out;
}

// Track 2 stored as R 2 with no data, R 2 with its data, R 1, R 3 to R 16:
// the first record of ID R 2 is the one with no data.
void emptyFirstOfItsId(Disk& d)
{
    Track& track = d.tracks[2];
    std::swap(track[0], track[1]);
    Sector empty = track[0];
    empty.data.clear();
    track.insert(track.begin(), empty);
}

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

class Run : public testing::TestWithParam<RunCase> {};

TEST_P(Run, ReadsConsecutiveSectors)
{
    const RunCase& p = GetParam();
    const Disk disk = plainDisk(p.change);
    TestImage t(disk.bytes());
    t.image.setSectorRange(p.firstSector, p.lastSector);

    static std::uint8_t dest[128 * 1024];
    std::memset(dest, 0xEE, sizeof dest);
    ASSERT_EQ(t.image.readSectors(p.track, p.c, p.h, p.r, p.n, dest, p.length), p.result);

    Bytes expected;
    for (const auto& [track, r] : p.expected) {
        // One chunk of each sector, however much it holds.
        const Bytes& data = disk.tracks.at(track).at(static_cast<std::size_t>(r - 1)).data;
        const std::size_t chunk = std::min(data.size(), static_cast<std::size_t>(128) << p.n);
        expected.insert(expected.end(), data.begin(), data.begin() + static_cast<long>(chunk));
    }
    expected.resize(static_cast<std::size_t>(p.result));
    EXPECT_EQ(Bytes(dest, dest + p.result), expected);
    for (std::size_t i = static_cast<std::size_t>(p.untouchedFrom); i < sizeof dest; ++i) {
        ASSERT_EQ(dest[i], 0xEE) << "byte " << i << " written";
    }
}

// A table: one row to a line.
// clang-format off
const RunCase kRunCases[] = {
    {"LengthZero", {}, 2, 1, 0, 1, 1, 0, 0, {}, 0},
    {"LengthNegative", {}, 2, 1, 0, 1, 1, -256, 0, {}, 0},
    // The last read of a run is cut to what is left: 256, 256, then 88.
    {"PartOfTheLastSector", {}, 2, 1, 0, 1, 1, 600, 600, sectors(2, 1, 3), 600},
    // Side 0 to side 1 of the same cylinder, then side 0 of the next.
    {"AcrossSideAndCylinder", {}, 2, 1, 0, 1, 1, 40 * 256, 40 * 256,
     sectors(2, 1, 16) + sectors(3, 1, 16) + sectors(4, 1, 8), 40 * 256},
    {"FromSideOneSectorSixteen", {}, 3, 1, 1, 16, 1, 512, 512, sectors(3, 16, 16) + sectors(4, 1, 1), 512},
    {"RangeOneToNine", {}, 2, 1, 0, 1, 1, 12 * 256, 12 * 256, sectors(2, 1, 9) + sectors(3, 1, 3), 12 * 256, 1, 9},
    // The next track starts at the range's first sector.
    {"RangeThreeToNine", {}, 2, 1, 0, 5, 1, 8 * 256, 8 * 256, sectors(2, 5, 9) + sectors(3, 3, 5), 8 * 256, 3, 9},
    {"MissingThirdSector", [](Disk& d) { d.tracks[2].erase(d.tracks[2].begin() + 2); },
     2, 1, 0, 1, 1, 4 * 256, 512, sectors(2, 1, 2), 512},
    {"MissingFirstSector", [](Disk& d) { d.tracks[2].erase(d.tracks[2].begin()); },
     2, 1, 0, 1, 1, 4 * 256, 0, {}, 0},
    {"MissingNextTrack", [](Disk& d) { d.tracks.erase(3); },
     2, 1, 0, 1, 1, 20 * 256, 16 * 256, sectors(2, 1, 16), 16 * 256},
    // A short sector ends the run with the sectors before it (its own bytes
    // may have landed, but are not counted); a long one gives one chunk.
    {"ShortSectorEndsTheRun", [](Disk& d) { d.tracks[2][1].data.resize(128); },
     2, 1, 0, 1, 1, 4 * 256, 256, sectors(2, 1, 1), 256 + 128},
    {"LongSectorGivesOneChunk", [](Disk& d) { d.tracks[2][1].data.resize(300, 0x55); },
     2, 1, 0, 1, 1, 3 * 256, 3 * 256, sectors(2, 1, 3), 3 * 256},
    {"SizeCodeZero", [](Disk& d) { d.tracks[5] = plainTrack(5, 16, 0); },
     5, 2, 1, 1, 0, 3 * 128, 3 * 128, sectors(5, 1, 3), 3 * 128},
    // 128 << n must be a positive 32-bit number.
    {"SizeCodeNegative", {}, 2, 1, 0, 1, -1, 256, 0, {}, 0},
    {"SizeCodeTooLarge", {}, 2, 1, 0, 1, 24, 256, 0, {}, 0},
    {"SizeCodeTooLargeOnTheDisk", [](Disk& d) { d.tracks[2][0].n = 24; }, 2, 1, 0, 1, 24, 256, 0, {}, 0},
    {"SizeCodeLargestAccepted", [](Disk& d) { d.tracks[2][0].n = 23; }, 2, 1, 0, 1, 23, 256, 256, sectors(2, 1, 1), 256},
    {"PastTheLastTrack", [](Disk& d) { d.tracks[kTrackCount - 1] = plainTrack(kTrackCount - 1); },
     kTrackCount - 1, (kTrackCount - 1) >> 1, 1, 16, 1, 512, 256, sectors(kTrackCount - 1, 16, 16), 256},
    // The file holds the run's sectors in another order than the run's:
    // each is still the first of its ID in its track, read in the run's
    // order, and nothing past where the run stops is written.
    // Sector R of a track stored last first is the record at 17 - R.
    {"SectorsStoredLastFirst", reverseTracks, 2, 1, 0, 1, 1, 20 * 256, 20 * 256, places(2, 16, 1) + places(3, 16, 13), 20 * 256},
    {"MissingSectorStoredLastFirst", [](Disk& d) { reverseTracks(d); d.tracks[2].erase(d.tracks[2].begin() + 13); },
     2, 1, 0, 1, 1, 20 * 256, 512, places(2, 15, 14), 512},
    {"ShortSectorStoredLastFirst", [](Disk& d) { reverseTracks(d); d.tracks[2][13].data.resize(100); },
     2, 1, 0, 1, 1, 20 * 256, 512, places(2, 16, 15), 512 + 100},
    // Track 2 stores an R 17 first, past the range: no sector of the run,
    // not even of the next track's part, which R 17 would have been.
    {"RecordPastTheRangeStoredFirst", [](Disk& d) { Sector extra = d.tracks[2][0]; extra.r = 17; extra.data = randomBytes(256, 17); d.tracks[2].insert(d.tracks[2].begin(), extra); },
     2, 1, 0, 1, 1, 20 * 256, 20 * 256, sectors(2, 2, 17) + sectors(3, 1, 4), 20 * 256},
    // Track 3 stored before track 2 (their records swapped in the map).
    {"NextTrackStoredFirst", swapTracksTwoAndThree, 2, 1, 0, 1, 1, 24 * 256, 24 * 256, sectors(3, 1, 16) + sectors(2, 1, 8), 24 * 256},
    // From R 16 of track 2 into track 3: track 3's R 0, met first, is no
    // sector of the run.
    {"SectorZeroOfTheNextTrackStoredFirst", sectorZeroStoredFirst, 2, 1, 0, 16, 1, 512, 512, sectors(3, 16, 16) + sectors(2, 2, 2), 512},
    // A second record of ID R 7 stored second, and R 6 after both: the
    // first of the ID is the one read, when R 6 has been.
    {"RepeatedIdStoredEarly", repeatEarly, 2, 1, 0, 1, 1, 24 * 256, 24 * 256,
     sectors(3, 1, 1) + sectors(3, 3, 6) + sectors(3, 8, 8) + sectors(3, 2, 2) + sectors(3, 9, 17) + sectors(2, 1, 8), 24 * 256},
    // A sector takes the first record with its ID, even one with no data:
    // the run ends there, though a later record of that ID holds some.
    {"EmptyFirstOfItsIdEndsTheRun", emptyFirstOfItsId, 2, 1, 0, 1, 1, 4 * 256, 256, sectors(2, 3, 3), 256},
    // More sectors and tracks than one pass looks for.
    {"SeveralPasses", addTracksToTwentyFive, 2, 1, 0, 1, 1, 23 * 16 * 256, 23 * 16 * 256, trackRun(2, 24), 23 * 16 * 256},
    // Fewer sectors than a pass takes, over more tracks than it takes.
    {"MoreTracksThanOnePass", addTracksToTwentyFive, 2, 1, 0, 1, 1, 18 * 8 * 256, 18 * 8 * 256, rangeRun(2, 19, 8), 18 * 8 * 256, 1, 8},
    {"MoreSectorsThanOnePassOnFewerTracks", thirtyTwoSectorTracks, 2, 1, 0, 1, 1, 300 * 256, 300 * 256, rangeRun(2, 10, 32) + sectors(11, 1, 12), 300 * 256, 1, 32},
    {"SeveralPassesMissingInTheLast", [](Disk& d) { addTracksToTwentyFive(d); d.tracks[22].erase(d.tracks[22].begin() + 3); },
     2, 1, 0, 1, 1, 23 * 16 * 256, 20 * 16 * 256 + 3 * 256, trackRun(2, 21) + sectors(22, 1, 3), 20 * 16 * 256 + 3 * 256},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Reader, Run, testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A new reader steps from sector 16 to the next track without being told.
TEST(Run, DefaultRangeIsOneToSixteen)
{
    const Disk disk = plainDisk();
    D88Image image;
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    constexpr std::size_t kSector = 256;
    static std::uint8_t dest[4 * kSector];
    ASSERT_EQ(image.readSectors(2, 1, 0, 15, 1, dest, sizeof dest), static_cast<int>(sizeof dest));
    const Bytes trackTwo = plainRun(disk, 2, static_cast<int>(16 * kSector));
    EXPECT_EQ(Bytes(dest, dest + 2 * kSector), Bytes(trackTwo.end() - 2 * kSector, trackTwo.end()));
    EXPECT_EQ(Bytes(dest + 2 * kSector, dest + 4 * kSector),
              plainRun(disk, 3, static_cast<int>(2 * kSector)));
}

// ---- The track listing ---------------------------------------------------

struct ListingCase {
    const char* name;
    std::function<void(Disk&)> change;
    int track;
    int capacity;
    int result;
};

void PrintTo(const ListingCase& c, std::ostream* os)
{
    *os << c.name;
}

class Listing : public testing::TestWithParam<ListingCase> {};

// The IDs come out in stored order, whatever their values.
TEST_P(Listing, GivesIdsInStoredOrder)
{
    const ListingCase& p = GetParam();
    const Disk disk = plainDisk(p.change);
    TestImage t(disk.bytes());

    std::uint8_t dest[256];
    std::memset(dest, 0xEE, sizeof dest);
    ASSERT_EQ(t.image.readTrackIds(p.track, dest, p.capacity), p.result);

    // The IDs of this track and, past a count of 0, of those stored after it.
    Bytes expected;
    for (auto it = disk.tracks.find(p.track); it != disk.tracks.end(); ++it) {
        for (const Sector& s : it->second) {
            expected.insert(expected.end(), {s.c, s.h, s.r, s.n});
        }
    }
    expected.resize(static_cast<std::size_t>(p.result));
    EXPECT_EQ(Bytes(dest, dest + p.result), expected);
    for (std::size_t i = static_cast<std::size_t>(p.result); i < sizeof dest; ++i) {
        ASSERT_EQ(dest[i], 0xEE) << "byte " << i << " written";
    }
}

void shuffleTrackTwo(Disk& d)
{
    std::swap(d.tracks[2][0], d.tracks[2][9]);
    d.tracks[2][3].r = 0xC3;
    d.tracks[2][4].c = 0x77;
}

// Track 9 is the last stored: its sector counts of 0 let the listing run to
// the end of the file.
void countZero(Disk& d)
{
    for (Sector& s : d.tracks[8]) {
        s.count = 0;
    }
    d.tracks[9].resize(3);
    for (Sector& s : d.tracks[9]) {
        s.count = 0;
    }
}

// A table: one row to a line.
// clang-format off
const ListingCase kListingCases[] = {
    {"WholeTrack", {}, 2, 64, 64},
    {"RoomForTwo", {}, 2, 8, 8},
    {"PartOfAnIdIsNotWritten", {}, 2, 6, 4},
    {"CapacityZero", {}, 2, 0, 0},
    {"CapacityNegative", {}, 2, -4, 0},
    {"LargerCapacityStopsAtTheCount", {}, 2, 256, 64},
    {"StoredOrderAndOddIds", shuffleTrackTwo, 2, 64, 64},
    {"ShortAndLongSectorsSkipped", [](Disk& d) { d.tracks[2][0].data.resize(100); d.tracks[2][1].data.resize(1000); }, 2, 256, 64},
    {"AbsentTrack", [](Disk& d) { d.tracks.erase(2); }, 2, 64, 0},
    {"IndexPastTable", {}, kTrackCount, 64, 0},
    // A count of 0 does not end the listing: it runs on into the next track
    // until the capacity is used up or the file ends.
    {"CountZeroRunsOnToCapacity", countZero, 8, 40, 40},
    {"CountZeroRunsOnToEndOfFile", countZero, 8, 256, 19 * 4},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Reader, Listing, testing::ValuesIn(kListingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Listing, FileEndingInsideAHeaderStopsThere)
{
    Disk disk;
    disk.tracks[0] = plainTrack(0, 4);
    Bytes bytes = disk.bytes();
    bytes.resize(bytes.size() - 256 - 8);  // into the fourth sector's header
    TestImage t(bytes);
    std::uint8_t dest[64];
    EXPECT_EQ(t.image.readTrackIds(0, dest, sizeof dest), 12);
}

}  // namespace
}  // namespace d88test
