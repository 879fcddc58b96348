// N88-BASIC's and F-BASIC's disks, built in code: which system claims
// which disk, their listings and bytes, and hostile disks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "basic_disks.h"
#include "d88_builder.h"
#include "files/fbasic.h"
#include "files/file_system.h"
#include "files/file_systems.h"
#include "files/host_name.h"
#include "files/n88basic.h"
#include "reader/d88_image.h"

namespace {

using d88test::BasicDisk;
using d88test::BasicLayout;
using d88test::BasicSystem;
using d88test::Bytes;

// An image opened from bytes, its first disk selected.
class Opened {
public:
    // The bytes go through a file because the image is opened by path. `opened` is true only when
    // both the opening and the choice of disk 0 succeed.
    explicit Opened(const Bytes& bytes) : path(dir.file("disk.d88"))
    {
        d88test::writeFile(path, bytes);
        opened = image.open(path.c_str()) && image.selectDisk(0);
        sectors = &image;
    }

    // Must stay declared before `path`, whose initialiser asks it for a file name; members are
    // initialised in order of declaration.
    d88test::TempDir dir;
    std::string path;
    D88Image image;
    bool opened = false;
    // Points at this object's own `image`, so an Opened must not be copied or moved.
    D88Image* sectors;
};

std::unique_ptr<FileSystem> emptyFileSystem()
{
    auto fs = std::make_unique<FileSystem>();
    // Clearing by bytes is valid only while FileSystem stays a trivially copyable type.
    std::memset(fs.get(), 0, sizeof(FileSystem));
    clearFileSystem(*fs);
    return fs;
}

// Chooses the module in the three helpers below. Every other system goes to F-BASIC's functions,
// so Hu-BASIC must not be passed to them; its disks go through claims().
bool n88(BasicSystem system)
{
    return system == BasicSystem::kN88Basic2D || system == BasicSystem::kN88Basic2DD ||
           system == BasicSystem::kN88Basic2HD;
}

bool identify(D88Image& sectors, FileSystem& fs, BasicSystem system)
{
    return n88(system) ? identifyN88Basic(sectors, fs) : identifyFBasic(sectors, fs);
}

bool list(D88Image& sectors, FileSystem& fs, BasicSystem system)
{
    return n88(system) ? listN88Basic(sectors, fs) : listFBasic(sectors, fs);
}

// Appends to `out` without clearing it, so callers pass an empty one. The lambda captures nothing,
// as it must to serve as a plain callback; the buffer reaches it through the context pointer.
std::int64_t read(D88Image& sectors, FileSystem& fs, BasicSystem system, int entry, Bytes& out)
{
    const FileBytes append = [](void* context, const std::uint8_t* bytes, int size) {
        auto* into = static_cast<Bytes*>(context);
        into->insert(into->end(), bytes, bytes + size);
        return true;
    };
    return n88(system) ? readN88Basic(sectors, fs, entry, append, &out, nullptr, nullptr)
                       : readFBasic(sectors, fs, entry, append, &out, nullptr, nullptr);
}

// Which modules of the table claim a disk, by their JSON names joined by
// '+'; the table names the system only when one does.
std::string claims(const Bytes& image)
{
    Opened disk(image);
    std::string out;
    auto fs = emptyFileSystem();
    // Goes on after a claim, so two modules taking one disk show up as "a+b". An image that does
    // not open runs no module and gives the empty string.
    for (int i = 0; disk.opened && i < fileSystemModuleCount(); ++i) {
        // Each module starts from a cleared state, so nothing the one before it wrote can sway it.
        clearFileSystem(*fs);
        if (fileSystemModules()[i].identify(disk.image, *fs)) {
            out += (out.empty() ? "" : "+") + std::string(fileSystemModules()[i].name);
        }
    }
    const bool found = findFileSystem(disk.image, *fs);
    // The lookup must succeed exactly when one module claimed the disk: no claim and a shared
    // claim both count as not found.
    EXPECT_EQ(found, !out.empty() && out.find('+') == std::string::npos);
    if (found) {
        EXPECT_EQ(fileSystemModule(fs->type)->name, out);
    }
    return out;
}

// One file of 12 sectors, which takes two clusters where a cluster has 8 sectors, and one of a
// single sector. F-BASIC's name field cuts "HELLO BAS" to 8 characters.
Bytes withFiles(BasicSystem system)
{
    BasicDisk disk(system);
    disk.addFile("HELLO BAS", d88test::randomBytes(3000, 1));
    disk.addFile("DATA", d88test::randomBytes(100, 2), 0x00, true);
    return disk.disk().bytes();
}

struct ClaimCase {
    const char* name;
    // A function, not the bytes, so that an image is built when its test runs and not when the
    // cases are registered.
    Bytes (*image)();
    // The string claims() must give; empty when no module may take the disk.
    const char* expected;
};

class ByteFatClaims : public testing::TestWithParam<ClaimCase> {};

TEST_P(ByteFatClaims, ExactlyTheDisksOwnSystemClaimsIt)
{
    EXPECT_EQ(claims(GetParam().image()), GetParam().expected);
}

Bytes randomDisk(std::uint32_t seed)
{
    d88test::Disk disk;
    // 80 tracks of 16 sectors, the same counts as a 2D layout, so the geometry alone cannot rule
    // the disk out.
    for (int track = 0; track < 80; ++track) {
        disk.tracks[track] = d88test::plainTrack(track, 16, 1, seed);
    }
    return disk.bytes();
}

Bytes image_n88_2d()
{
    return withFiles(BasicSystem::kN88Basic2D);
}

Bytes image_n88_2dd()
{
    return withFiles(BasicSystem::kN88Basic2DD);
}

Bytes image_n88_2hd()
{
    return withFiles(BasicSystem::kN88Basic2HD);
}

// No files at all: the directory is all 0xFF and only the two system clusters are marked, which
// must still be enough for a claim.
Bytes image_n88_empty()
{
    return BasicDisk(BasicSystem::kN88Basic2D).disk().bytes();
}

Bytes image_fbasic()
{
    return withFiles(BasicSystem::kFBasic2D);
}

Bytes image_fbasic_empty()
{
    return BasicDisk(BasicSystem::kFBasic2D).disk().bytes();
}

Bytes image_hubasic()
{
    return withFiles(BasicSystem::kHuBasic2D);
}

Bytes image_wexel()
{
    return d88test::wexelDisk().bytes();
}

Bytes image_random1()
{
    return randomDisk(1);
}

Bytes image_random2()
{
    return randomDisk(2);
}

Bytes image_blank()
{
    BasicDisk disk(BasicSystem::kN88Basic2D);
    for (int s = 0; s < 40 * 2 * 16; ++s) {
        // Also wipes the 0xFE marks the constructor gave clusters 74 and 75, so nothing of the
        // system is left in the FAT.
        std::fill(disk.sector(s).begin(), disk.sector(s).end(), 0xFF);
    }
    return disk.disk().bytes();
}

Bytes image_zeros()
{
    BasicDisk disk(BasicSystem::kFBasic2D);
    for (int s = 0; s < 40 * 2 * 16; ++s) {
        // Takes away the 'S' of the ID sector along with the free marks; an all-zero disk must
        // belong to no system.
        std::fill(disk.sector(s).begin(), disk.sector(s).end(), 0x00);
    }
    return disk.disk().bytes();
}

Bytes image_n88_copy_differs()
{
    BasicDisk disk(BasicSystem::kN88Basic2D);
    // The third FAT copy, at 605 + 2 = 607, now says 0x05 for cluster 3 where the others say 0xFF.
    // It is written through sector() because setFat would change all three. The claim must stand.
    disk.sector(37 * 16 + 15)[3] = 0x05;
    return disk.disk().bytes();
}

Bytes image_n88_copies_unread()
{
    BasicDisk disk(BasicSystem::kN88Basic2D);
    // The second copy gets an error status and the third is left out. The first is untouched, yet
    // one good copy of three must not be enough for a claim.
    disk.edit({37 * 16 + 14, 0xB0});
    disk.edit({37 * 16 + 15, 0, 0, -1, true});
    return disk.disk().bytes();
}

Bytes image_n88_system_free()
{
    BasicDisk disk(BasicSystem::kN88Basic2D);
    // Cluster 75 is the second of the two the system keeps. Marked free, it must cost the disk its
    // claim.
    disk.setFat(75, 0xFF);
    return disk.disk().bytes();
}

Bytes image_n88_fat_random()
{
    BasicDisk disk(BasicSystem::kN88Basic2D);
    const Bytes noise = d88test::randomBytes(160, 9);
    for (int i = 0; i < 160; ++i) {
        disk.setFat(i, noise[static_cast<std::size_t>(i)]);
    }
    // The system's own marks are put back after the noise, so that the refusal has to come from
    // the rest of the table. All copies hold the same noise and so agree.
    disk.setFat(74, 0xFE);
    disk.setFat(75, 0xFE);
    return disk.disk().bytes();
}

Bytes image_fbasic_fat_random()
{
    BasicDisk disk(BasicSystem::kFBasic2D);
    const Bytes noise = d88test::randomBytes(152, 9);
    for (int i = 0; i < 152; ++i) {
        // The ID sector and the FAT sector's first byte keep their right values; only the cluster
        // marks are noise.
        disk.setFat(i, noise[static_cast<std::size_t>(i)]);
    }
    return disk.disk().bytes();
}

Bytes image_fbasic_no_id()
{
    BasicDisk disk(BasicSystem::kFBasic2D);
    disk.sector(2)[0] = 'X';
    return disk.disk().bytes();
}

Bytes image_fbasic_bad_type()
{
    BasicDisk disk(BasicSystem::kFBasic2D);
    // Type 7 is none of the types 0, 1 and 2 the other tests use, and one such entry must be
    // enough for a refusal.
    disk.addFile("A", Bytes(10, 1), 7);
    return disk.disk().bytes();
}

Bytes image_n88_entry_on_free()
{
    BasicDisk disk(BasicSystem::kN88Basic2D);
    disk.addFile("A", Bytes(10, 1));
    // Byte 10 is the first cluster. The file took cluster 0 only, so 100 is on the disk but still
    // marked free.
    disk.entry(0)[10] = 100;
    return disk.disk().bytes();
}

Bytes image_n88_mark_past_cluster()
{
    BasicDisk disk(BasicSystem::kN88Basic2D);
    disk.addFile("A", Bytes(10, 1));
    // The file lies in cluster 0, the first free one. 0xC9 claims 0xC9 - 0xC0 = 9 used sectors in
    // a cluster of 8.
    disk.setFat(0, 0xC9);
    return disk.disk().bytes();
}

// The case names become test names, so each must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Disks, ByteFatClaims,
    testing::Values(ClaimCase{"n88_2d", image_n88_2d, "n88basic"},
                    ClaimCase{"n88_2dd", image_n88_2dd, "n88basic"},
                    ClaimCase{"n88_2hd", image_n88_2hd, "n88basic"},
                    ClaimCase{"n88_empty", image_n88_empty, "n88basic"},
                    ClaimCase{"fbasic", image_fbasic, "fbasic"},
                    ClaimCase{"fbasic_empty", image_fbasic_empty, "fbasic"},
                    ClaimCase{"hubasic", image_hubasic, "hubasic"},
                    ClaimCase{"wexel", image_wexel, ""}, ClaimCase{"random1", image_random1, ""},
                    ClaimCase{"random2", image_random2, ""}, ClaimCase{"blank", image_blank, ""},
                    ClaimCase{"zeros", image_zeros, ""},
                    ClaimCase{"n88_copy_differs", image_n88_copy_differs, "n88basic"},
                    ClaimCase{"n88_copies_unread", image_n88_copies_unread, ""},
                    ClaimCase{"n88_system_free", image_n88_system_free, ""},
                    ClaimCase{"n88_fat_random", image_n88_fat_random, ""},
                    ClaimCase{"fbasic_fat_random", image_fbasic_fat_random, ""},
                    ClaimCase{"fbasic_no_id", image_fbasic_no_id, ""},
                    ClaimCase{"fbasic_bad_type", image_fbasic_bad_type, ""},
                    ClaimCase{"n88_entry_on_free", image_n88_entry_on_free, ""},
                    ClaimCase{"n88_mark_past_cluster", image_n88_mark_past_cluster, ""}),
    [](const testing::TestParamInfo<ClaimCase>& info) { return std::string(info.param.name); });

// Every file listed with its name, type and used sectors' length, and
// read back as stored: its bytes, then the last sector's rest as the disk
// holds it.
class ByteFatListing : public testing::TestWithParam<BasicSystem> {};

TEST_P(ByteFatListing, ListsAndReadsEveryFile)
{
    const BasicSystem system = GetParam();
    BasicDisk built(system);
    // Sizes on both sides of a sector's end (256, 257) and of an 8-sector cluster's end (2048,
    // 2049), then files of several clusters.
    const std::size_t sizes[] = {1, 256, 257, 2048, 2049, 9000, 30000};
    std::vector<Bytes> data;
    for (std::size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
        data.push_back(d88test::randomBytes(sizes[i], static_cast<std::uint32_t>(i) + 20));
        // 0x01 in N88-BASIC and 2 in F-BASIC are both listed as "BIN", so one check below serves
        // all systems. The index returned must match, as entries are compared by position.
        ASSERT_EQ(built.addFile("F" + std::to_string(i), data.back(), n88(system) ? 0x01 : 2),
                  static_cast<int>(i));
    }
    Opened disk(built.disk().bytes());
    auto fs = emptyFileSystem();
    ASSERT_TRUE(identify(*disk.sectors, *fs, system));
    EXPECT_STREQ(fs->title, built.layout().title);
    ASSERT_TRUE(list(*disk.sectors, *fs, system));
    ASSERT_EQ(fs->entryCount, static_cast<int>(data.size()));
    EXPECT_EQ(fs->findingCount, 0);
    std::int64_t usedClusters = 0;
    for (int i = 0; i < fs->entryCount; ++i) {
        const FileEntry& file = fs->entries[i];
        // The listed length comes from whole used sectors: 257 bytes take 2 sectors and are listed
        // as 512.
        const std::int64_t sectorsUsed = (static_cast<std::int64_t>(data[i].size()) + 255) / 256;
        usedClusters +=
            (sectorsUsed + built.layout().clusterSectors - 1) / built.layout().clusterSectors;
        EXPECT_STREQ(entryName(*fs, file), ("F" + std::to_string(i)).c_str());
        EXPECT_EQ(file.size, sectorsUsed * 256) << i;
        EXPECT_EQ(file.sizeFrom, SizeFrom::kSectors);
        EXPECT_TRUE(file.complete);
        EXPECT_FALSE(file.deleted);
        EXPECT_STREQ(file.type, "BIN");
        Bytes out;
        EXPECT_EQ(read(*disk.sectors, *fs, system, i, out), file.size);
        Bytes expected = data[i];
        // Matches the zeros addFile writes after the data, up to the end of the last used sector.
        expected.resize(static_cast<std::size_t>(file.size), 0);
        EXPECT_EQ(out, expected) << i;
    }
    // On N88-BASIC 2D the seven files take 1 + 1 + 1 + 1 + 2 + 5 + 15 = 26 clusters, leaving 160 -
    // 26 - 2 = 132, or 270336 bytes. 2HD loses one more, cluster 0, which reservedCount leaves
    // out.
    const std::int64_t freeClusters = built.layout().clusterCount - usedClusters -
                                      built.layout().reservedCount -
                                      (system == BasicSystem::kN88Basic2HD ? 1 : 0);
    EXPECT_EQ(fs->freeBytes, freeClusters * built.layout().clusterSectors * 256);
}

INSTANTIATE_TEST_SUITE_P(Systems, ByteFatListing,
                         testing::Values(BasicSystem::kN88Basic2D, BasicSystem::kN88Basic2DD,
                                         BasicSystem::kN88Basic2HD, BasicSystem::kFBasic2D));

TEST(N88Basic, NamesTypesAndDeletedEntries)
{
    BasicDisk built(BasicSystem::kN88Basic2D);
    built.addFile("PROG  BAS", Bytes(10, 1), 0x80);
    built.addFile("TEXT  TXT", Bytes(10, 2), 0x10);  // ASCII, write-protected
    // The bytes 0xB6 and 0xC5 are half-width katakana in JIS X 0201, expected as U+FF76 and
    // U+FF85. The attribute joins two bits, and the raw value 0x21 must survive beside the flag.
    built.addFile("\xB6\xC5    DAT", Bytes(10, 3), 0x01 | 0x20);
    built.addFile("GONE", Bytes(10, 4));
    // A zero first byte marks the entry deleted. It is still listed and counted, but reading it
    // must give no bytes.
    built.entry(3)[0] = 0x00;
    Opened disk(built.disk().bytes());
    auto fs = emptyFileSystem();
    ASSERT_TRUE(identifyN88Basic(*disk.sectors, *fs));
    ASSERT_TRUE(listN88Basic(*disk.sectors, *fs));
    ASSERT_EQ(fs->entryCount, 4);
    EXPECT_STREQ(entryName(*fs, fs->entries[0]), "PROG.BAS");
    EXPECT_STREQ(fs->entries[0].type, "BAS");
    EXPECT_STREQ(entryName(*fs, fs->entries[1]), "TEXT.TXT");
    EXPECT_STREQ(fs->entries[1].type, "ASC");
    EXPECT_EQ(fs->entries[1].flags, kFlagReadOnly);
    EXPECT_STREQ(entryName(*fs, fs->entries[2]), "\uFF76\uFF85.DAT");
    EXPECT_STREQ(fs->entries[2].type, "BIN");
    EXPECT_EQ(fs->entries[2].flags, kFlagProtected);
    EXPECT_EQ(fs->entries[2].attributes, 0x21);
    EXPECT_EQ(std::memcmp(fs->entries[2].stored, "\xB6\xC5    DAT", 9), 0);
    EXPECT_TRUE(fs->entries[3].deleted);
    Bytes out;
    EXPECT_EQ(read(*disk.sectors, *fs, BasicSystem::kN88Basic2D, 3, out), 0);
}

// Stored names no host takes as they are: every one listed, its path one
// safe name each, no two alike when case is folded.
TEST(N88Basic, HostileNamesGetSafeDistinctPaths)
{
    // The length is given because the NULs inside would otherwise end the string at "A/B".
    const std::string names[] = {"CON",       std::string("A/B\0\0\0TXT", 9),
                                 "..",        "\x01\x7F",
                                 "abc",       "ABC",
                                 " LEAD",     "DOT.",
                                 "AUX   BAS", std::string(9, '\0')};
    BasicDisk built(BasicSystem::kN88Basic2D);
    for (const std::string& name : names) {
        // Short names are padded with spaces to 9 bytes, so "CON" is stored with six spaces after
        // it.
        built.addFile(name, Bytes(10, 1));
    }
    // A first byte of 0x00 is a deleted entry: the all-NUL name is one.
    Opened disk(built.disk().bytes());
    auto fs = emptyFileSystem();
    ASSERT_TRUE(identifyN88Basic(disk.image, *fs));
    ASSERT_TRUE(listN88Basic(disk.image, *fs));
    ASSERT_EQ(fs->entryCount, 10);
    EXPECT_TRUE(fs->entries[9].deleted);
    std::vector<std::string> paths;
    // Only the nine live entries; the deleted one is left out of the path checks.
    for (int i = 0; i < 9; ++i) {
        const std::string path = entryPath(*fs, fs->entries[i]);
        SCOPED_TRACE(path);
        EXPECT_EQ(path.find('/'), std::string::npos);
        EXPECT_NE(path, "..");
        EXPECT_NE(path, ".");
        for (char c : path) {
            EXPECT_GE(static_cast<unsigned char>(c), 0x20);
            EXPECT_NE(c, 0x7F);
        }
        // Compared in lower case, as some hosts treat "abc" and "ABC" as one file; those two
        // entries must therefore get different paths.
        std::string folded = path;
        for (char& c : folded) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(std::find(paths.begin(), paths.end(), folded), paths.end());
        paths.push_back(folded);
    }
    // Windows keeps CON and AUX as device names, even with an extension, so both of these must be
    // changed.
    EXPECT_STRNE(entryPath(*fs, fs->entries[0]), "CON");
    EXPECT_STRNE(entryPath(*fs, fs->entries[8]), "AUX.BAS");
}

TEST(FBasic, TypesAndFlags)
{
    BasicDisk built(BasicSystem::kFBasic2D);
    built.addFile("DEMO", Bytes(10, 1), 0, true);
    built.addFile("RECORDS", Bytes(10, 2), 1, true);
    // addFile always writes 0x00 to byte 13, so the mark that adds " R" to the type is set by
    // hand.
    built.entry(1)[13] = 0xFF;
    built.addFile("CODE", Bytes(10, 3), 2);
    Opened disk(built.disk().bytes());
    auto fs = emptyFileSystem();
    ASSERT_TRUE(identifyFBasic(*disk.sectors, *fs));
    ASSERT_TRUE(listFBasic(*disk.sectors, *fs));
    ASSERT_EQ(fs->entryCount, 3);
    EXPECT_STREQ(entryName(*fs, fs->entries[0]), "DEMO");
    EXPECT_STREQ(fs->entries[0].type, "BAS A");
    EXPECT_STREQ(fs->entries[1].type, "DAT A R");
    EXPECT_STREQ(fs->entries[2].type, "BIN");
    // Ten bytes take one sector, and the length is counted in sectors.
    EXPECT_EQ(fs->entries[2].size, 256);
}

// ByteFatHostile disks: each damages one file of a disk of three, which must end
// where the damage is, marked incomplete with the finding, while the
// others stay whole.
struct HostileCase {
    const char* name;
    BasicSystem system;
    // Runs on the built disk after the sound image was made, so the layout and the files' first
    // clusters can be asked for.
    std::function<void(BasicDisk&)> damage;
    FindingCode finding;
    std::int64_t size;  // the damaged file's listed length
    // Index of the entry; the cross-link cases alone set it, to the second file.
    int victim = 0;     // the file damaged
};

class ByteFatHostile : public testing::TestWithParam<HostileCase> {};

TEST_P(ByteFatHostile, EndsTheFileWhereItsDamageIs)
{
    const HostileCase& c = GetParam();
    BasicDisk built(c.system);
    const int cluster = built.layout().clusterSectors * 256;
    // On a fresh disk of the two systems used, the files lie in a row: clusters 0 to 2, then 3 and
    // 4, then 5. The damage functions count on this when they add 1 or 2 to a first cluster.
    built.addFile("FIRST", d88test::randomBytes(static_cast<std::size_t>(cluster) * 3, 1));
    built.addFile("SECOND", d88test::randomBytes(static_cast<std::size_t>(cluster) * 2, 2));
    built.addFile("THIRD", d88test::randomBytes(100, 3));
    // Identified on the sound disk: some damage (a cluster off the disk)
    // is enough for identify to name no system.
    Opened sound(built.disk().bytes());
    auto fs = emptyFileSystem();
    ASSERT_TRUE(identify(*sound.sectors, *fs, c.system));
    c.damage(built);
    Opened disk(built.disk().bytes());
    // The same FileSystem goes from the sound disk to the damaged one, so the listing works from
    // what identify found before the damage.
    ASSERT_TRUE(list(*disk.sectors, *fs, c.system));
    ASSERT_EQ(fs->entryCount, 3);
    const FileEntry& damaged = fs->entries[c.victim];
    EXPECT_FALSE(damaged.complete);
    EXPECT_EQ(damaged.size, c.size);
    // Exactly one finding: the damage must not be reported twice or bring others with it. The
    // findings are in a shared list, which the entry indexes and each finding points back from.
    ASSERT_EQ(damaged.findingCount, 1);
    EXPECT_EQ(fs->findings[damaged.firstFinding].finding.code, c.finding);
    EXPECT_EQ(fs->findings[damaged.firstFinding].entry, c.victim);
    for (int i = 0; i < 3; ++i) {
        if (i != c.victim) {
            EXPECT_TRUE(fs->entries[i].complete) << i;
            EXPECT_EQ(fs->entries[i].findingCount, 0) << i;
        }
    }
    Bytes out;
    // Reading must give as many bytes as the listing promised, even when the file is cut or its
    // sectors are bad.
    EXPECT_EQ(read(*disk.sectors, *fs, c.system, c.victim, out), c.size);
    EXPECT_EQ(out.size(), static_cast<std::size_t>(c.size));
}

// Both systems in the hostile cases have clusters of 8 sectors, so this is 2048 bytes for them.
std::int64_t clusterBytes(BasicSystem system)
{
    return static_cast<std::int64_t>(d88test::basicLayout(system).clusterSectors) * 256;
}

// The same ten kinds of damage for each system. Broken chains shorten the file to the clusters
// before the break, while bad sectors inside a whole chain leave its length alone.
std::vector<HostileCase> hostileCases()
{
    std::vector<HostileCase> out;
    for (BasicSystem system : {BasicSystem::kN88Basic2D, BasicSystem::kFBasic2D}) {
        const std::int64_t cluster = clusterBytes(system);
        const bool isN88 = n88(system);
        // Cluster 1 leads back to 0, so the chain runs 0, 1, 0 and ends after two clusters.
        out.push_back({isN88 ? "n88_loop" : "fbasic_loop", system,
                       [](BasicDisk& d) { d.setFat(d.firstCluster(0) + 1, d.firstCluster(0)); },
                       FindingCode::kChainLoops, 2 * cluster});
        // Cluster 0 names itself and is counted once.
        out.push_back({isN88 ? "n88_self_loop" : "fbasic_self_loop", system,
                       [](BasicDisk& d) { d.setFat(d.firstCluster(0), d.firstCluster(0)); },
                       FindingCode::kChainLoops, cluster});
        // 0xBF is 191: below 0xC0, where last marks begin, but past the 160 or 152 clusters of
        // these disks. The cluster holding the bad link still counts.
        out.push_back({isN88 ? "n88_leaves" : "fbasic_leaves", system,
                       [](BasicDisk& d) { d.setFat(d.firstCluster(0), 0xBF); },
                       FindingCode::kChainLeavesDisk, cluster});
        // Cluster 0 leads to a cluster marked free, which does not count, so one cluster remains.
        out.push_back({isN88 ? "n88_free" : "fbasic_free", system,
                       [](BasicDisk& d) { d.setFat(d.firstCluster(0) + 1, 0xFF); },
                       FindingCode::kChainUnused, cluster});
        // Here the first cluster itself carries the system's mark, so nothing of the file is left.
        out.push_back({isN88 ? "n88_reserved" : "fbasic_reserved", system,
                       [](BasicDisk& d) { d.setFat(d.firstCluster(0), 0xFE); },
                       FindingCode::kChainUnused, 0});
        // 0xCF would mean 15 used sectors in N88-BASIC and 16 in F-BASIC, both over 8. The cluster
        // with the bad mark is not counted, only the two before it.
        out.push_back({isN88 ? "n88_bad_mark" : "fbasic_bad_mark", system,
                       [](BasicDisk& d) { d.setFat(d.firstCluster(0) + 2, 0xCF); },
                       FindingCode::kLastMarkPastCluster, 2 * cluster});
        // The second file's first cluster leads into the first file's.
        out.push_back({isN88 ? "n88_cross" : "fbasic_cross", system,
                       [](BasicDisk& d) {
                           // Cluster 3 now leads to cluster 1, which the first file already holds.
                           // The first file stays whole and the second ends after its own cluster.
                           d.setFat(d.firstCluster(1),
                                    static_cast<std::uint8_t>(d.firstCluster(0) + 1));
                       },
                       FindingCode::kCrossLinked, cluster, 1});
        out.push_back({isN88 ? "n88_missing" : "fbasic_missing", system,
                       [](BasicDisk& d) {
                           const BasicLayout& l = d.layout();
                           // Leaves out the second sector of the file's first cluster. The FAT
                           // chain is sound, so all three clusters stay in the length.
                           d.edit({l.firstDataSector + d.firstCluster(0) * l.clusterSectors + 1, 0,
                                   0, -1, true});
                       },
                       FindingCode::kSectorsMissing, 3 * cluster});
        out.push_back(
            {isN88 ? "n88_status" : "fbasic_status", system,
             [](BasicDisk& d) {
                 const BasicLayout& l = d.layout();
                 // The third sector keeps its data but carries an error status, which marks the
                 // file incomplete without shortening it.
                 d.edit({l.firstDataSector + d.firstCluster(0) * l.clusterSectors + 2, 0xB0});
             },
             FindingCode::kSectorsStatus, 3 * cluster});
        out.push_back(
            {isN88 ? "n88_short" : "fbasic_short", system,
             [](BasicDisk& d) {
                 const BasicLayout& l = d.layout();
                 // The first sector keeps 100 of its 256 bytes, yet the read must still give three
                 // full clusters.
                 d.edit({l.firstDataSector + d.firstCluster(0) * l.clusterSectors, 0, 0, 100});
             },
             FindingCode::kSectorsShort, 3 * cluster});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Disks, ByteFatHostile, testing::ValuesIn(hostileCases()),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             // The n88_ and fbasic_ prefixes keep the names apart, as both systems
                             // go through the same cases.
                             return std::string(info.param.name);
                         });

}  // namespace
