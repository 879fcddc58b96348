// FAT12 on disks built in code: each layout identified, listed and read;
// hostile disks listed with their damage said and their work bounded; and
// the listing and every file's bytes held against Debian's mtools reading
// the same disk as raw sectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "fat12_builder.h"
#include "files/file_systems.h"
#include "files/host_name.h"
#include "test_image.h"

namespace {

using d88test::Bytes;
using d88test::FatDisk;
using d88test::FatLayout;
using d88test::TestImage;

// The one FileSystem the tests here share. Each findFileSystem call fills it again, so indexes and
// references into its entries belong to the disk found last: finish the checks on one disk before
// finding the next.
FileSystem& model()
{
    static FileSystem fs;
    return fs;
}

// Searches in listing order and returns the first entry whose host path equals `path`, deleted
// entries included, or -1 for none. Assert that the result is not negative before indexing with
// it; codesOf gives -1 another meaning.
int entryOf(const FileSystem& fs, const std::string& path)
{
    for (int i = 0; i < fs.entryCount; ++i) {
        if (entryPath(fs, fs.entries[i]) == path) {
            return i;
        }
    }
    return -1;
}

// The sink readEntry hands to the module's read: `context` must point to a Bytes, and each piece
// is appended in the order it arrives.
bool collect(void* context, const std::uint8_t* bytes, int size)
{
    static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), bytes, bytes + size);
    return true;
}

// Reads through the module that matches fs.type, so findFileSystem must have succeeded on this
// same image. The count read returns must equal the bytes collected, which also makes a negative
// result fail the test even where no bytes came out.
Bytes readEntry(D88Image& image, FileSystem& fs, int entry)
{
    Bytes out;
    const FileSystemModule* module = fileSystemModule(fs.type);
    const std::int64_t got = module->read(image, fs, entry, collect, &out, nullptr, nullptr);
    EXPECT_EQ(got, static_cast<std::int64_t>(out.size()));
    return out;
}

// The codes as a set, so a finding repeated for one entry counts once and order plays no part. A
// negative `entry` selects the findings tied to no entry.
std::set<FindingCode> codesOf(const FileSystem& fs, int entry)
{
    std::set<FindingCode> codes;
    if (entry < 0) {
        for (int i = 0; i < fs.findingCount; ++i) {
            if (fs.findings[i].entry < 0) {
                codes.insert(fs.findings[i].finding.code);
            }
        }
        return codes;
    }
    const FileEntry& e = fs.entries[entry];
    // An entry's findings lie side by side in fs.findings: findingCount of them from firstFinding
    // on.
    for (int k = 0; k < e.findingCount; ++k) {
        codes.insert(fs.findings[e.firstFinding + k].finding.code);
    }
    return codes;
}

// A disk of each layout, with files in its root and a subdirectory.
struct LayoutCase {
    const FatLayout* layout;
    bool bootParameters;
    const char* title;
    // The code expected first in the evidence: kBootParameters in the rows whose boot sector holds
    // them, kMediaLayout in the rows without.
    FindingCode evidence;
};

// googletest calls this to show the parameter in its messages; without it the struct would be
// printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.layout->name << (c.bootParameters ? "_bpb" : "_media");
}

class Layouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, IdentifiedListedAndRead)
{
    const LayoutCase& c = GetParam();
    FatDisk disk(*c.layout, c.bootParameters);
    const Bytes small = d88test::randomBytes(100, 1);
    // Three full clusters and 17 bytes, so the file takes four clusters and the read has to stop
    // inside the last one.
    const Bytes large = d88test::randomBytes(3 * disk.clusterBytes() + 17, 2);
    disk.addFile(0, "SMALL", "TXT", small);
    const int sub = disk.addDirectory(0, "SUB");
    // Attributes 0x21 are read-only (0x01) and archive (0x20), checked below as flags.
    disk.addFile(sub, "LARGE", "BIN", large, 0x21);
    disk.addFile(0, "EMPTY", "", {});
    TestImage file(disk.d88Bytes());
    FileSystem& fs = model();
    ASSERT_TRUE(findFileSystem(file.image, fs));
    EXPECT_EQ(fs.type, FileSystemType::kFat12);
    EXPECT_STREQ(fs.title, c.title);
    ASSERT_GE(fs.evidenceCount, 3);
    EXPECT_EQ(fs.evidence[0].code, c.evidence);
    EXPECT_EQ(fs.geometry.sectorSize, disk.sectorSize());
    EXPECT_EQ(fs.geometry.clusterCount, disk.clusterCount());
    // SMALL.TXT, SUB, SUB/LARGE.BIN and EMPTY; the "." and ".." entries of SUB are not listed.
    ASSERT_EQ(fs.entryCount, 4);
    const int smallAt = entryOf(fs, "SMALL.TXT");
    const int largeAt = entryOf(fs, "SUB/LARGE.BIN");
    ASSERT_GE(smallAt, 0);
    ASSERT_GE(largeAt, 0);
    const FileEntry& big = fs.entries[largeAt];
    EXPECT_EQ(big.size, static_cast<std::int64_t>(large.size()));
    EXPECT_TRUE(big.complete);
    EXPECT_EQ(big.flags, kFlagReadOnly | kFlagArchive);
    EXPECT_EQ(big.date.year, 1995);
    EXPECT_EQ(big.date.minute, 34);
    EXPECT_EQ(big.date.second, 28);
    EXPECT_EQ(readEntry(file.image, fs, smallAt), small);
    EXPECT_EQ(readEntry(file.image, fs, largeAt), large);
    EXPECT_TRUE(fs.entries[entryOf(fs, "SUB")].directory);
    // Clusters in use: one for SMALL's 100 bytes, one for SUB and four for LARGE. EMPTY has no
    // data and takes none.
    EXPECT_EQ(fs.freeBytes,
              static_cast<std::int64_t>(disk.clusterCount() - 1 - 1 - 4) * disk.clusterBytes());
}

// clang-format off
const LayoutCase kLayoutCases[] = {
    {&d88test::kPc98Layout, true, "FAT12 2HD", FindingCode::kBootParameters},
    {&d88test::kPc98Layout, false, "FAT12 2HD", FindingCode::kMediaLayout},
    {&d88test::kLayout144, true, "FAT12 2HD", FindingCode::kBootParameters},
    {&d88test::kLayout144, false, "FAT12 2HD", FindingCode::kMediaLayout},
    {&d88test::kLayout720, true, "FAT12 2DD", FindingCode::kBootParameters},
    {&d88test::kLayout720, false, "FAT12 2DD", FindingCode::kMediaLayout},
    {&d88test::kLayout640, false, "FAT12 2DD", FindingCode::kMediaLayout},
    {&d88test::kLayout320, true, "FAT12 2D", FindingCode::kBootParameters},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fat12, Layouts, testing::ValuesIn(kLayoutCases), [](const auto& info) {
    // Test names must be unique within the suite, and most layouts appear twice, so the suffix
    // tells the two rows apart.
    return std::string(info.param.layout->name) + (info.param.bootParameters ? "_bpb" : "_media");
});

TEST(Fat12, LongNamesAndHuman68kNames)
{
    FatDisk disk(d88test::kLayout144, true);
    const Bytes data = d88test::randomBytes(700, 3);
    // A long-name entry holds 13 UTF-16 units, so these 20 units fill root entries 0 and 1, and
    // the short name ALONGN~1 is entry 2.
    disk.addLongNamed(0, u"A long name \u30c6\u30b9\u30c8.text", "ALONGN~1", "TEX", data);
    // A long name whose checksum is another short name's: the short name.
    disk.addLongNamed(0, u"other.txt", "OTHER", "TXT", {});
    // "other.txt" needs one long-name entry, number 3, which puts the short one at 4. The long
    // entry keeps the checksum of OTHER, so the changed first letter breaks the match and the
    // listing falls back to XTHER.TXT.
    disk.entry(0, 4)[0] = 'X';  // OTHER's short name, after its long one
    TestImage file(disk.d88Bytes());
    FileSystem& fs = model();
    ASSERT_TRUE(findFileSystem(file.image, fs));
    const int named = entryOf(fs, "A long name \u30c6\u30b9\u30c8.text");
    ASSERT_GE(named, 0);
    EXPECT_EQ(readEntry(file.image, fs, named), data);
    const int other = entryOf(fs, "XTHER.TXT");
    ASSERT_GE(other, 0);
    EXPECT_EQ(codesOf(fs, other), std::set<FindingCode>{FindingCode::kLongNameChecksum});

    // Human68k: its boot sector's branch, and 10 more bytes of the name.
    FatDisk human(d88test::kPc98Layout, false);
    human.sector(0)[0] = 0x60;
    human.addFile(0, "LONGERNA", "X", d88test::randomBytes(10, 4));
    // Bytes 0x0C to 0x15 of the entry carry on the base name: LONGERNA and MEOFFILE join ahead of
    // the extension, and the two zero bytes pad the field to 10.
    std::copy_n("MEOFFILE\0\0", 10, human.entry(0, 0) + 0x0C);
    TestImage humanFile(human.d88Bytes());
    ASSERT_TRUE(findFileSystem(humanFile.image, fs));
    EXPECT_STREQ(fs.title, "Human68k FAT12 2HD");
    EXPECT_GE(entryOf(fs, "LONGERNAMEOFFILE.X"), 0);
    // The whole stored name field counts, padding too: 8 + 3 + 10 = 21 bytes.
    EXPECT_EQ(fs.entries[0].storedSize, 21);
}

TEST(Fat12, DeletedEntriesAndLabelsListedNotRead)
{
    FatDisk disk(d88test::kLayout720, true);
    // Attribute 0x08 marks a volume label. With no data it takes no cluster, and it is root entry
    // 0, so GONE is entry 1.
    disk.addFile(0, "VOLUME", "", {}, 0x08);
    disk.addFile(0, "GONE", "TXT", d88test::randomBytes(10, 5));
    // FAT marks a deletion by putting 0xE5 over the first byte of the name; the rest of the entry
    // stays.
    disk.entry(0, 1)[0] = 0xE5;
    TestImage file(disk.d88Bytes());
    FileSystem& fs = model();
    ASSERT_TRUE(findFileSystem(file.image, fs));
    ASSERT_EQ(fs.entryCount, 2);
    EXPECT_NE(fs.entries[0].flags & kFlagVolumeLabel, 0);
    EXPECT_TRUE(fs.entries[1].deleted);
    EXPECT_FALSE(fs.entries[1].complete);
    EXPECT_TRUE(readEntry(file.image, fs, 1).empty());
}

// Hostile disks: each a change to a sound one, and what the listing says.
struct HostileCase {
    const char* name;
    // Gets the first clusters of FIRST.BIN, SECOND.BIN and SUB. The rows are lambdas without
    // captures, as a plain function pointer requires.
    void (*damage)(FatDisk& disk, int first, int second, int sub);
    const char* path;  // the entry the findings are about; null: none
    // The entry's exact set of codes: an extra finding fails the case as much as a lacking one.
    std::set<FindingCode> codes;
    bool complete;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class Hostile : public testing::TestWithParam<HostileCase> {};

// Clusters here are 1024 bytes, so each 3000-byte file takes three: FIRST has 2 to 4, SECOND 5 to
// 7, and SUB has 8. Loop thus makes the chain 2, 3, 2, and CrossLinked sends SECOND from 5 into
// FIRST's 3. EndsEarly leaves 1024 of 3000 bytes. SizeLarger sets the third size byte, giving 3000
// + 65536. LongerChain cuts the size to 10, which the first cluster covers, so that file alone
// stays complete.
TEST_P(Hostile, DamageIsSaidAndEndsTheChain)
{
    FatDisk disk(d88test::kLayout720, true);
    // FIRST must be added first: SizeLarger and LongerChain edit root entry 0 directly.
    const int first = disk.addFile(0, "FIRST", "BIN", d88test::randomBytes(3000, 6));
    const int second = disk.addFile(0, "SECOND", "BIN", d88test::randomBytes(3000, 7));
    const int sub = disk.addDirectory(0, "SUB");
    GetParam().damage(disk, first, second, sub);
    TestImage file(disk.d88Bytes());
    FileSystem& fs = model();
    ASSERT_TRUE(findFileSystem(file.image, fs));
    const int at = entryOf(fs, GetParam().path);
    ASSERT_GE(at, 0) << GetParam().path;
    EXPECT_EQ(codesOf(fs, at), GetParam().codes);
    EXPECT_EQ(fs.entries[at].complete, GetParam().complete);
    if (!fs.entries[at].directory) {
        const Bytes bytes = readEntry(file.image, fs, at);
        // However the chain is damaged, a read may give fewer bytes than the entry's size but not
        // more.
        EXPECT_LE(bytes.size(), static_cast<std::size_t>(fs.entries[at].size));
    }
}

// clang-format off
const HostileCase kHostileCases[] = {
    {"Loop", [](FatDisk& d, int f, int, int) { d.setFat(f + 1, f); }, "FIRST.BIN", {FindingCode::kChainLoops}, false},
    {"CrossLinked", [](FatDisk& d, int f, int s, int) { d.setFat(s, f + 1); }, "SECOND.BIN", {FindingCode::kCrossLinked}, false},
    {"PastTheDisk", [](FatDisk& d, int f, int, int) { d.setFat(f, 0xFF0 - 1); }, "FIRST.BIN", {FindingCode::kChainLeavesDisk}, false},
    {"IntoAFreeCluster", [](FatDisk& d, int f, int, int) { d.setFat(f, 600); }, "FIRST.BIN", {FindingCode::kChainUnused}, false},
    {"IntoABadCluster", [](FatDisk& d, int f, int, int) { d.setFat(f, 0xFF7); }, "FIRST.BIN", {FindingCode::kChainUnused}, false},
    {"EndsEarly", [](FatDisk& d, int f, int, int) { d.setFat(f, 0xFFF); }, "FIRST.BIN", {FindingCode::kSizePastChain}, false},
    {"SizeLarger", [](FatDisk& d, int, int, int) { d.entry(0, 0)[0x1E] = 1; }, "FIRST.BIN", {FindingCode::kSizePastChain}, false},
    {"LongerChain", [](FatDisk& d, int, int, int) { d.entry(0, 0)[0x1C] = 10; d.entry(0, 0)[0x1D] = 0; }, "FIRST.BIN", {FindingCode::kChainPastSize}, true},
    {"HoldsItself", [](FatDisk& d, int, int, int sub) { std::uint8_t* e = d.newEntry(sub); std::copy_n("LOOP       ", 11, e); e[11] = 0x10; e[0x1A] = static_cast<std::uint8_t>(sub); }, "SUB/LOOP", {FindingCode::kDirectoryLoop}, false},
    {"HoldsTheRoot", [](FatDisk& d, int, int, int sub) { std::uint8_t* e = d.newEntry(sub); std::copy_n("ROOT       ", 11, e); e[11] = 0x10; }, "SUB/ROOT", {FindingCode::kDirectoryLoop}, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fat12, Hostile, testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sectors that the image lacks or stores with an error: the bytes said.
TEST(Fat12, SectorsMissingOrWithAStatusAreSaid)
{
    FatDisk disk(d88test::kLayout720, true);
    const int first = disk.addFile(0, "FIRST", "BIN", d88test::randomBytes(3000, 8));
    // The damage is made on the D88 disk, since a sector's status and its absence cannot be
    // expressed in the builder's raw bytes.
    d88test::Disk d88 = disk.d88();
    // Logical sector of cluster first: 9 sectors a track, 2 heads.
    const int s = disk.firstDataSector() + (first - 2) * 2;
    auto& track = d88.tracks[s / 9];
    track[static_cast<std::size_t>(s % 9)].status = 0xB0;
    // Removes sector s + 1, the second half of the file's first cluster. This needs s not to be
    // the last sector of its track, or there would be nothing at that position to erase.
    track.erase(track.begin() + s % 9 + 1);
    TestImage file(d88.bytes());
    FileSystem& fs = model();
    ASSERT_TRUE(findFileSystem(file.image, fs));
    EXPECT_EQ(codesOf(fs, 0),
              (std::set<FindingCode>{FindingCode::kSectorsMissing, FindingCode::kSectorsStatus}));
    EXPECT_FALSE(fs.entries[0].complete);
    const Bytes bytes = readEntry(file.image, fs, 0);
    ASSERT_EQ(bytes.size(), 3000u);
    // The missing sector reads as 512 zero bytes in its place, so later bytes keep their offsets
    // and the total stays 3000.
    EXPECT_EQ(Bytes(bytes.begin() + 512, bytes.begin() + 1024), Bytes(512, 0));
}

// Disks that are no FAT12 disk, however near: none named.
struct NotFatCase {
    const char* name;
    void (*damage)(FatDisk& disk);
};

class NotFat : public testing::TestWithParam<NotFatCase> {};

// Built without boot parameters, so the disk has to be recognised from its FAT and root directory,
// which the cases spoil one at a time. InvalidFatEntry changes cluster 100, which no file uses:
// one reserved value anywhere in the table is enough to refuse the disk.
TEST_P(NotFat, NoFileSystem)
{
    FatDisk disk(d88test::kLayout720, false);
    disk.addFile(0, "FILE", "TXT", d88test::randomBytes(100, 9));
    GetParam().damage(disk);
    TestImage file(disk.d88Bytes());
    FileSystem& fs = model();
    EXPECT_FALSE(findFileSystem(file.image, fs));
    // The shared model may still hold an earlier test's FAT12 disk, so this also checks that a
    // failed search resets the type.
    EXPECT_EQ(fs.type, FileSystemType::kNone);
}

// clang-format off
const NotFatCase kNotFatCases[] = {
    {"RandomBootAndFat", [](FatDisk& d) { const Bytes r = d88test::randomBytes(2048, 10); std::memcpy(d.sector(0), r.data(), r.size()); }},
    {"DirectoryOfFF", [](FatDisk& d) { std::memset(d.sector(d.rootSector()), 0xFF, 512); }},
    {"WrongMediaByte", [](FatDisk& d) { d.setFat(0, 0xFF8); }},
    {"InvalidFatEntry", [](FatDisk& d) { d.setFat(100, 0xFF2); }},
    {"AllZero", [](FatDisk& d) { std::fill_n(d.sector(0), std::size_t{7} * 512, 0); }},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fat12, NotFat, testing::ValuesIn(kNotFatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Names that are not safe on a host, in a subdirectory (the root's
// entries must parse for the disk to be named): escaped, and those that
// collide given ~N.
TEST(Fat12, HostileNamesGetSafeUniqueHostNames)
{
    FatDisk disk(d88test::kLayout720, true);
    const int sub = disk.addDirectory(0, "SUB");
    // Raw name bytes and the host path expected for each. The explicit lengths keep the zero byte
    // in the fifth name, and its literal is split because a hex escape would otherwise take the B
    // as another digit. Order matters: Readme comes first and keeps its name, so README, equal but
    // for case, gets ~1.
    const std::pair<std::string, std::string> kNames[] = {
        {std::string("A/B"), "SUB/A%2FB"},
        {std::string(".."), "SUB/%2E%2E"},
        {std::string("CON"), "SUB/%43ON"},
        {std::string("nul", 3), "SUB/%6Eul"},
        {std::string("A\x01"
                     "\x00"
                     "B",
                     4),
         "SUB/A%01%00B"},
        {std::string("Readme"), "SUB/Readme"},
        {std::string("README"), "SUB/README~1"},
        {std::string("A:B*"), "SUB/A%3AB%2A"},
    };
    // Entries 0 and 1 of SUB are its "." and "..". The eight names after them fit the directory's
    // single cluster of 32 entries.
    int index = 2;
    for (const auto& name : kNames) {
        // Adds a sound, empty file as a placeholder, then overwrites only its name, so the
        // attributes and other fields stay valid.
        disk.addFile(sub, "X", "", {});
        std::uint8_t* e = disk.entry(sub, index++);
        // Spaces over all 11 bytes clear the X and pad the shorter names. A name in the table must
        // not exceed 11 bytes, or the copy would run into the attribute byte.
        std::fill_n(e, 11, ' ');
        std::copy(name.first.begin(), name.first.end(), e);
    }
    TestImage file(disk.d88Bytes());
    FileSystem& fs = model();
    ASSERT_TRUE(findFileSystem(file.image, fs));
    for (const auto& name : kNames) {
        EXPECT_GE(entryOf(fs, name.second), 0) << name.second;
    }
}

}  // namespace
