// FAT12's listing and its read. The directories are listed root first,
// then each subdirectory in the order it was listed, each once; every
// chain is walked once as its entry is added, each cluster marked with the
// entry that holds it, so that a loop or a cluster two files share ends the
// later chain; a file's read walks the same clusters again.
#include <cstring>

#include "files/fat12.h"
#include "files/fat12_layout.h"
#include "files/host_name.h"
#include "files/text_codes.h"

namespace fat12 {

namespace {

// No entry can have this index, since entries count from 0. It marks a cluster nobody holds in
// fs.owners and the lack of an ancestor in ancestorWith.
constexpr int kNone = -1;
// A FAT entry's states where a chain ends on it, as chainUnused says them.
constexpr int kStateFree = 0;
constexpr int kStateReserved = 1;
constexpr int kStateBad = 2;

// The sectors of a file that the image lacks or stores damaged, each kind
// said once for the file.
struct Tally {
    // Zero here means that nothing of the kind was seen, and walk then adds no finding for it.
    std::int64_t sectors = 0;
    std::int64_t bytes = 0;
    std::int64_t offset = -1;
    int status = 0;

    // Keeps the offset and status of the first sector only, while the counts go on growing: three
    // bad sectors of 512 bytes, the first at 1024, give sectors 3, bytes 1536, offset 1024.
    void add(std::int64_t at, int count, int statusByte)
    {
        if (sectors++ == 0) {
            offset = at;
            status = statusByte;
        }
        bytes += count;
    }
};

// The state one listing carries from directory to directory. It holds references, so the layout,
// geometry and sectors in listFat12 must outlive it.
struct Lister {
    FileSystem& fs;
    DiskSectors& sectors;
    const Layout& layout;
    const FileGeometry& g;
    // Set by a read error in tally or listDirectory; Directory::take then returns false and the
    // listing ends.
    bool failed = false;
    int unparsed = 0;  // entries of subdirectories that are none

    int clusterBytes() const { return g.clusterSectors * g.sectorSize; }
    // Cluster numbers begin at 2, so a disk of 100 clusters has 2 to 101.
    int lastCluster() const { return g.clusterCount + kFirstCluster - 1; }

    // Walks the chain of entry `index` from `start`, at most `needed`
    // clusters (-1: to its end), marking each; says where it fails. Returns
    // the clusters it holds.
    std::int64_t walk(int index, int start, std::int64_t needed, std::int64_t size, bool& damaged)
    {
        Tally missing, stored, deletedMark, cut;
        std::int64_t count = 0;
        int c = start;
        // A start of 0 is an empty chain, not a fault in itself: with size 0 nothing is reported,
        // with a larger size the check after the loop reports it.
        bool ended = start == 0;
        while (!ended && (needed < 0 || count < needed)) {
            if (c >= kEndFirst) {
                ended = true;
                break;
            }
            // Bad must be tested before the reserved range, which contains it. End marks have
            // already left the loop, so what remains from 0xFF0 up is reserved, as is 1. A result
            // of -1 is a cluster number still to be checked against the disk.
            const int state = c == kFree                                 ? kStateFree
                              : c == kBad                                ? kStateBad
                              : c < kFirstCluster || c >= kReservedFirst ? kStateReserved
                                                                         : -1;
            if (state >= 0) {
                addFileFinding(fs, index, FindingCode::kChainUnused, {c, state});
            } else if (c > lastCluster()) {
                // This range check must come before the owner checks, which use c as an index.
                addFileFinding(fs, index, FindingCode::kChainLeavesDisk, {c, lastCluster()});
            } else if (fs.owners[c] == index) {
                addFileFinding(fs, index, FindingCode::kChainLoops, {c});
            } else if (fs.owners[c] != kNone) {
                addFileFinding(fs, index, FindingCode::kCrossLinked, {c, fs.owners[c]});
            } else {
                // Marked before the next link is followed, so that a chain coming back here finds
                // its own index and is reported as a loop, while a later entry finds another's
                // index and is reported as cross-linked.
                fs.owners[c] = static_cast<std::int16_t>(index);
                tally(c, count, size, missing, stored, deletedMark, cut);
                ++count;
                c = fs.allocation[c];
                continue;
            }
            damaged = true;
            break;
        }
        // Only a chain that ended properly is compared with the size here; one broken off by a
        // fault has its finding already. A size of 3000 with two clusters of 1024 bytes gives the
        // values 3000 and 2048.
        if (needed >= 0 && ended && count < needed) {
            addFileFinding(fs, index, FindingCode::kSizePastChain, {size, count * clusterBytes()});
            damaged = true;
        } else if (needed >= 0 && !damaged && !ended && c < kEndFirst && count == needed) {
            // The rest of the chain, counted up to its end, not read.
            std::int64_t rest = 0;
            // These clusters get no owner, and the file stays undamaged because its own bytes are
            // all there. The limit on rest ends a tail that loops. With 1024-byte clusters, a
            // 1000-byte file on a chain of three has count 1 and rest 2, and is reported as 3
            // against 1.
            for (int at = c; at >= kFirstCluster && at <= lastCluster() && rest <= g.clusterCount;
                 at = fs.allocation[at]) {
                ++rest;
            }
            addFileFinding(fs, index, FindingCode::kChainPastSize, {count + rest, needed});
        }
        // One finding at most for each kind, however many sectors it touches. A deleted mark alone
        // leaves the file complete, because the sector's data is still there; the other three
        // kinds make it damaged.
        const struct {
            FindingCode code;
            const Tally& tally;
            bool damage;
        } kinds[] = {{FindingCode::kSectorsMissing, missing, true},
                     {FindingCode::kSectorsStatus, stored, true},
                     {FindingCode::kSectorsDeleted, deletedMark, false},
                     {FindingCode::kSectorsShort, cut, true}};
        for (const auto& kind : kinds) {
            if (kind.tally.sectors == 0) {
                continue;
            }
            if (kind.code == FindingCode::kSectorsStatus) {
                addFileFinding(
                    fs, index, kind.code,
                    {kind.tally.sectors, kind.tally.bytes, kind.tally.offset, kind.tally.status});
            } else {
                addFileFinding(fs, index, kind.code,
                               {kind.tally.sectors, kind.tally.bytes, kind.tally.offset});
            }
            damaged = damaged || kind.damage;
        }
        return count;
    }

    // The sectors of cluster c, the count-th of a file of `size` bytes
    // (-1: a directory, all of them), as the image holds them.
    void tally(int c, std::int64_t count, std::int64_t size, Tally& missing, Tally& stored,
               Tally& deletedMark, Tally& cut)
    {
        // Cluster 2 is the first of the data area: with two sectors to a cluster, cluster 5 begins
        // 6 sectors after firstDataSector.
        const int first = g.firstDataSector + (c - kFirstCluster) * g.clusterSectors;
        for (int s = 0; s < g.clusterSectors; ++s) {
            // The sector's offset within the file. For 1500 bytes in clusters of two 512-byte
            // sectors, the second cluster (count 1) gives 1024 with 476 bytes left, then 1536 with
            // nothing left, so the unused last sector is not probed.
            const std::int64_t at = (count * g.clusterSectors + s) * g.sectorSize;
            const std::int64_t left = size < 0 ? g.sectorSize : size - at;
            if (left <= 0) {
                return;
            }
            const int bytes = left < g.sectorSize ? static_cast<int>(left) : g.sectorSize;
            const SectorId id = sectorId(g, first + s);
            const SectorRead read = sectors.probe(id.c, id.h, id.r, g.sizeCode, g.sectorSize);
            switch (read.state) {
            case SectorState::kMissing: missing.add(at, bytes, 0); break;
            case SectorState::kShort:
                // A short sector matters only when it lacks bytes the file uses: if the file ends
                // 100 bytes into it and the image holds 256, there is nothing to report.
                if (read.bytes < bytes) {
                    cut.add(at, bytes - read.bytes, 0);
                }
                break;
            case SectorState::kStatus: stored.add(at, bytes, read.status); break;
            case SectorState::kDeleted: deletedMark.add(at, bytes, 0); break;
            case SectorState::kReadError: failed = true; return;
            case SectorState::kGood: break;
            }
        }
    }

    // Whether `start` is the first cluster of a directory above `parent`
    // (or `parent` itself): its entry, -1 for none.
    int ancestorWith(int parent, int start) const
    {
        // A parent is added before its children and so has a lower index, which makes the climb
        // end at the root's -1; depth bounds it as well.
        for (int p = parent, depth = 0; p >= 0 && depth <= fs.entryCount;
             p = fs.entries[p].parent, ++depth) {
            if (fs.entries[p].first == start) {
                return p;
            }
        }
        return kNone;
    }

    // The entry's name as text: its long name when one is given, else the
    // short name (Human68k's longer one) and its extension.
    static void nameOf(const std::uint8_t* entry, bool human, char* out, int room)
    {
        // Room for the longest case: 8 bytes of name, Human68k's 10 more, the dot and 3 of
        // extension, 22 in all.
        std::uint8_t raw[kNameSize + kHumanNameSize + 1 + kExtensionSize];
        int used = 0;
        int length = kNameSize;
        while (length > 0 && entry[length - 1] == ' ') {
            --length;
        }
        std::memcpy(raw, entry, static_cast<std::size_t>(length));
        used = length;
        // A first byte of 0xE5 means deleted, so a name that really begins with it is stored with
        // 0x05 and turned back here. A deleted entry's first character is lost, and '?' stands in
        // its place.
        if (used > 0 && raw[0] == kKanjiE5) {
            raw[0] = kDeletedEntry;
        } else if (used > 0 && raw[0] == kDeletedEntry) {
            raw[0] = '?';
        }
        if (human) {
            int more = kHumanNameSize;
            // The second part may be padded with zeros or with spaces, so both are trimmed; if
            // nothing is left, the name is the first part alone.
            while (more > 0 &&
                   (entry[kHumanName + more - 1] == 0 || entry[kHumanName + more - 1] == ' ')) {
                --more;
            }
            // The second part goes on from the first's eight bytes.
            if (more > 0) {
                for (int i = used; i < kNameSize; ++i) {
                    raw[used++] = ' ';
                }
                std::memcpy(raw + used, entry + kHumanName, static_cast<std::size_t>(more));
                used += more;
            }
        }
        int ext = kExtensionSize;
        while (ext > 0 && entry[kExtension + ext - 1] == ' ') {
            --ext;
        }
        if (ext > 0) {
            raw[used++] = '.';
            std::memcpy(raw + used, entry + kExtension, static_cast<std::size_t>(ext));
            used += ext;
        }
        // Windows NT's flags for a short name in lower case, which mtools
        // writes too; Human68k keeps its name's bytes there.
        if (!human) {
            const std::uint8_t lower = entry[kCaseFlags];
            for (int i = 0; i < used; ++i) {
                // raw[length] is the dot, so the extension starts one past it: in README.TXT
                // length is 6, and T is at 7. This holds because nothing is put between name and
                // dot when human is false.
                const bool inExtension = i > length;
                const bool wanted = (lower & (inExtension ? kLowerExtension : kLowerBase)) != 0;
                if (wanted && raw[i] >= 'A' && raw[i] <= 'Z') {
                    raw[i] = static_cast<std::uint8_t>(raw[i] + ('a' - 'A'));
                }
            }
        }
        decodeShiftJis(raw, used, out, room);
    }
};

std::uint8_t shortChecksum(const std::uint8_t* entry)
{
    // Rotates the 8-bit sum right by one and adds the next of the 11 name bytes. A sum of 0x41
    // becomes 0xA0 before the addition. The bytes are taken as stored, before nameOf changes any
    // of them.
    std::uint8_t sum = 0;
    for (int i = 0; i < kNameSize + kExtensionSize; ++i) {
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + entry[i]);
    }
    return sum;
}

FileDate dateOf(const std::uint8_t* entry)
{
    const int date = le16(entry + kDate);
    const int time = le16(entry + kTime);
    // A date of 0 has month 0 and day 0, so it is taken as no date, and the time is dropped with
    // it.
    if (date == 0) {
        return FileDate{-1, -1, -1, -1, -1, -1};
    }
    // The date packs 7 bits of years since 1980, 4 of month and 5 of day; the time 5 bits of
    // hours, 6 of minutes and 5 of two-second steps, so a stored 29 is 58 seconds. Values are not
    // checked for range.
    return FileDate{
        static_cast<std::int16_t>(1980 + (date >> 9)), static_cast<std::int8_t>(date >> 5 & 15),
        static_cast<std::int8_t>(date & 31),           static_cast<std::int8_t>(time >> 11),
        static_cast<std::int8_t>(time >> 5 & 63),      static_cast<std::int8_t>((time & 31) * 2)};
}

// One directory's entries in turn, with the long name their pieces make.
class Directory {
public:
    // The index becomes the parent of the entries added, -1 for the root.
    Directory(Lister& lister, int index) : lister(lister), index(index) {}

    // False once the listing is full or the image failed.
    bool take(const std::uint8_t* e)
    {
        // The long-name test compares the whole byte and comes first, because 0x0F includes the
        // volume label bit and a piece would otherwise be added as a label.
        const std::uint8_t attributes = e[kAttributes];
        if (attributes == kLongName && e[0] != kDeletedEntry) {
            piece(e);
            return true;
        }
        // A subdirectory's own "." and "..": the directory and its parent.
        if (index >= 0 && e[0] == '.' && (attributes & kDirectory) != 0 &&
            (std::memcmp(e, ".          ", 11) == 0 || std::memcmp(e, "..         ", 11) == 0)) {
            // Drops any long name collected so far, so that it cannot attach itself to the next
            // entry.
            longUnits = 0;
            return true;
        }
        // Bits no system sets: not an entry, whatever else it holds.
        if ((attributes & kUnknownBits) != 0) {
            // Only counted, and the directory goes on; listFat12 reports the total in one finding.
            ++lister.unparsed;
            longUnits = 0;
            return true;
        }
        add(e);
        return !lister.fs.full && !lister.failed;
    }

private:
    void piece(const std::uint8_t* e)
    {
        // Pieces are stored last first: a name of 30 units takes three, with order bytes 0x43,
        // 0x02 and 0x01. The one with bit 0x40 starts a new name and sets how many must follow,
        // even when an earlier name was left unfinished.
        const int order = e[0] & kLongOrderMask;
        if ((e[0] & kLastLongEntry) != 0 && order >= 1 && order <= kMaxLongEntries) {
            pieces = order;
            expected = order;
            checksum = e[kLongChecksum];
            longUnits = order * kLongUnits;
        }
        // A piece out of turn, one without a start, or one with another checksum drops the whole
        // name. What passes has an order from 1 to 20, which keeps the index into units below 260.
        if (order != expected || expected == 0 || e[kLongChecksum] != checksum) {
            longUnits = 0;
            expected = 0;
            return;
        }
        // The three runs go around the attribute byte, the checksum and the start cluster field,
        // which a piece keeps at the same places as an ordinary entry.
        static const int kOffsets[kLongUnits] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        for (int i = 0; i < kLongUnits; ++i) {
            units[(order - 1) * kLongUnits + i] = static_cast<std::uint16_t>(le16(e + kOffsets[i]));
        }
        --expected;
    }

    void add(const std::uint8_t* e)
    {
        FileSystem& fs = lister.fs;
        FileEntry entry = blankFileEntry();
        entry.parent = index;
        const bool human = lister.layout.human68k;
        // The name's bytes are kept as the disk has them, without padding removed: 11 in all, or
        // 21 for Human68k.
        std::memcpy(entry.stored, e, kNameSize);
        int stored = kNameSize;
        if (human) {
            std::memcpy(entry.stored + stored, e + kHumanName, kHumanNameSize);
            stored += kHumanNameSize;
        }
        std::memcpy(entry.stored + stored, e + kExtension, kExtensionSize);
        entry.storedSize = static_cast<std::uint8_t>(stored + kExtensionSize);
        const std::uint8_t attributes = e[kAttributes];
        entry.attributes = attributes;
        entry.flags =
            static_cast<std::uint16_t>(((attributes & kReadOnly) != 0 ? kFlagReadOnly : 0) |
                                       ((attributes & kHidden) != 0 ? kFlagHidden : 0) |
                                       ((attributes & kSystem) != 0 ? kFlagSystem : 0) |
                                       ((attributes & kArchive) != 0 ? kFlagArchive : 0) |
                                       ((attributes & kVolumeLabel) != 0 ? kFlagVolumeLabel : 0));
        // The label bit wins over the directory bit, so an entry with both is a label and is never
        // opened.
        entry.directory = (attributes & kDirectory) != 0 && (attributes & kVolumeLabel) == 0;
        entry.deleted = e[0] == kDeletedEntry;
        // A directory's size field is not used; its size is set from its chain further down.
        entry.size = entry.directory ? 0 : le32(e + kFileSize);
        entry.date = dateOf(e);
        entry.first = le16(e + kStartCluster);
        const char* type = (attributes & kVolumeLabel) != 0 ? "VOL"
                           : entry.directory                ? "DIR"
                                                            : "FILE";
        std::memcpy(entry.type, type, std::strlen(type) + 1);

        char name[decodedSize(kLongUnits * kMaxLongEntries)];
        // The name counts only if every piece down to order 1 has come, which is when expected is
        // back at 0.
        const bool longName = longUnits > 0 && expected == 0 && !entry.deleted;
        const std::uint8_t computed = shortChecksum(e);
        // The checksum ties the pieces to this short name. A system that knows no long names can
        // rename the file and leave the old pieces before it; the short name is then used, and the
        // mismatch becomes a finding.
        if (longName && computed == checksum) {
            int count = 0;
            // A zero ends the name and 0xFFFF fills the rest of the last piece. A name of exactly
            // 13 units, or a multiple, has neither, so longUnits is the other limit.
            while (count < longUnits && units[count] != 0 && units[count] != 0xFFFF) {
                ++count;
            }
            decodeUtf16(units, count, name, sizeof name);
        } else {
            Lister::nameOf(e, human, name, sizeof name);
        }
        const int added = addFileEntry(fs, entry, name);
        // Cleared before any return, since a long name belongs only to the entry right after its
        // pieces.
        longUnits = 0;
        expected = 0;
        if (added < 0) {
            return;
        }
        if (longName && computed != checksum) {
            addFileFinding(fs, added, FindingCode::kLongNameChecksum, {checksum, computed});
        }
        FileEntry& kept = fs.entries[added];
        // Neither kind is walked, so they own no clusters and cannot make a live file look
        // cross-linked. A deleted entry is never complete.
        if (entry.deleted || (attributes & kVolumeLabel) != 0) {
            kept.complete = !entry.deleted;
            return;
        }
        bool damaged = false;
        const int start = entry.first;
        const int above = entry.directory ? lister.ancestorWith(index, start) : kNone;
        // Cluster 0 stands for the root, so a subdirectory starting there leads back up just as
        // one starting at an ancestor does. The finding holds 1 and -1 for the root, else 0 and
        // the ancestor's entry. Its size stays 0, which keeps listFat12 from opening it.
        if (entry.directory && (start == 0 || above != kNone)) {
            addFileFinding(fs, added, FindingCode::kDirectoryLoop, {start == 0 ? 1 : 0, above});
            kept.complete = false;
            return;
        }
        // Rounded up to whole clusters: 1025 bytes in clusters of 1024 need 2. A directory's
        // length is known only from its chain, so -1 has walk follow it to its end.
        const std::int64_t needed =
            entry.directory ? -1 : (entry.size + lister.clusterBytes() - 1) / lister.clusterBytes();
        const std::int64_t clusters =
            lister.walk(added, start, needed, entry.directory ? -1 : entry.size, damaged);
        if (entry.directory) {
            // Also what lets listFat12 open the directory: with no cluster gained, the size is 0
            // and it is passed over.
            kept.size = clusters * lister.clusterBytes();
            kept.sizeFrom = SizeFrom::kSectors;
        }
        kept.complete = !damaged;
    }

    Lister& lister;
    int index;
    // Each piece goes to its own place whatever the order of arrival: order 2 fills units 13 to
    // 25.
    std::uint16_t units[kLongUnits * kMaxLongEntries] = {};
    // The units the pending name can hold, its padding included; 0 when no name is pending.
    int longUnits = 0;
    int pieces = 0;
    // The order byte the next piece must have; 0 when none is due.
    int expected = 0;
    std::uint8_t checksum = 0;
};

// The entries of directory `index` (-1: the root), each added.
bool listDirectory(Lister& lister, int index)
{
    const FileGeometry& g = lister.g;
    Directory directory(lister, index);
    std::uint8_t sector[kMaxSectorSize] = {};
    const int perSector = g.sectorSize / kEntrySize;
    // Returns false for the end mark, a full listing or a failed image alike; the callers tell
    // failure apart by lister.failed.
    const auto sectorOf = [&](const std::uint8_t* bytes, int limit) {
        for (int e = 0; e < perSector && e < limit; ++e) {
            const std::uint8_t* entry = bytes + static_cast<std::ptrdiff_t>(e) * kEntrySize;
            // A first byte of 0 ends the whole directory and not just this sector, so what lies
            // after it is not looked at.
            if (entry[0] == kEndOfDirectory) {
                return false;
            }
            if (!directory.take(entry)) {
                return false;
            }
        }
        return true;
    };
    if (index < 0) {
        const Layout& l = lister.layout;
        for (int s = 0; s < rootSectors(l); ++s) {
            if (!readLogical(lister.sectors, g, rootSector(l) + s, 1, sector)) {
                lister.failed = true;
                return false;
            }
            // The limit matters when the root does not fill its last sector: with 100 entries at
            // 16 to a sector, the seventh sector has only 4.
            if (!sectorOf(sector, l.rootEntries - s * perSector)) {
                break;
            }
        }
        return !lister.failed;
    }
    // The clusters the listing gave the directory, in its chain's order.
    const FileSystem& fs = lister.fs;
    // Relies on the owners walk has set, so the directory's entry must have been walked before. An
    // end mark lies above lastCluster and stops the loop; a cluster another entry holds stops it
    // too.
    for (int c = fs.entries[index].first, seen = 0;
         c >= kFirstCluster && c <= lister.lastCluster() && fs.owners[c] == index &&
         seen < g.clusterCount;
         c = fs.allocation[c], ++seen) {
        const int first = g.firstDataSector + (c - kFirstCluster) * g.clusterSectors;
        for (int s = 0; s < g.clusterSectors; ++s) {
            if (!readLogical(lister.sectors, g, first + s, 1, sector)) {
                lister.failed = true;
                return false;
            }
            if (!sectorOf(sector, perSector)) {
                return !lister.failed;
            }
        }
    }
    return !lister.failed;
}

}  // namespace

}  // namespace fat12

using namespace fat12;

// Takes the layout and the first FAT copy, compares the other copies with it, then lists the
// directories. False means that the layout or a FAT could not be read or that the image failed;
// damage on the disk itself becomes findings.
bool listFat12(D88Image& image, FileSystem& fs)
{
    DiskSectors sectors(image);
    Layout layout{};
    FileGeometry g{};
    bool fromBoot = false;
    std::uint8_t fat[kMaxFatBytes] = {};
    std::uint8_t copy[kMaxFatBytes] = {};
    if (!readLayout(sectors, layout, g, fromBoot) || !readFat(sectors, layout, g, 0, fat)) {
        return false;
    }
    fs.geometry = g;
    const int entries = g.clusterCount + kFirstCluster;
    fs.allocationCount = entries;
    std::int64_t free = 0;
    for (int c = 0; c < entries; ++c) {
        // The first copy alone is what chains follow from here on, here and in readFat12. Every
        // owner is cleared before the first walk, which takes a set owner for a loop or a shared
        // cluster.
        fs.allocation[c] = static_cast<std::uint16_t>(fatEntry(fat, c));
        fs.owners[c] = static_cast<std::int16_t>(kNone);
        // Entries 0 and 1 name no cluster and are left out of the free space.
        free += c >= kFirstCluster && fs.allocation[c] == kFree ? 1 : 0;
    }
    fs.freeBytes = free * g.clusterSectors * g.sectorSize;
    for (int k = 1; k < layout.fats; ++k) {
        if (!readFat(sectors, layout, g, k, copy)) {
            return false;
        }
        int differ = 0;
        for (int c = 0; c < entries; ++c) {
            differ += fatEntry(copy, c) != fs.allocation[c] ? 1 : 0;
        }
        if (differ > 0) {
            // Copies are numbered from 1 in the finding, so k = 1 is reported as copy 2; -1 ties
            // it to the disk instead of an entry.
            addFileFinding(fs, -1, FindingCode::kFatCopyDiffers, {k + 1, differ});
        }
    }
    Lister lister{fs, sectors, layout, g};
    // The root, then each directory as the listing comes to it: its
    // entries are added after every earlier one's.
    bool going = listDirectory(lister, -1);
    // entryCount is read again on each pass, so directories found on the way are reached too,
    // after those already waiting.
    for (int i = 0; going && i < fs.entryCount; ++i) {
        const FileEntry& entry = fs.entries[i];
        if (entry.directory && !entry.deleted && entry.size > 0) {
            going = listDirectory(lister, i);
        }
    }
    if (lister.unparsed > 0) {
        addFileFinding(fs, -1, FindingCode::kEntriesUnparsed, {lister.unparsed});
    }
    return !image.failed();
}

// Needs the geometry, allocation and owners that listFat12 left in fs. Returns the bytes
// delivered, which is less than the file's size when the chain breaks off, a read fails or a
// callback returns false.
std::int64_t readFat12(D88Image& image, FileSystem& fs, int index, FileBytes bytes, void* context,
                       FileSectorVisit visit, void* visitContext)
{
    if (index < 0 || index >= fs.entryCount || fs.type != FileSystemType::kFat12) {
        return 0;
    }
    const FileEntry& entry = fs.entries[index];
    if (entry.deleted || entry.directory || (entry.flags & kFlagVolumeLabel) != 0) {
        return 0;
    }
    DiskSectors sectors(image);
    const FileGeometry& g = fs.geometry;
    // One bit for each cluster, as cluster 13 is bit 5 of byte 1. The owner check alone would not
    // stop a loop, whose clusters all belong to this same file.
    std::uint8_t seen[kMaxAllocation / 8] = {};
    std::uint8_t sector[kMaxSectorSize] = {};
    std::int64_t offset = 0;
    for (int c = entry.first; offset < entry.size; c = fs.allocation[c]) {
        if (c < kFirstCluster || c >= fs.allocationCount || fs.owners[c] != index ||
            (seen[c / 8] & 1 << (c % 8)) != 0) {
            break;
        }
        seen[c / 8] = static_cast<std::uint8_t>(seen[c / 8] | 1 << (c % 8));
        const int first = g.firstDataSector + (c - kFirstCluster) * g.clusterSectors;
        for (int s = 0; s < g.clusterSectors && offset < entry.size; ++s) {
            const SectorId id = sectorId(g, first + s);
            const SectorRead read =
                sectors.read(id.c, id.h, id.r, g.sizeCode, sector, g.sectorSize);
            if (read.state == SectorState::kReadError) {
                return offset;
            }
            // What the image lacks of the sector is given as zeros.
            std::memset(sector + read.bytes, 0,
                        static_cast<std::size_t>(g.sectorSize - read.bytes));
            const std::int64_t left = entry.size - offset;
            const int count = left < g.sectorSize ? static_cast<int>(left) : g.sectorSize;
            // The optional visit is told of a sector before its bytes are given. If either
            // callback refuses, the sector is not counted in the result.
            if (visit != nullptr &&
                !visit(visitContext, FileSector{offset, DiskSectors::trackOf(id.c, id.h), id.c,
                                                id.h, id.r, g.sizeCode})) {
                return offset;
            }
            if (!bytes(context, sector, count)) {
                return offset;
            }
            offset += count;
        }
    }
    return offset;
}
