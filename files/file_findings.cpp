/*
 * Stores what a file system's reader finds: entries, their names as UTF-8 text, and findings about
 * an entry or the whole disk, all in the fixed arrays of one FileSystem. A listing begins with
 * startListing; each file then takes a slot from addEntry, and the index returned is what the
 * naming and finding calls need. An entry's findings form one run, from firstFinding on for
 * findingCount, so they must all be added before the next entry or any disk-wide finding. When
 * entries, findings or text run out of room, fs.full is set and the addition is dropped.
 */
#include "files/file_findings.h"

#include <cstring>

namespace {

// The entry whose findings are being added, kept together after it.
bool roomFor(FileSystem& fs)
{
    if (fs.findingCount >= kMaxFileFindings) {
        fs.full = true;
        return false;
    }
    return true;
}

// An entry of -1 means the disk as a whole. A dropped finding does not raise the entry's count, so
// the count covers only what is stored.
void addFinding(FileSystem& fs, int entry, FindingCode code, const std::int64_t* values, int count)
{
    if (!roomFor(fs)) {
        return;
    }
    fs.findings[fs.findingCount++] = {entry, makeFinding(code, values, count)};
    if (entry >= 0) {
        ++fs.entries[entry].findingCount;
    }
}

constexpr std::uint8_t kSpace = 0x20;
constexpr std::uint8_t kLastAscii = 0x7E;
constexpr std::uint8_t kFirstKana = 0xA1;
constexpr std::uint8_t kLastKana = 0xDF;

// Appends UTF-8 to the text; false when there is no room.
bool put(FileSystem& fs, const char* bytes, int size)
{
    // Checked before copying, so a character of several bytes goes in whole or not at all.
    if (fs.textUsed + static_cast<std::uint32_t>(size) >= kFileTextSize) {
        fs.full = true;
        return false;
    }
    std::memcpy(fs.text + fs.textUsed, bytes, static_cast<std::size_t>(size));
    fs.textUsed += static_cast<std::uint32_t>(size);
    return true;
}

// A JIS X 0201 byte as UTF-8: ASCII as itself, the katakana as half-width
// katakana, others as U+FFFD.
int decode(std::uint8_t byte, char* out)
{
    if (byte >= kSpace && byte <= kLastAscii) {
        out[0] = static_cast<char>(byte);
        return 1;
    }
    // The katakana keep their order from U+FF61: 0xB1 becomes U+FF71, written EF BD B1. All the
    // codes made here need three bytes.
    const unsigned code =
        byte >= kFirstKana && byte <= kLastKana ? 0xFF61u + (byte - kFirstKana) : 0xFFFDu;
    out[0] = static_cast<char>(0xE0 | code >> 12);
    out[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
}

// Only trailing padding goes; spaces inside a name stay, and a name of spaces alone gives 0.
int trimmed(const std::uint8_t* bytes, int size)
{
    while (size > 0 && bytes[size - 1] == kSpace) {
        --size;
    }
    return size;
}

}  // namespace

void addEvidence(FileSystem& fs, FindingCode code, const std::int64_t* values, int count)
{
    // Evidence beyond the limit is dropped without setting fs.full, which speaks of the listing
    // only.
    if (fs.evidenceCount < kMaxEvidence) {
        fs.evidence[fs.evidenceCount++] = makeFinding(code, values, count);
    }
}

// Resets the counters and leaves the arrays as they are, since slots are cleared or overwritten
// when taken again. Evidence is kept.
void startListing(FileSystem& fs)
{
    fs.entryCount = 0;
    fs.findingCount = 0;
    fs.textUsed = 0;
    fs.full = false;
}

int addEntry(FileSystem& fs)
{
    if (fs.entryCount >= kMaxFileEntries) {
        fs.full = true;
        return -1;
    }
    const int index = fs.entryCount++;
    FileEntry& file = fs.entries[index];
    // The slot may hold an entry of an earlier listing. After clearing, -1 marks the addresses and
    // dates as unknown, because 0 could be a real value, and complete stays true until a caller
    // clears it.
    std::memset(&file, 0, sizeof file);
    file.parent = -1;
    file.complete = true;
    file.loadAddress = -1;
    file.execAddress = -1;
    file.date = {-1, -1, -1, -1, -1, -1};
    // Where this entry's findings will begin.
    file.firstFinding = fs.findingCount;
    return index;
}

void endEntry(FileSystem& /*fs*/, int /*entry*/) {}

void addEntryFinding(FileSystem& fs, int entry, FindingCode code, const std::int64_t* values,
                     int count)
{
    addFinding(fs, entry, code, values, count);
}

void addSystemFinding(FileSystem& fs, FindingCode code, const std::int64_t* values, int count)
{
    addFinding(fs, -1, code, values, count);
}

void nameEntry(FileSystem& fs, int entry, const std::uint8_t* name, int nameSize,
               const std::uint8_t* extension, int extensionSize)
{
    FileEntry& file = fs.entries[entry];
    const int stem = trimmed(name, nameSize);
    // A null extension counts as empty, and an empty one adds no dot.
    const int tail = extension != nullptr ? trimmed(extension, extensionSize) : 0;
    file.name = fs.textUsed;
    char out[3];
    bool room = true;
    for (int i = 0; i < stem && room; ++i) {
        // decode fills out while the arguments are evaluated, before put copies from it.
        room = put(fs, out, decode(name[i], out));
    }
    if (tail > 0 && room) {
        room = put(fs, ".", 1);
    }
    for (int i = 0; i < tail && room; ++i) {
        room = put(fs, out, decode(extension[i], out));
    }
    put(fs, "", 1);
    file.path = file.name;
}

void addChainFinding(FileSystem& fs, int entry, ChainEnd end, int cluster, std::int64_t offset)
{
    const std::int64_t values[] = {cluster, offset, 0};
    switch (end) {
    case ChainEnd::kLast: return;
    case ChainEnd::kLoop: addFinding(fs, entry, FindingCode::kChainLoops, values, 2); return;
    case ChainEnd::kLeavesDisk:
        addFinding(fs, entry, FindingCode::kChainLeavesDisk, values, 2);
        return;
    case ChainEnd::kCrossLinked:
        addFinding(fs, entry, FindingCode::kCrossLinked, values, 2);
        return;
    case ChainEnd::kFree:
    case ChainEnd::kReserved:
    case ChainEnd::kInvalid: break;
    }
    // Tells the three unusable values apart: 0 for free, 1 for reserved, 2 for invalid.
    const std::int64_t how = end == ChainEnd::kFree ? 0 : end == ChainEnd::kReserved ? 1 : 2;
    const std::int64_t unused[] = {cluster, offset, how};
    addFinding(fs, entry, FindingCode::kChainUnused, unused, 3);
}

void addSectorFinding(FileSystem& fs, int entry, SectorState state, std::uint8_t status,
                      std::int64_t offset, std::int64_t bytes, int c, int h, int r)
{
    const std::int64_t track = DiskSectors::trackOf(c, h);
    // Bad status reports the status byte where the other kinds give the record number r. A read
    // error is reported as a missing sector.
    switch (state) {
    case SectorState::kGood: return;
    case SectorState::kStatus: {
        const std::int64_t values[] = {offset, bytes, track, status};
        addFinding(fs, entry, FindingCode::kSectorsStatus, values, 4);
        return;
    }
    case SectorState::kShort: {
        const std::int64_t values[] = {offset, bytes, track, r};
        addFinding(fs, entry, FindingCode::kSectorsShort, values, 4);
        return;
    }
    case SectorState::kDeleted: {
        const std::int64_t values[] = {offset, bytes, track, r};
        addFinding(fs, entry, FindingCode::kSectorsDeleted, values, 4);
        return;
    }
    case SectorState::kMissing:
    case SectorState::kReadError: break;
    }
    const std::int64_t values[] = {offset, bytes, track, r};
    addFinding(fs, entry, FindingCode::kSectorsMissing, values, 4);
}
