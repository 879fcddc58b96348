// d88info: what a D88 image holds, disk by disk and track by track, for a
// look at an image that a cutter does not recognise or cannot read whole.
// Each track is walked once, through the reader's record walk; the facts
// and findings of that walk are written either as plain ASCII, one line per
// track and per sector worth a look, stable for diff and grep, or with
// --json as one JSON document of the same facts.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "inspect/d88info.h"
#include "reader/d88_image.h"

namespace {

D88Image image;
// The image stream's buffer: a whole 2D or 2DD image is read from the file
// once, however the walks go back to their tracks' starts.
char streamBuffer[0x100000];

// The most records one walk stores: a track's sector-count field is 16-bit,
// so no well-formed track names more.
constexpr int kMaxRecords = 65536;
SectorRecord records[kMaxRecords];
// For each record of the last walk, the first stored with the same ID.
int firstWithId[kMaxRecords];
std::uint64_t idOrder[kMaxRecords];

constexpr int kBootBytes = 32;
constexpr int kBytesPerLine = 16;
constexpr int kOldHeaderSize = 0x2A0;  // the older header, with 160 track offsets
constexpr int kOldTrackCount = 160;
constexpr int kDeletedMark = 0x10;
constexpr int kSingleDensity = 0x40;
constexpr int kWriteProtected = 0x10;
// 128 << N fits a 16-bit data length up to N = 8.
constexpr int kLargestSizeCode = 8;

bool json = false;

// ---- Output ----------------------------------------------------------------

// Printable ASCII as it is, anything else as \xNN: a name in the text.
void printEscaped(const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            std::putchar(c);
        } else {
            std::printf("\\x%02x", c);
        }
    }
}

// A JSON document written as it goes: each value after the first at its
// level is preceded by a comma. Strings give printable ASCII as it is and
// every other byte as \u00NN, so that any bytes make valid JSON.
struct JsonWriter {
    static constexpr int kMaxDepth = 16;
    bool first[kMaxDepth] = {true};
    int depth = 0;
    bool afterKey = false;

    void separate()
    {
        if (afterKey) {
            afterKey = false;
        } else if (!first[depth]) {
            std::putchar(',');
        }
        first[depth] = false;
    }
    void open(char bracket)
    {
        separate();
        std::putchar(bracket);
        first[++depth] = true;
    }
    void close(char bracket)
    {
        --depth;
        std::putchar(bracket);
    }
    void key(const char* name)
    {
        separate();
        std::printf("\"%s\":", name);
        afterKey = true;
    }
    void number(long long value)
    {
        separate();
        std::printf("%lld", value);
    }
    void boolean(bool value)
    {
        separate();
        std::fputs(value ? "true" : "false", stdout);
    }
    void null()
    {
        separate();
        std::fputs("null", stdout);
    }
    void string(const char* text)
    {
        separate();
        std::putchar('"');
        for (const char* p = text; *p != '\0'; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"' || c == '\\') {
                std::printf("\\%c", c);
            } else if (c >= 0x20 && c < 0x7F) {
                std::putchar(c);
            } else {
                std::printf("\\u%04x", c);
            }
        }
        std::putchar('"');
    }
    // The usual pairs of an object.
    void field(const char* name, long long value)
    {
        key(name);
        number(value);
    }
    void field(const char* name, const char* value)
    {
        key(name);
        string(value);
    }
};

JsonWriter out;

// ---- Findings --------------------------------------------------------------

// Something worth a look: a stable code for the JSON, and its words, the
// same in both outputs.
struct Finding {
    const char* code;
    char message[112];
};

// The findings of one sector, one track or one disk.
struct Findings {
    static constexpr int kMax = 12;
    Finding items[kMax];
    int count = 0;

    // printf-style, for d88info's fixed formats.
    void add(const char* code, const char* format, ...)  // NOLINT(cert-dcl50-cpp)
    {
        if (count == kMax) {
            return;
        }
        Finding& finding = items[count++];
        finding.code = code;
        va_list args;
        va_start(args, format);
        std::vsnprintf(finding.message, sizeof finding.message, format, args);
        va_end(args);
    }

    bool operator==(const Findings& other) const
    {
        if (count != other.count) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(items[i].code, other.items[i].code) != 0 ||
                std::strcmp(items[i].message, other.items[i].message) != 0) {
                return false;
            }
        }
        return true;
    }
};

void writeJsonFindings(const Findings& findings)
{
    out.key("findings");
    out.open('[');
    for (int i = 0; i < findings.count; ++i) {
        out.open('{');
        out.field("code", findings.items[i].code);
        out.field("message", findings.items[i].message);
        out.close('}');
    }
    out.close(']');
}

const char* mediaName(int media)
{
    switch (media) {
    case 0x00: return "2D";
    case 0x10: return "2DD";
    case 0x20: return "2HD";
    case 0x30: return "1D";
    case 0x40: return "1DD";
    default: return "unknown";
    }
}

// Single-sided media: a track's index is its cylinder.
bool singleSided(int media)
{
    return media == 0x30 || media == 0x40;
}

// The result codes of the PC-98 disk BIOS, which the format stores as a
// sector's read status.
const char* statusName(int status)
{
    switch (status) {
    case 0x10: return "control mark (deleted data)";
    case 0xA0: return "ID CRC error";
    case 0xB0: return "data CRC error";
    case 0xC0: return "no data";
    case 0xE0: return "missing address mark";
    case 0xF0: return "missing data mark";
    default: return nullptr;
    }
}

// ---- One track ---------------------------------------------------------------

// For each record, the first stored with the same C H R N: the IDs are
// sorted with their places, so that a track of any length is checked in
// one pass.
void findRepeatedIds(int listed)
{
    for (int i = 0; i < listed; ++i) {
        const SectorRecord& r = records[i];
        const std::uint64_t id = static_cast<std::uint64_t>(r.c) << 24 |
                                 static_cast<std::uint64_t>(r.h) << 16 |
                                 static_cast<std::uint64_t>(r.r) << 8 | r.n;
        idOrder[i] = id << 20 | static_cast<std::uint64_t>(i);
    }
    std::sort(idOrder, idOrder + listed);
    constexpr std::uint64_t kPlace = (1u << 20) - 1;
    for (int i = 0; i < listed; ++i) {
        const int place = static_cast<int>(idOrder[i] & kPlace);
        const bool sameAsBefore = i > 0 && (idOrder[i] >> 20) == (idOrder[i - 1] >> 20);
        firstWithId[place] = sameAsBefore ? firstWithId[idOrder[i - 1] & kPlace] : place;
    }
}

void recordFindings(int track, int index, int media, Findings& findings)
{
    const SectorRecord& r = records[index];
    if (firstWithId[index] != index) {
        findings.add("repeatedId", "same ID as sector %d; only the first can be read",
                     firstWithId[index] + 1);
    }
    if (r.n > kLargestSizeCode) {
        findings.add("sizeCodeTooLarge",
                     "size code %d: no 16-bit data length holds its 128 << %d bytes", r.n, r.n);
    } else if (r.length != 128 << r.n) {
        const bool shorter = r.length < 128 << r.n;
        findings.add(shorter ? "shortData" : "longData", "%d bytes, %s than the %d of N %d",
                     r.length, shorter ? "shorter" : "longer", 128 << r.n, r.n);
    }
    if (r.held < r.length) {
        findings.add("dataCutShort", "the file ends after %d of its %d bytes", r.held, r.length);
    }
    if (r.deleted == kDeletedMark) {
        findings.add("deletedData", "deleted-data mark");
    } else if (r.deleted != 0) {
        findings.add("deletedByte", "deleted-data byte 0x%02x", r.deleted);
    }
    if (r.status != 0) {
        const char* name = statusName(r.status);
        findings.add("status", name != nullptr ? "status 0x%02x: %s" : "status 0x%02x", r.status,
                     name);
    }
    if (r.density == kSingleDensity) {
        findings.add("singleDensity", "single density");
    } else if (r.density != 0) {
        findings.add("densityByte", "density byte 0x%02x", r.density);
    }
    if (r.sectors != records[0].sectors) {
        findings.add("countDiffers", "sector count field says %d, the first sector's %d", r.sectors,
                     records[0].sectors);
    }
    const int place = singleSided(media) ? r.c : 2 * r.c + r.h;
    if (place != track) {
        findings.add("offTrack",
                     singleSided(media) ? "C belongs to track %d" : "C and H belong to track %d",
                     place);
    }
}

// The byte at `field` of each record.
std::uint8_t fieldOf(const SectorRecord& r, int field)
{
    return field == kRecordOffset ? r.r : r.n;
}

// The byte at `field` of each record, in stored order, joined by commas: a
// rising run written "1-16" (when `rising`), a value repeated three times
// or more as "0 (300 times)".
void printValues(int listed, int field, bool rising)
{
    for (int i = 0; i < listed;) {
        const int value = fieldOf(records[i], field);
        int j = i;
        while (j + 1 < listed && fieldOf(records[j + 1], field) == value) {
            ++j;
        }
        std::printf("%s%d", i == 0 ? "" : ",", value);
        if (j - i >= 2) {
            std::printf(" (%d times)", j - i + 1);
            i = j + 1;
            continue;
        }
        j = i;
        while (rising && j + 1 < listed &&
               fieldOf(records[j + 1], field) == fieldOf(records[j], field) + 1) {
            ++j;
        }
        if (j > i) {
            std::printf("-%d", fieldOf(records[j], field));
        }
        i = j + 1;
    }
}

// N once when every sector has the same, otherwise each in stored order.
void printSizeCodes(int listed)
{
    bool same = true;
    for (int i = 1; i < listed; ++i) {
        same = same && records[i].n == records[0].n;
    }
    printValues(same ? 1 : listed, kSizeCodeOffset, false);
}

// What ended the walk, when it is worth saying.
void trackFindings(int listed, TrackEnd end, Findings& findings)
{
    if (listed == 0) {
        if (end == TrackEnd::kCountZero) {
            findings.add("unformatted", "unformatted: its first sector count is 0");
        } else {
            findings.add("noSector", "no sector: the file ends inside its first header");
        }
        return;
    }
    if (end == TrackEnd::kEndOfFile) {
        findings.add("truncated", "header says %d, the file ends after %d", records[0].sectors,
                     listed);
    } else if (end == TrackEnd::kCountZero) {
        findings.add("countZero", "a sector count of 0 ends it after %d", listed);
    } else if (end == TrackEnd::kFull) {
        findings.add("tooManyRecords", "more than %d records: the rest not read", kMaxRecords);
    }
}

// The text lines of the sectors worth a look. A run of sectors in a row
// with the same findings is said once for all of them.
void printSectorFindings(int track, int listed, int media)
{
    Findings run;
    Findings next;
    int runStart = 0;
    auto flush = [&](int runEnd) {
        for (int k = 0; k < run.count; ++k) {
            if (runEnd == runStart) {
                const SectorRecord& r = records[runStart];
                std::printf("  track %3d sector %2d (C %d H %d R %d N %d): %s\n", track,
                            runStart + 1, r.c, r.h, r.r, r.n, run.items[k].message);
            } else {
                std::printf("  track %3d sectors %d-%d: %s\n", track, runStart + 1, runEnd + 1,
                            run.items[k].message);
            }
        }
    };
    for (int i = 0; i < listed; ++i) {
        next.count = 0;
        recordFindings(track, i, media, next);
        if (i > 0 && next == run) {
            continue;
        }
        if (i > 0) {
            flush(i - 1);
        }
        run = next;
        runStart = i;
    }
    if (listed > 0) {
        flush(listed - 1);
    }
}

void writeJsonRecords(int track, int listed, int media)
{
    out.key("records");
    out.open('[');
    Findings findings;
    for (int i = 0; i < listed; ++i) {
        const SectorRecord& r = records[i];
        out.open('{');
        out.field("c", r.c);
        out.field("h", r.h);
        out.field("r", r.r);
        out.field("n", r.n);
        out.field("sectors", r.sectors);
        out.field("density", r.density);
        out.field("deleted", r.deleted);
        out.field("status", r.status);
        out.field("length", r.length);
        out.field("held", r.held);
        out.field("dataOffset", r.dataOffset);
        findings.count = 0;
        recordFindings(track, i, media, findings);
        writeJsonFindings(findings);
        out.close('}');
    }
    out.close(']');
}

const char* endName(TrackEnd end)
{
    switch (end) {
    case TrackEnd::kLastSector: return "lastSector";
    case TrackEnd::kCountZero: return "countZero";
    case TrackEnd::kEndOfFile: return "endOfFile";
    case TrackEnd::kFull: return "full";
    case TrackEnd::kReadError: return "readError";
    case TrackEnd::kNotRead: break;
    }
    return "notRead";
}

// One present track: one line, then its sectors worth a look.
void describeTrack(int track, std::uint32_t offset, int media)
{
    TrackEnd end = TrackEnd::kNotRead;
    const int listed = image.readTrackRecords(track, records, kMaxRecords, end);
    findRepeatedIds(listed);
    Findings findings;
    trackFindings(listed, end, findings);

    if (json) {
        out.open('{');
        out.field("index", track);
        out.field("offset", offset);
        out.field("state", listed == 0 && end == TrackEnd::kCountZero ? "unformatted" : "present");
        out.field("end", endName(end));
        writeJsonRecords(track, listed, media);
        writeJsonFindings(findings);
        out.close('}');
        return;
    }
    if (listed == 0) {
        std::printf("  track %3d: %s\n", track, findings.items[0].message);
        return;
    }
    std::printf("  track %3d: C %d H %d, %d sector%s, R ", track, records[0].c, records[0].h,
                listed, listed == 1 ? "" : "s");
    printValues(listed, kRecordOffset, true);
    std::printf(", N ");
    printSizeCodes(listed);
    for (int i = 0; i < findings.count; ++i) {
        std::printf(", %s", findings.items[i].message);
    }
    std::putchar('\n');
    printSectorFindings(track, listed, media);
}

// ---- One disk ----------------------------------------------------------------

// What a track table entry is, before any walk.
enum class Entry { kAbsent, kTrack, kSameAs, kInsideHeader, kPastSize, kNotATrack };

struct TableEntry {
    Entry kind;
    int sameAs;  // for kSameAs: the earlier track with the same offset
};

const char* entryState(Entry kind)
{
    switch (kind) {
    case Entry::kAbsent: return "absent";
    case Entry::kSameAs: return "sameAs";
    case Entry::kInsideHeader: return "insideHeader";
    case Entry::kPastSize: return "pastDiskSize";
    case Entry::kNotATrack: return "notATrack";
    case Entry::kTrack: break;
    }
    return "present";
}

// Sorts the table's entries out: absent (0), inside the disk header, at or
// past the disk's size, the offset of an earlier track (walked once, under
// that track), or a track to walk. Returns the header's size: 0x2A0 when
// the smallest offset says the header is the older 160-entry form, whose
// entries 160 to 163 are the first track's bytes and no track at all.
int sortTable(TableEntry (&table)[kTrackCount])
{
    std::uint32_t smallest = 0;
    for (int track = 0; track < kOldTrackCount; ++track) {
        const std::uint32_t offset = image.trackOffset(track);
        if (offset != 0 && (smallest == 0 || offset < smallest)) {
            smallest = offset;
        }
    }
    const int headerSize = smallest == kOldHeaderSize ? kOldHeaderSize : kDiskHeaderSize;
    for (int track = 0; track < kTrackCount; ++track) {
        const std::uint32_t offset = image.trackOffset(track);
        table[track] = {Entry::kTrack, -1};
        if (headerSize == kOldHeaderSize && track >= kOldTrackCount) {
            table[track].kind = Entry::kNotATrack;
        } else if (offset == 0) {
            table[track].kind = Entry::kAbsent;
        } else if (offset < static_cast<std::uint32_t>(headerSize)) {
            table[track].kind = Entry::kInsideHeader;
        } else if (offset >= image.diskSizeField()) {
            table[track].kind = Entry::kPastSize;
        } else {
            for (int before = 0; before < track; ++before) {
                if (table[before].kind == Entry::kTrack && image.trackOffset(before) == offset) {
                    table[track] = {Entry::kSameAs, before};
                    break;
                }
            }
        }
    }
    return headerSize;
}

// A text line for a run of table entries that hold no track of their own.
void printEntries(int from, int to, const TableEntry& entry)
{
    if (from == to) {
        std::printf("  track %3d: ", from);
    } else {
        std::printf("  tracks %d-%d: ", from, to);
    }
    switch (entry.kind) {
    case Entry::kSameAs:
        std::printf("the offset of track %d (0x%x), listed there\n", entry.sameAs,
                    image.trackOffset(entry.sameAs));
        break;
    case Entry::kInsideHeader:
        std::printf("table entr%s inside the disk header\n", from == to ? "y" : "ies");
        break;
    case Entry::kPastSize:
        std::printf("table entr%s at or past the disk's size (%u)\n", from == to ? "y" : "ies",
                    image.diskSizeField());
        break;
    default: break;
    }
}

void describeBoot()
{
    TrackEnd end = TrackEnd::kNotRead;
    static std::uint8_t boot[kBootBytes];
    int got = 0;
    const char* none = nullptr;
    if (image.readTrackRecords(0, records, 1, end) == 0) {
        none = end == TrackEnd::kNotRead     ? "track 0 is absent"
               : end == TrackEnd::kCountZero ? "track 0 is unformatted"
                                             : "track 0 holds no sector";
    } else {
        const SectorRecord& first = records[0];
        got = image.readSector(0, first.c, first.h, first.r, first.n, boot, kBootBytes);
        none = got == 0 ? "its first sector holds no data" : nullptr;
    }
    if (json) {
        out.key("boot");
        if (none != nullptr) {
            out.null();
            return;
        }
        out.open('[');
        for (int i = 0; i < got; ++i) {
            out.number(boot[i]);
        }
        out.close(']');
        return;
    }
    if (none != nullptr) {
        std::printf("  boot   none: %s\n", none);
        return;
    }
    for (int line = 0; line < got; line += kBytesPerLine) {
        std::printf("  %-6s", line == 0 ? "boot" : "");
        for (int i = line; i < line + kBytesPerLine; ++i) {
            if (i < got) {
                std::printf(" %02x", boot[i]);
            } else {
                std::printf("   ");
            }
        }
        std::printf("  ");
        for (int i = line; i < line + kBytesPerLine && i < got; ++i) {
            std::putchar(boot[i] >= 0x20 && boot[i] < 0x7F ? boot[i] : '.');
        }
        std::putchar('\n');
    }
}

// The disk's own findings: an unterminated name, and for the last disk how
// the file's size compares with where the disk ends.
void diskFindings(int index, Findings& findings)
{
    if (std::strlen(image.diskName()) == static_cast<std::size_t>(kNameSize)) {
        findings.add("nameUnterminated", "the 16-byte name field has no terminator");
    }
    const std::int64_t end = image.diskStart() + image.diskSizeField();
    const std::int64_t size = image.fileSize();
    if (index != image.diskCount() - 1 || size < 0 || end == size) {
        return;
    }
    if (size > end) {
        findings.add("bytesAfter", "the file holds %lld byte%s after the disk's end",
                     static_cast<long long>(size - end), size - end == 1 ? "" : "s");
    } else {
        findings.add("pastEndOfFile", "the disk runs %lld byte%s past the end of the file",
                     static_cast<long long>(end - size), end - size == 1 ? "" : "s");
    }
}

void describeDisk(int index)
{
    if (!image.selectDisk(index)) {
        if (json) {
            out.open('{');
            out.field("index", index);
            out.key("readable");
            out.boolean(false);
            out.close('}');
        } else {
            std::printf("disk %d: cannot be read\n", index);
        }
        return;
    }
    const int media = image.mediaType();
    const int protect = image.writeProtect();
    Findings findings;
    diskFindings(index, findings);
    TableEntry table[kTrackCount];
    const int headerSize = sortTable(table);

    if (json) {
        out.open('{');
        out.field("index", index);
        out.key("readable");
        out.boolean(true);
        out.field("offset", image.diskStart());
        out.field("name", image.diskName());
        out.field("media", media);
        out.field("mediaName", mediaName(media));
        out.field("writeProtect", protect);
        out.key("protected");
        out.boolean(protect == kWriteProtected);
        out.field("size", image.diskSizeField());
        out.field("headerSize", headerSize);
        writeJsonFindings(findings);
    } else {
        std::printf("disk %d: name \"", index);
        printEscaped(image.diskName());
        std::printf("\", media 0x%02x (%s), ", media, mediaName(media));
        if (protect == 0 || protect == kWriteProtected) {
            std::printf("%swrite-protected", protect == 0 ? "not " : "");
        } else {
            std::printf("write-protect byte 0x%02x", protect);
        }
        std::printf(", %u bytes\n", image.diskSizeField());
        for (int i = 0; i < findings.count; ++i) {
            std::printf("  disk: %s\n", findings.items[i].message);
        }
        if (headerSize == kOldHeaderSize) {
            std::printf(
                "  header: the older 160-entry form; entries 160-163 are track 0's bytes\n");
        }
    }
    describeBoot();

    if (json) {
        out.key("tracks");
        out.open('[');
    }
    int absent = 0;
    for (int track = 0; track < kTrackCount && !image.failed() && std::ferror(stdout) == 0;
         ++track) {
        const TableEntry& entry = table[track];
        absent += entry.kind == Entry::kAbsent ? 1 : 0;
        if (entry.kind == Entry::kTrack) {
            describeTrack(track, image.trackOffset(track), media);
        } else if (json) {
            out.open('{');
            out.field("index", track);
            out.field("offset", image.trackOffset(track));
            out.field("state", entryState(entry.kind));
            if (entry.kind == Entry::kSameAs) {
                out.field("sameAs", entry.sameAs);
            }
            out.close('}');
        } else if (entry.kind != Entry::kAbsent && entry.kind != Entry::kNotATrack) {
            int last = track;
            while (last + 1 < kTrackCount && table[last + 1].kind == entry.kind &&
                   table[last + 1].sameAs == entry.sameAs) {
                ++last;
            }
            printEntries(track, last, entry);
            track = last;
        }
    }
    if (json) {
        out.close(']');
        out.field("absentTracks", absent);
        out.close('}');
    } else {
        std::printf("  absent tracks: %d\n", absent);
    }
}

}  // namespace

int d88infoMain(int argc, char* argv[])
{
    const char* kUsage = "usage: d88info [--json] IMAGE\n";
    json = argc == 3 && std::strcmp(argv[1], "--json") == 0;
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("d88info %s\n", WEXELCUT_VERSION);
        return 0;
    }
    if (argc != 2 && !json) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const char* path = argv[argc - 1];
    image.setStreamBuffer(streamBuffer, sizeof streamBuffer);
    if (!image.open(path)) {
        std::fprintf(stderr, "d88info: %s: %s\n", path, std::strerror(image.errorNumber()));
        return 1;
    }
    out = JsonWriter();
    if (json) {
        out.open('{');
        out.field("file", path);
        out.field("size", image.fileSize());
        out.key("disks");
        out.open('[');
    }
    for (int disk = 0; disk < image.diskCount() && !image.failed() && std::ferror(stdout) == 0;
         ++disk) {
        if (disk > 0 && !json) {
            std::putchar('\n');
        }
        describeDisk(disk);
    }
    if (json) {
        out.close(']');
        out.close('}');
        std::putchar('\n');
    } else if (image.diskCount() == 0 && !image.failed()) {
        std::printf("no disk found\n");
    }

    // A listing of what a failed read left is not the image: the reason goes
    // after what was listed before it. The listing is the product: an output
    // that could not be written is a failure too.
    int status = 0;
    if (image.failed()) {
        std::fflush(stdout);
        std::fprintf(stderr, "d88info: %s: %s\n", path, std::strerror(image.errorNumber()));
        status = 1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "d88info: standard output: %s\n", std::strerror(errno));
        status = 1;
    }
    std::clearerr(stdout);
    image.open(nullptr);
    return status;
}
