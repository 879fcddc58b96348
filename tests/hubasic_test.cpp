// Hu-BASIC disks of each layout found, listed and read; disks of other
// kinds not taken for one; the X1's boot record.
#include <gtest/gtest.h>

#include <cstring>

#include "files/boot_record.h"
#include "files/host_name.h"
#include "hubasic_builder.h"
#include "hubasic_test.h"

namespace {

using d88test::Bytes;
using hutest::EntryFields;
using hutest::HuDisk;
using hutest::OpenImage;

// What fill put on a disk, kept so a test can compare the listing and the reads with the bytes
// that went in.
struct Written {
    Bytes game;
    Bytes text;
    Bytes inner;
    Bytes high;
    // First cluster of HIGH, counted back from the end of the disk, so it differs with the layout.
    int highCluster;
    // Clusters taken beyond the reserved ones, from which the expected free space is worked out.
    int usedClusters;
};

// A disk of each kind of entry: a binary over two clusters, an ASCII file
// that keeps no size, a BASIC program, a deleted entry, a name in
// katakana, a subdirectory with a file, and a file in the disk's last
// clusters (past 128 where the disk has more).
Written fill(HuDisk& disk)
{
    const int root = disk.rootSector();
    // The text is 668 bytes, 100 short of three whole sectors, so a length counted in sectors
    // (768) cannot be mistaken for the real one.
    Written out{d88test::randomBytes(5000, 1), Bytes(3 * 256 - 100, 'A'),
                d88test::randomBytes(700, 3),  d88test::randomBytes(9000, 4),
                disk.layout().clusters - 3,    0};
    // Carriage returns go in at 200, 401 and 602, which breaks the run of A's into lines.
    for (std::size_t i = 200; i < out.text.size(); i += 201) {
        out.text[i] = '\r';
    }
    // Files are laid one after another from the first cluster that is not reserved; addFile hands
    // back the cluster where the next one starts.
    int next = disk.layout().reserved;
    EntryFields game;
    game.name = "GAME";
    game.extension = "BIN";
    game.load = 0x3000;
    game.exec = 0x3010;
    next = disk.addFile(root, 0, game, out.game, next);
    EntryFields text;
    text.mode = 0x04;
    text.name = "NOTES";
    text.extension = "TXT";
    // The directory keeps no length for this file, so a listing has to work one out from the
    // chain.
    text.size = 0;
    next = disk.addFile(root, 1, text, out.text, next);
    EntryFields basic;
    basic.mode = 0x02;
    basic.name = "\xB1\xB2\xB3";  // アイウ
    basic.extension = "BAS";
    next = disk.addFile(root, 2, basic, Bytes(300, 0x11), next);
    EntryFields gone = game;
    gone.mode = 0x00;
    gone.name = "OLD";
    // The deleted entry names cluster `next` but does not advance it, so SUB takes that same
    // cluster on the line below. It therefore adds nothing to usedClusters.
    disk.putEntry(root, 3, gone, next);
    // The value returned stands for SUB where `root` stands for the root directory, so INNER can
    // be added to it in the same way.
    const int sub = disk.addDirectory(root, 4, "SUB", next++);
    EntryFields inner;
    inner.name = "INNER";
    inner.extension = "DAT";
    inner.mode = 0x41;  // read-only binary
    next = disk.addFile(sub, 0, inner, out.inner, next);
    EntryFields high;
    high.name = "HIGH";
    // 9000 bytes fill 36 sectors, which is 16 + 16 + 4 and so three clusters: exactly the last
    // three of the disk. The cluster that follows is not kept, since `next` must go on counting
    // the low files.
    disk.addFile(root, 5, high, out.high, out.highCluster);
    // GAME takes two clusters and NOTES, the BASIC program, SUB and INNER one each, so `next` has
    // moved by 6; HIGH's three make 9.
    out.usedClusters = next - disk.layout().reserved + 3;
    return out;
}

// Each test of this suite runs once for every layout that hutest::layouts() gives.
class HuBasicLayouts : public testing::TestWithParam<hutest::Layout> {};

TEST_P(HuBasicLayouts, ListsEveryEntryAsStored)
{
    HuDisk disk{GetParam()};
    const Written written = fill(disk);
    OpenImage image(disk.image());
    // An ASSERT, because the rest of the test reads the shared model that found() fills.
    ASSERT_EQ(hutest::found(image), FileSystemType::kHuBasic);
    const FileSystem& fs = hutest::model();
    EXPECT_STREQ(fs.title, (std::string("Hu-BASIC ") + GetParam().name).c_str());
    ASSERT_EQ(fs.evidenceCount, 4);
    EXPECT_EQ(fs.evidence[0].code, FindingCode::kHuBasicLayout);
    EXPECT_EQ(fs.evidence[0].params[0], GetParam().sectorsPerTrack);
    EXPECT_EQ(fs.evidence[1].code, FindingCode::kHuBasicFatReserved);
    EXPECT_EQ(fs.evidence[3].code, FindingCode::kDirectoryParses);
    // Six slots of the root are filled and one of them is deleted, which leaves 5; INNER lies in
    // SUB and is not counted here.
    EXPECT_EQ(fs.evidence[3].params[0], 5);  // the deleted entry is not in use
    EXPECT_EQ(fs.geometry.clusterCount, GetParam().clusters);
    // A cluster is 16 sectors of 256 bytes, hence 4096. Deleted entries and the reserved clusters
    // are not free space gained: with 9 used, the count is clusters - reserved - 9.
    EXPECT_EQ(
        fs.freeBytes,
        std::int64_t{GetParam().clusters - GetParam().reserved - written.usedClusters} * 4096);
    // The six root entries, the deleted one among them, and INNER from the subdirectory.
    ASSERT_EQ(fs.entryCount, 7);

    const FileEntry& game = fs.entries[hutest::entryNamed(fs, "GAME.BIN")];
    EXPECT_STREQ(game.type, "BIN");
    EXPECT_EQ(game.size, 5000);
    EXPECT_EQ(game.sizeFrom, SizeFrom::kDirectory);
    EXPECT_EQ(game.loadAddress, 0x3000);
    EXPECT_EQ(game.execAddress, 0x3010);
    EXPECT_EQ(game.date.year, 1986);
    EXPECT_EQ(game.date.month, 4);
    EXPECT_EQ(game.date.day, 23);
    EXPECT_EQ(game.date.hour, 12);
    EXPECT_EQ(game.date.minute, 34);
    EXPECT_TRUE(game.complete);
    EXPECT_EQ(game.findingCount, 0);
    // The stored name stays as on the disk: 13 bytes padded with spaces, then the 3 of the
    // extension, with no dot between.
    EXPECT_EQ(std::memcmp(game.stored, "GAME         BIN", 16), 0);

    // No size kept: three used sectors, the last cluster's count.
    const FileEntry& text = fs.entries[hutest::entryNamed(fs, "NOTES.TXT")];
    // The type comes from the mode byte (0x04), not from the extension, which is TXT.
    EXPECT_STREQ(text.type, "ASC");
    EXPECT_EQ(text.sizeFrom, SizeFrom::kSectors);
    EXPECT_EQ(text.size, 3 * 256);

    // The single bytes 0xB1 to 0xB3 are decoded to half-width katakana, U+FF71 to U+FF73.
    EXPECT_GE(hutest::entryNamed(fs, "\uFF71\uFF72\uFF73.BAS"), 0);
    const FileEntry& old = fs.entries[hutest::entryNamed(fs, "OLD.BIN")];
    EXPECT_TRUE(old.deleted);
    const int inner = hutest::entryNamed(fs, "INNER.DAT");
    // Stops here when INNER is not listed, since -1 must not be used as an index below.
    ASSERT_GE(inner, 0);
    EXPECT_STREQ(entryPath(fs, fs.entries[inner]), "SUB/INNER.DAT");
    EXPECT_EQ(fs.entries[inner].flags & kFlagReadOnly, kFlagReadOnly);
    // `parent` is an index into the same entries array, here that of SUB.
    EXPECT_TRUE(fs.entries[fs.entries[inner].parent].directory);
    EXPECT_EQ(fs.entries[hutest::entryNamed(fs, "HIGH")].first, written.highCluster);
}

TEST_P(HuBasicLayouts, ReadsEachFileAsItsChainHoldsIt)
{
    HuDisk disk{GetParam()};
    const Written written = fill(disk);
    OpenImage image(disk.image());
    ASSERT_EQ(hutest::found(image), FileSystemType::kHuBasic);
    const FileSystem& fs = hutest::model();
    const struct {
        const char* name;
        Bytes bytes;
    } files[] = {{"GAME.BIN", written.game}, {"INNER.DAT", written.inner}, {"HIGH", written.high}};
    for (const auto& file : files) {
        const hutest::ReadBack back = hutest::readBack(image, hutest::entryNamed(fs, file.name));
        EXPECT_EQ(back.returned, static_cast<std::int64_t>(file.bytes.size())) << file.name;
        EXPECT_EQ(back.bytes, file.bytes) << file.name;
    }
    // The ASCII file's bytes are its sectors', padding and all.
    const hutest::ReadBack text = hutest::readBack(image, hutest::entryNamed(fs, "NOTES.TXT"));
    ASSERT_EQ(text.bytes.size(), 768u);
    // Only the 668 bytes written are compared; what pads the last sector is left open.
    EXPECT_TRUE(std::equal(written.text.begin(), written.text.end(), text.bytes.begin()));
    // Each sector named where it lies: cluster c's sector i is logical
    // sector 16c + i.
    const hutest::ReadBack high = hutest::readBack(image, hutest::entryNamed(fs, "HIGH"));
    // 9000 / 256 rounded up; the last sector is only partly the file's but is still reported.
    ASSERT_EQ(high.sectors.size(), 36u);
    const int spt = GetParam().sectorsPerTrack;
    for (std::size_t i = 0; i < high.sectors.size(); ++i) {
        // Holds because HIGH's clusters follow one another, so its sectors are consecutive. With
        // 16 sectors to a track, logical sector 37 would be track 2, cylinder 1, head 0, record 6.
        const int logical = written.highCluster * 16 + static_cast<int>(i);
        const FileSector& s = high.sectors[i];
        EXPECT_EQ(s.offset, static_cast<std::int64_t>(i) * 256);
        EXPECT_EQ(s.track, logical / spt);
        EXPECT_EQ(s.c, logical / spt / 2);
        EXPECT_EQ(s.h, logical / spt % 2);
        EXPECT_EQ(s.r, logical % spt + 1);
    }
    // A deleted entry and a directory are listed but hand over no bytes.
    EXPECT_EQ(hutest::readBack(image, hutest::entryNamed(fs, "OLD.BIN")).returned, 0);
    EXPECT_EQ(hutest::readBack(image, hutest::entryNamed(fs, "SUB")).returned, 0);
}

TEST_P(HuBasicLayouts, AnEmptyDiskIsOneWithAllItsClustersFree)
{
    HuDisk disk{GetParam()};
    OpenImage image(disk.image());
    ASSERT_EQ(hutest::found(image), FileSystemType::kHuBasic);
    EXPECT_EQ(hutest::model().entryCount, 0);
    EXPECT_EQ(hutest::model().freeBytes,
              std::int64_t{GetParam().clusters - GetParam().reserved} * 4096);
}

INSTANTIATE_TEST_SUITE_P(Layouts, HuBasicLayouts, testing::ValuesIn(hutest::layouts()),
                         [](const testing::TestParamInfo<hutest::Layout>& info) {
                             // The layout "2D" gives a test named L2D.
                             return std::string("L") + info.param.name;
                         });

// Disks that are not Hu-BASIC's, or not whole enough to say so.
struct NotHuBasic {
    const char* name;
    Bytes (*image)();
};

// Spoils one thing on a filled 2D disk that would otherwise be recognised, so a refusal can be
// traced to that change.
Bytes withFat(void (*change)(HuDisk&))
{
    HuDisk disk{hutest::layout("2D")};
    fill(disk);
    change(disk);
    return disk.image();
}

const NotHuBasic kNotHuBasic[] = {
    {"WexelDisk", [] { return d88test::wexelDisk().bytes(); }},
    {"RandomTracks",
     [] {
         d88test::Disk disk;
         for (int t = 0; t < 80; ++t) {
             disk.tracks[t] = d88test::plainTrack(t, 16, 1, 7);
         }
         return disk.bytes();
     }},
    {"ZeroedDisk",
     [] {
         HuDisk disk{hutest::layout("2D")};
         // Clears the FAT's reserved entries too; the same disk left as built is recognised as an
         // empty one.
         std::fill(disk.sectors().begin(), disk.sectors().end(), 0);
         return disk.image();
     }},
    {"FatByteNoEntryHas", [] { return withFat([](HuDisk& d) { d.setFatByte(30, 0x95); }); }},
    {"FatEntryPastTheDisk", [] { return withFat([](HuDisk& d) { d.setNext(30, 0x60); }); }},
    {"FirstReservedNotOne", [] { return withFat([](HuDisk& d) { d.setFatByte(0, 0x02); }); }},
    {"SecondReservedNotEnd", [] { return withFat([](HuDisk& d) { d.setFatByte(1, 0x00); }); }},
    {"DirectoryEntryWithNoType",
     [] {
         // Slots 0 to 5 are taken by fill, so slot 6, at byte 192 of the first directory sector,
         // is the next one looked at.
         return withFat([](HuDisk& d) { d.sector(d.rootSector())[std::size_t{32} * 6] = 0x30; });
     }},
    {"FatSectorMissing",
     [] {
         HuDisk disk{hutest::layout("2D")};
         d88test::Disk d88 = disk.disk();
         // The damage is done to the D88 sectors, not to the disk's contents, so withFat cannot be
         // used here. Index 14 is the fifteenth sector of track 0.
         d88.tracks[0].erase(d88.tracks[0].begin() + 14);
         return d88.bytes();
     }},
    {"FatSectorWithError",
     [] {
         HuDisk disk{hutest::layout("2D")};
         d88test::Disk d88 = disk.disk();
         // The sector and its data stay in place; only the status in its D88 header reports an
         // error.
         d88.tracks[0][14].status = 0xB0;
         return d88.bytes();
     }},
    {"SectorsOf512Bytes",
     [] {
         HuDisk disk{hutest::layout("2D")};
         d88test::Disk d88 = disk.disk();
         for (auto& [index, track] : d88.tracks) {
             for (d88test::Sector& s : track) {
                 // Size code 2 means 512 bytes (128 << 2), and the data must grow with it to keep
                 // the record consistent. The first 256 bytes of each sector are unchanged.
                 s.n = 2;
                 s.data.resize(512);
             }
         }
         return d88.bytes();
     }},
    // A PC-98 MS-DOS disk's boot sector and FAT on a 2D disk: its first
    // track holds no Hu-BASIC FAT.
    {"AnotherSystemsDisk",
     [] {
         HuDisk disk{hutest::layout("2D")};
         std::fill(disk.sectors().begin(), disk.sectors().end(), 0xE5);
         const std::uint8_t boot[] = {0xEB, 0x3C, 0x90, 'M',  'S',  'D',  'O',  'S',  '5',  '.',
                                      '0',  0x00, 0x01, 0x04, 0x01, 0x00, 0x02, 0x70, 0x00, 0x00,
                                      0x05, 0xFE, 0x02, 0x00, 0x10, 0x00, 0x02, 0x00};
         // Must follow the 0xE5 fill, which would otherwise wipe it out.
         std::copy(std::begin(boot), std::end(boot), disk.sector(0));
         const std::uint8_t fat[] = {0xFE, 0xFF, 0xFF};
         std::copy(std::begin(fat), std::end(fat), disk.sector(1));
         return disk.image();
     }},
};

class NotTakenForHuBasic : public testing::TestWithParam<NotHuBasic> {};

TEST_P(NotTakenForHuBasic, IsNotNamedHuBasic)
{
    OpenImage image(GetParam().image());
    // Another system may be named, or none; the test only rules out Hu-BASIC.
    EXPECT_NE(hutest::found(image), FileSystemType::kHuBasic);
}

INSTANTIATE_TEST_SUITE_P(Disks, NotTakenForHuBasic, testing::ValuesIn(kNotHuBasic),
                         [](const testing::TestParamInfo<NotHuBasic>& info) {
                             return std::string(info.param.name);
                         });

TEST(X1BootRecord, ShowsTheIplRecordsFields)
{
    HuDisk disk{hutest::layout("2D")};
    // Numbers of two bytes are stored low byte first: 0x10, 0x40 is read as the start address
    // 0x4010.
    const std::uint8_t record[32] = {0x01, 'X',  '1',  ' ',  0xB9, 0xDE, 0xB0, 0xD1,
                                     ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  'S',  'y',
                                     's',  0x20, 0x00, 0x30, 0x00, 0x40, 0x10, 0x40,
                                     0x86, 0x41, 0x23, 0x12, 0x34, 0x00, 0x20, 0x00};
    std::copy(std::begin(record), std::end(record), disk.sector(0));
    OpenImage image(disk.image());
    BootRecord boot;
    ASSERT_TRUE(readBootRecord(image.image(), boot));
    EXPECT_TRUE(boot.present);
    EXPECT_EQ(boot.flag, 0x01);
    // The spaces that pad the name are dropped, while the one inside it stays.
    EXPECT_STREQ(boot.name, "X1 \uFF79\uFF9E\uFF70\uFF91");  // X1 ｹﾞｰﾑ
    EXPECT_EQ(boot.size, 0x3000);
    EXPECT_EQ(boot.loadAddress, 0x4000);
    EXPECT_EQ(boot.execAddress, 0x4010);
    EXPECT_EQ(boot.date.year, 1986);
    EXPECT_EQ(boot.startSector, 0x20);
}

TEST(X1BootRecord, TheWexelDisksBootSectorHoldsOne)
{
    OpenImage image(d88test::wexelDisk().bytes());
    BootRecord boot;
    // This disk is also in the table of those not taken for Hu-BASIC: a boot record is read
    // whatever the file system.
    ASSERT_TRUE(readBootRecord(image.image(), boot));
    EXPECT_STREQ(boot.name, "Wexel X1 disk");
}

TEST(X1BootRecord, NoneWithoutTheSystemExtension)
{
    HuDisk disk{hutest::layout("2D")};
    // Written from byte 1, which leaves the flag byte before the name as it was. The extension is
    // SYS in capitals, unlike the Sys of the record above.
    std::memcpy(disk.sector(0) + 1, "NAME         SYS", 16);
    OpenImage image(disk.image());
    BootRecord boot;
    EXPECT_FALSE(readBootRecord(image.image(), boot));
    EXPECT_FALSE(boot.present);
    d88test::Disk noBoot = disk.disk();
    // With track 0 gone there is no boot sector to read at all, which must also give false.
    noBoot.tracks.erase(0);
    OpenImage without(noBoot.bytes());
    EXPECT_FALSE(readBootRecord(without.image(), boot));
}

}  // namespace
