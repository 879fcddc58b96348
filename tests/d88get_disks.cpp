/*
 * Lays out a small FAT12 volume in memory and gives it in two forms: a flat run of logical
 * sectors, and a D88 disk cut from that same run. raw() settles the cluster chains first, because
 * directory entries need the first clusters of files and parents, then builds the directories, and
 * only then fills the clusters. The sample disk and the list of its files are built separately
 * from the same sizes and seeds, so they must be changed together.
 */
#include "d88get_disks.h"

#include <algorithm>

namespace d88test {
namespace {

constexpr int kSectorSize = 512;
constexpr int kSectorsPerTrack = 9;
constexpr int kHeads = 2;
constexpr int kCylinders = 80;
constexpr int kTotalSectors = kSectorsPerTrack * kHeads * kCylinders;
constexpr int kClusterSectors = 2;
constexpr int kClusterSize = kClusterSectors * kSectorSize;
constexpr int kReserved = 1;
constexpr int kFats = 2;
constexpr int kFatSectors = 3;
constexpr int kRootEntries = 112;
constexpr int kEntrySize = 32;
constexpr int kRootSector = kReserved + kFats * kFatSectors;
constexpr int kDataSector = kRootSector + kRootEntries * kEntrySize / kSectorSize;
// The FATs take sectors 1 to 6, the root directory 7 to 13, and data start at sector 14, which
// leaves 713 clusters, numbered 2 to 714.
constexpr int kClusters = (kTotalSectors - kDataSector) / kClusterSectors;
constexpr std::uint8_t kMedia = 0xF9;
constexpr std::uint8_t kD88Media2dd = 0x10;
constexpr int kEndOfChain = 0xFFF;

void put16(Bytes& b, std::size_t at, unsigned v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// Packs a 12-bit entry into one and a half bytes, keeping the neighbour's half of the shared byte.
// With value 0xABC, cluster 2 puts 0xBC in byte 3 and 0xA in the low half of byte 4; cluster 3
// puts 0xC in the high half of byte 4 and 0xAB in byte 5. The cluster must be at most 1023, whose
// entry ends the table.
void setFat(Bytes& fat, int cluster, int value)
{
    const std::size_t at = static_cast<std::size_t>(cluster) * 3 / 2;
    if ((cluster & 1) != 0) {
        fat[at] = static_cast<std::uint8_t>((fat[at] & 0x0F) | (value << 4 & 0xF0));
        fat[at + 1] = static_cast<std::uint8_t>(value >> 4);
    } else {
        fat[at] = static_cast<std::uint8_t>(value);
        fat[at + 1] = static_cast<std::uint8_t>((fat[at + 1] & 0xF0) | (value >> 8 & 0x0F));
    }
}

Bytes entryBytes(const FatEntry& e, int first, const std::string& stored)
{
    Bytes b(kEntrySize, 0);
    std::copy(stored.begin(), stored.begin() + 11, b.begin());
    b[11] = e.directory ? 0x10 : e.attributes;
    put16(b, 22, e.time);
    put16(b, 24, e.date);
    put16(b, 26, static_cast<unsigned>(first));
    // An explicit size wins even when it contradicts the data, so a case can claim 9999 bytes over
    // 3000.
    const std::int64_t size = e.size >= 0   ? e.size
                              : e.directory ? 0
                                            : static_cast<std::int64_t>(e.data.size());
    put32(b, 28, static_cast<std::uint32_t>(size));
    return b;
}

// A long name's entries as they stand before its short entry: the last
// part first, 13 units each, NUL-ended and padded with 0xFFFF.
Bytes longNameEntries(const std::u16string& name, const std::string& stored)
{
    // Checksum that ties these entries to their short one: for each stored byte, rotate right by
    // one bit and add. It must come from the same 11 bytes the short entry carries.
    std::uint8_t sum = 0;
    for (int i = 0; i < 11; ++i) {
        sum = static_cast<std::uint8_t>(
            ((sum & 1) << 7) + (sum >> 1) +
            static_cast<std::uint8_t>(stored[static_cast<std::size_t>(i)]));
    }
    constexpr int kUnitsEach = 13;
    const int parts = static_cast<int>((name.size() + kUnitsEach - 1) / kUnitsEach);
    const int offsets[kUnitsEach] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    Bytes out;
    for (int part = parts; part >= 1; --part) {
        Bytes b(kEntrySize, 0);
        // 0x40 marks the name's last part, which is stored first: a 14-unit name gives 0x42, then
        // 0x01.
        b[0] = static_cast<std::uint8_t>(part | (part == parts ? 0x40 : 0));
        b[11] = 0x0F;
        b[13] = sum;
        for (int k = 0; k < kUnitsEach; ++k) {
            const std::size_t at =
                static_cast<std::size_t>(part - 1) * kUnitsEach + static_cast<std::size_t>(k);
            // A 13-unit name fills its entry exactly and gets no NUL; with 14 units the second
            // entry holds one unit, the NUL and eleven 0xFFFF.
            const unsigned unit = at < name.size() ? name[at] : at == name.size() ? 0 : 0xFFFF;
            put16(b, static_cast<std::size_t>(offsets[k]), unit);
        }
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

}  // namespace

// The name may have at most 8 characters and the extension 3: beyond that the unsigned padding
// count wraps and the string constructor throws.
std::string fatName(const std::string& name, const std::string& ext)
{
    std::string stored = name + std::string(8 - name.size(), ' ') + ext;
    return stored + std::string(11 - stored.size(), ' ');
}

Bytes FatDisk::raw() const
{
    Bytes image(static_cast<std::size_t>(kTotalSectors) * kSectorSize, 0);
    Bytes& b = image;
    const std::uint8_t jump[] = {0xEB, 0x3C, 0x90};
    std::copy(std::begin(jump), std::end(jump), b.begin());
    const std::string oem = "WEXTEST ";
    std::copy(oem.begin(), oem.end(), b.begin() + 3);
    put16(b, 0x0B, kSectorSize);
    b[0x0D] = kClusterSectors;
    put16(b, 0x0E, kReserved);
    b[0x10] = kFats;
    put16(b, 0x11, kRootEntries);
    put16(b, 0x13, kTotalSectors);
    b[0x15] = kMedia;
    put16(b, 0x16, kFatSectors);
    put16(b, 0x18, kSectorsPerTrack);
    put16(b, 0x1A, kHeads);
    b[0x1FE] = 0x55;
    b[0x1FF] = 0xAA;

    Bytes fat(static_cast<std::size_t>(kFatSectors) * kSectorSize, 0);
    // Entries 0 and 1 belong to no cluster; the first repeats the media byte, as 0xFF9.
    setFat(fat, 0, 0xF00 | kMedia);
    setFat(fat, 1, kEndOfChain);
    // Each entry's clusters: its own chain, or the next free ones.
    std::vector<std::vector<int>> chains(entries.size());
    int next = 2;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FatEntry& e = entries[i];
        // An explicit chain does not reserve its clusters: next stays where it is, so other
        // entries may be given the same ones.
        if (!e.chain.empty()) {
            chains[i] = e.chain;
            for (std::size_t k = 0; k + 1 < e.chain.size(); ++k) {
                setFat(fat, e.chain[k], e.chain[k + 1]);
            }
            // The last cluster is closed only if it exists and occurs once. The chain 5, 6, 5
            // links 5 to 6 and 6 to 5, and closing 5 would break that loop.
            if (e.chain.back() >= 2 && e.chain.back() < kClusters + 2 &&
                std::count(e.chain.begin(), e.chain.end(), e.chain.back()) == 1) {
                setFat(fat, e.chain.back(), kEndOfChain);
            }
            continue;
        }
        // A directory without its own chain gets one cluster, room for 32 slots including "." and
        // "..". An empty file gets none, and its first cluster is written as 0.
        const std::size_t bytes = e.directory ? kClusterSize : e.data.size();
        const int count = static_cast<int>((bytes + kClusterSize - 1) / kClusterSize);
        for (int k = 0; k < count; ++k) {
            chains[i].push_back(next);
            setFat(fat, next, k + 1 < count ? next + 1 : kEndOfChain);
            ++next;
        }
    }
    for (int f = 0; f < kFats; ++f) {
        std::copy(fat.begin(), fat.end(),
                  b.begin() + static_cast<long>(kReserved + f * kFatSectors) * kSectorSize);
    }
    // Cluster 2 is the first one, at sector 14, so cluster 3 starts at sector 16, byte 8192.
    auto clusterAt = [&](int cluster) {
        return static_cast<std::size_t>(kDataSector + (cluster - 2) * kClusterSectors) *
               kSectorSize;
    };
    auto writeChain = [&](const std::vector<int>& chain, const Bytes& data) {
        // Data past the chain's end are dropped, and the first cluster number outside the volume
        // stops the writing, which keeps clusterAt within the image.
        for (std::size_t k = 0; k < chain.size() && k * kClusterSize < data.size(); ++k) {
            if (chain[k] < 2 || chain[k] >= kClusters + 2) {
                break;
            }
            const std::size_t from = k * kClusterSize;
            const std::size_t n = std::min<std::size_t>(kClusterSize, data.size() - from);
            std::copy(data.begin() + static_cast<long>(from),
                      data.begin() + static_cast<long>(from + n),
                      b.begin() + static_cast<long>(clusterAt(chain[k])));
        }
    };
    // The directories' entries, the root's in its own sectors.
    Bytes root;
    std::vector<Bytes> directories(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FatEntry& e = entries[i];
        const int first = chains[i].empty() ? 0 : chains[i][0];
        Bytes& into = e.parent < 0 ? root : directories[static_cast<std::size_t>(e.parent)];
        if (!e.longName.empty()) {
            const Bytes parts = longNameEntries(e.longName, e.stored);
            into.insert(into.end(), parts.begin(), parts.end());
        }
        const Bytes entry = entryBytes(e, first, e.stored);
        into.insert(into.end(), entry.begin(), entry.end());
        if (e.directory) {
            FatEntry dot;
            dot.directory = true;
            // The root is written as cluster 0 in "..". Any other parent must own a cluster, since
            // the first of its chain is read here.
            const int parentFirst =
                e.parent < 0 ? 0 : chains[static_cast<std::size_t>(e.parent)][0];
            Bytes self = entryBytes(dot, first, fatName(".", ""));
            Bytes up = entryBytes(dot, parentFirst, fatName("..", ""));
            // Each goes in at the front, so ".." is inserted before "." to leave "." in the first
            // slot.
            directories[i].insert(directories[i].begin(), up.begin(), up.end());
            directories[i].insert(directories[i].begin(), self.begin(), self.end());
        }
    }
    // The root must stay within 112 slots, long-name entries included, or the copy would run on
    // into cluster 2.
    std::copy(root.begin(), root.end(), b.begin() + static_cast<long>(kRootSector) * kSectorSize);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        writeChain(chains[i], entries[i].directory ? directories[i] : entries[i].data);
    }
    return image;
}

Disk FatDisk::disk() const
{
    const Bytes image = raw();
    Disk disk;
    disk.name = "FAT12 TEST";
    disk.media = kD88Media2dd;
    for (int s = 0; s < kTotalSectors; ++s) {
        // A missing sector gets no record, and its track's sector count shrinks with it because
        // count stays -1.
        if (std::find(missing.begin(), missing.end(), s) != missing.end()) {
            continue;
        }
        Sector sector;
        // Sector 25 becomes C 1, H 0, R 8 on track 2; only R counts from 1. Size code 2 means 128
        // << 2 = 512 bytes.
        sector.c = static_cast<std::uint8_t>(s / (kSectorsPerTrack * kHeads));
        sector.h = static_cast<std::uint8_t>(s / kSectorsPerTrack % kHeads);
        sector.r = static_cast<std::uint8_t>(s % kSectorsPerTrack + 1);
        sector.n = 2;
        const auto from = image.begin() + static_cast<long>(s) * kSectorSize;
        sector.data.assign(from, from + kSectorSize);
        disk.tracks[sector.c * 2 + sector.h].push_back(sector);
    }
    return disk;
}

FatDisk sampleFatDisk()
{
    FatDisk disk;
    // Returns the entry's index, for later entries to use as parent. The order of calls also fixes
    // the clusters: README.TXT gets 2, DATA.BIN 3 to 5, GAMES 6.
    auto add = [&](const std::string& stored, int parent, Bytes data, bool directory = false) {
        FatEntry e;
        e.stored = stored;
        e.parent = parent;
        e.data = std::move(data);
        e.directory = directory;
        disk.entries.push_back(e);
        return static_cast<int>(disk.entries.size()) - 1;
    };
    const std::string hello = "hello, disk\r\n";
    add(fatName("README", "TXT"), -1, Bytes(hello.begin(), hello.end()));
    add(fatName("DATA", "BIN"), -1, randomBytes(3000, 7));
    const int games = add(fatName("GAMES", ""), -1, {}, true);
    add(fatName("RUN", "BAS"), games, randomBytes(700, 8));
    add(fatName("BIG", "DAT"), games, randomBytes(5000, 9));
    add(fatName("EMPTY", ""), games, {}, true);
    return disk;
}

// Holds files only, so the sample's directories, the empty one above all, need a check of their
// own.
std::vector<HostFile> sampleFiles()
{
    const std::string hello = "hello, disk\r\n";
    return {{"DATA.BIN", randomBytes(3000, 7)},
            {"GAMES/BIG.DAT", randomBytes(5000, 9)},
            {"GAMES/RUN.BAS", randomBytes(700, 8)},
            {"README.TXT", Bytes(hello.begin(), hello.end())}};
}

}  // namespace d88test
