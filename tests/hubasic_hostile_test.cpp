// Hostile Hu-BASIC disks: chains that loop, leave the disk, run into free
// or reserved clusters or into another file's; directories that hold
// themselves; sectors missing or stored with an error; sizes past the
// chain; names no host takes as they are. Each is listed and read in
// bounded work, the damage said on the entry it cuts short.
#include <gtest/gtest.h>

#include <functional>

#include "files/host_name.h"
#include "hubasic_builder.h"
#include "hubasic_test.h"

namespace {

using d88test::Bytes;
using hutest::EntryFields;
using hutest::HuDisk;
using hutest::OpenImage;

// The disk every case damages: A over clusters 2 and 3, B in 4, the
// directory D in 5 holding C in 6.
constexpr int kA = 0;
constexpr int kB = 1;
constexpr int kD = 2;

HuDisk baseDisk()
{
    HuDisk disk{hutest::layout("2D")};
    const int root = disk.rootSector();
    EntryFields a;
    a.name = "A";
    disk.addFile(root, kA, a, d88test::randomBytes(6000, 1), 2);
    EntryFields b;
    b.name = "B";
    disk.addFile(root, kB, b, d88test::randomBytes(1000, 2), 4);
    const int sub = disk.addDirectory(root, kD, "D", 5);
    EntryFields c;
    c.name = "C";
    disk.addFile(sub, 0, c, d88test::randomBytes(300, 3), 6);
    return disk;
}

// The 32 bytes of root entry `index` of a disk.
std::uint8_t* rootEntry(HuDisk& disk, int index)
{
    return disk.sector(disk.rootSector()) + static_cast<std::ptrdiff_t>(32) * index;
}

struct Hostile {
    const char* name;
    std::function<void(HuDisk&)> damage;
    std::function<void(d88test::Disk&)> damageTracks;
    const char* entry;  // the entry the damage is said on
    FindingCode code;
    std::int64_t param0;  // the finding's first value
    bool complete;
    std::int64_t readBytes;  // what a read of the entry hands
};

const Hostile kHostile[] = {
    // Past the file's size, but with no end: the chain still fails it.
    {"ChainLoops", [](HuDisk& d) { d.setNext(3, 2); }, nullptr, "A", FindingCode::kChainLoops, 2,
     false, 6000},
    {"ChainLoopsOnItself", [](HuDisk& d) { d.setNext(2, 2); }, nullptr, "A",
     FindingCode::kChainLoops, 2, false, 4096},
    {"ChainLeavesTheDisk", [](HuDisk& d) { rootEntry(d, kB)[0x1E] = 0x70; }, nullptr, "B",
     FindingCode::kChainLeavesDisk, 0x70, false, 0},
    {"StartPastTheDiskInTheHighByte", [](HuDisk& d) { rootEntry(d, kB)[0x1F] = 0x01; }, nullptr,
     "B", FindingCode::kChainLeavesDisk, 0x84, false, 0},
    {"ChainIntoAFreeCluster", [](HuDisk& d) { d.setNext(2, 40); }, nullptr, "A",
     FindingCode::kChainUnused, 40, false, 4096},
    {"ChainIntoAReservedCluster", [](HuDisk& d) { d.setNext(2, 1); }, nullptr, "A",
     FindingCode::kChainUnused, 1, false, 4096},
    {"StartInTheBootCluster", [](HuDisk& d) { rootEntry(d, kB)[0x1E] = 0x00; }, nullptr, "B",
     FindingCode::kChainUnused, 0, false, 0},
    {"CrossLinked", [](HuDisk& d) { rootEntry(d, kB)[0x1E] = 3; }, nullptr, "B",
     FindingCode::kCrossLinked, 3, false, 0},
    // The first to take a cluster keeps it: the directory, listed after
    // the file, is cut short and not followed.
    {"CrossLinkedWithADirectory", [](HuDisk& d) { d.setNext(2, 5); }, nullptr, "D",
     FindingCode::kCrossLinked, 5, false, 0},
    {"DirectoryHoldsItself",
     [](HuDisk& d) {
         EntryFields self;
         self.mode = 0x80;
         self.name = "SELF";
         d.putEntry(HuDisk::sectorOf(5), 1, self, 5);
     },
     nullptr, "SELF", FindingCode::kDirectoryLoop, 0, false, 0},
    {"DirectoryIsTheRoot",
     [](HuDisk& d) {
         EntryFields root;
         root.mode = 0x80;
         root.name = "ROOT";
         d.putEntry(d.rootSector(), 3, root, 1);
     },
     nullptr, "ROOT", FindingCode::kDirectoryLoop, 1, false, 0},
    {"SizePastTheChain", [](HuDisk& d) { rootEntry(d, kB)[0x13] = 0x30; }, nullptr, "B",
     FindingCode::kSizePastChain, 0x3000 + 1000 % 256, false, 1024},
    {"ChainPastTheSize", [](HuDisk& d) { d.setNext(4, 7), d.setFatEnd(7, 16); }, nullptr, "B",
     FindingCode::kChainPastSize, 2, true, 1000},
    {"SectorMissing", nullptr, [](d88test::Disk& d) { d.tracks[3].erase(d.tracks[3].begin() + 2); },
     "A", FindingCode::kSectorsMissing, 1, false, 6000},
    {"SectorWithAnErrorStatus", nullptr, [](d88test::Disk& d) { d.tracks[4][1].status = 0xB0; },
     "B", FindingCode::kSectorsStatus, 1, false, 1000},
    {"SectorShort", nullptr, [](d88test::Disk& d) { d.tracks[4][0].data.resize(100); }, "B",
     FindingCode::kSectorsShort, 1, false, 1000},
    {"SectorDeleted", nullptr, [](d88test::Disk& d) { d.tracks[4][0].deleted = 0x10; }, "B",
     FindingCode::kSectorsDeleted, 1, true, 1000},
};

class HuBasicHostile : public testing::TestWithParam<Hostile> {};

TEST_P(HuBasicHostile, SaysTheDamageOnTheEntryItCutsShort)
{
    HuDisk disk = baseDisk();
    if (GetParam().damage) {
        GetParam().damage(disk);
    }
    d88test::Disk tracks = disk.disk();
    if (GetParam().damageTracks) {
        GetParam().damageTracks(tracks);
    }
    OpenImage image(tracks.bytes());
    ASSERT_EQ(hutest::found(image), FileSystemType::kHuBasic);
    const FileSystem& fs = hutest::model();
    const int entry = hutest::entryNamed(fs, GetParam().entry);
    ASSERT_GE(entry, 0);
    const FileEntry& e = fs.entries[entry];
    ASSERT_EQ(e.findingCount, 1) << testing::PrintToString(hutest::findingCodes(fs, entry));
    const Finding& finding = fs.findings[e.firstFinding].finding;
    EXPECT_EQ(finding.code, GetParam().code);
    EXPECT_EQ(finding.params[0], GetParam().param0);
    EXPECT_EQ(e.complete, GetParam().complete);
    const hutest::ReadBack back = hutest::readBack(image, entry);
    EXPECT_EQ(back.returned, e.directory ? 0 : GetParam().readBytes);
    EXPECT_EQ(static_cast<std::int64_t>(back.bytes.size()), back.returned);
    // The other entries are as they were.
    for (const char* other : {"A", "B", "D", "C"}) {
        const int i = hutest::entryNamed(fs, other);
        if (i >= 0 && i != entry && std::string(other) != "D") {
            EXPECT_TRUE(fs.entries[i].complete) << other;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Disks, HuBasicHostile, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<Hostile>& info) {
                             return std::string(info.param.name);
                         });

TEST(HuBasicHostileBytes, AMissingSectorIsZerosAtItsPlaceAndItsBytesAreSaid)
{
    HuDisk disk = baseDisk();
    const Bytes a(disk.sector(HuDisk::sectorOf(2)), disk.sector(HuDisk::sectorOf(2)) + 6000);
    d88test::Disk tracks = disk.disk();
    tracks.tracks[3].erase(tracks.tracks[3].begin() + 7);  // cluster 3's sector 7
    OpenImage image(tracks.bytes());
    ASSERT_EQ(hutest::found(image), FileSystemType::kHuBasic);
    const FileSystem& fs = hutest::model();
    const FileEntry& e = fs.entries[hutest::entryNamed(fs, "A")];
    const Finding& missing = fs.findings[e.firstFinding].finding;
    const std::int64_t offset = 4096 + 7 * 256;
    EXPECT_EQ(missing.params[0], 1);
    EXPECT_EQ(missing.params[1], 6000 - offset);  // the file ends inside it
    EXPECT_EQ(missing.params[2], offset);
    const hutest::ReadBack back = hutest::readBack(image, hutest::entryNamed(fs, "A"));
    Bytes expected = a;
    std::fill(expected.begin() + offset, expected.end(), 0);
    EXPECT_EQ(back.bytes, expected);
}

TEST(HuBasicHostileBytes, ADirectoryOf0xFFBytesHoldsNothing)
{
    HuDisk disk{hutest::layout("2D")};
    const int sub = disk.addDirectory(disk.rootSector(), 0, "EMPTY", 2);
    std::fill_n(disk.sector(sub), 4096, 0xFF);
    OpenImage image(disk.image());
    ASSERT_EQ(hutest::found(image), FileSystemType::kHuBasic);
    EXPECT_EQ(hutest::model().entryCount, 1);
}

// Every cluster of the disk in one chain that loops back, and every root
// entry on it: the work stays in proportion to the disk.
TEST(HuBasicHostileBytes, EveryEntryOnOneLoopingChain)
{
    HuDisk disk{hutest::layout("2D")};
    for (int c = 2; c < 80; ++c) {
        disk.setNext(c, c + 1 < 80 ? c + 1 : 2);
    }
    EntryFields fields;
    fields.size = 0xFFFF;
    for (int i = 0; i < 128; ++i) {
        fields.name = "F" + std::to_string(i);
        fields.mode = static_cast<std::uint8_t>(i % 2 == 0 ? 0x01 : 0x80);
        disk.putEntry(disk.rootSector(), i, fields, 2 + i % 78);
    }
    OpenImage image(disk.image());
    ASSERT_EQ(hutest::found(image), FileSystemType::kHuBasic);
    const FileSystem& fs = hutest::model();
    EXPECT_EQ(fs.entryCount, 128);
    EXPECT_FALSE(fs.full);
    for (int i = 1; i < fs.entryCount; ++i) {
        EXPECT_FALSE(fs.entries[i].complete) << i;
    }
}

// Names no host takes as they are stored.
struct Named {
    const char* stored;  // the 13 name bytes
    const char* extension;
    const char* path;
};

const Named kNamed[] = {
    {"A/B", "", "A%2FB"}, {"..", "", "%2E%2E"},        {"A\x01Z", "", "A%01Z"},
    {"CON", "", "%43ON"}, {"X:Y", "TXT", "X%3AY.TXT"},
};

TEST(HuBasicNames, HostPathsAreSafe)
{
    HuDisk disk{hutest::layout("2D")};
    int cluster = 2;
    int index = 0;
    for (const Named& named : kNamed) {
        EntryFields fields;
        fields.name = named.stored;
        fields.extension = named.extension;
        cluster = disk.addFile(disk.rootSector(), index++, fields, Bytes(10, 1), cluster);
    }
    // A NUL inside a name, and two names alike but for case.
    EntryFields nul;
    nul.name = std::string("N\0L", 3);
    cluster = disk.addFile(disk.rootSector(), index++, nul, Bytes(10, 1), cluster);
    EntryFields lower;
    lower.name = "same";
    cluster = disk.addFile(disk.rootSector(), index++, lower, Bytes(10, 1), cluster);
    EntryFields upper;
    upper.name = "SAME";
    disk.addFile(disk.rootSector(), index++, upper, Bytes(10, 1), cluster);
    OpenImage image(disk.image());
    ASSERT_EQ(hutest::found(image), FileSystemType::kHuBasic);
    const FileSystem& fs = hutest::model();
    ASSERT_EQ(fs.entryCount, index);
    for (int i = 0; i < static_cast<int>(std::size(kNamed)); ++i) {
        EXPECT_STREQ(entryPath(fs, fs.entries[i]), kNamed[i].path);
    }
    EXPECT_STREQ(entryPath(fs, fs.entries[5]), "N%00L");
    EXPECT_STREQ(entryPath(fs, fs.entries[6]), "same");
    EXPECT_STREQ(entryPath(fs, fs.entries[7]), "SAME~1");
}

}  // namespace
