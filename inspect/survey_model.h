// The survey's model: what the reader sees in a D88 image, as data. The
// file, each disk's header, boot sector and track table, each track's walk
// with the records listed under it, and the findings worth a look, each
// with a stable code and its words. The listings (text and JSON) and the
// page print these facts; none of them works a fact out again.
#ifndef WEXELCUT_INSPECT_SURVEY_MODEL_H
#define WEXELCUT_INSPECT_SURVEY_MODEL_H

#include <cstdint>
#include <initializer_list>

#include "inspect/findings.h"
#include "reader/d88_image.h"

// A sector-count field is 16-bit, so no well-formed track names more; a
// record's place in its track takes 16 bits.
constexpr int kMaxRecords = 65536;
constexpr int kRecordPlaceBits = 16;
static_assert(kMaxRecords == 1 << kRecordPlaceBits, "a record's place fits its bits");
// The boot sector is the first record of track 0; its first bytes, as the
// listings show them.
constexpr int kBootTrack = 0;
constexpr int kBootBytes = 32;
// The shortest table a header can have, and the table of the older
// 0x2A0-byte header, which holds 160 entries.
constexpr int kMinTableEntries = 1;
constexpr int kOldTableEntries = 160;
constexpr int kWriteProtected = 0x10;
// The data mark's byte and the density's: plain data and double density
// are 0, the deleted-data mark and single density these.
constexpr int kDataMark = 0x00;
constexpr int kDoubleDensity = 0x00;
constexpr int kDeletedMark = 0x10;
constexpr int kSingleDensity = 0x40;

// The findings of one sector, one track, one disk or the file: each its
// row of the finding table (inspect/findings.h) and its values.
struct Findings {
    static constexpr int kMax = 12;
    Finding items[kMax];
    int count = 0;

    void add(FindingCode code, std::initializer_list<std::int64_t> values = {});
};

// A record has at most one finding of each kind that recordFindings gives.
constexpr int kMaxRecordFindings = 8;

// One finding of a track's records, said once for all the records that
// have it: `count` of them, in stored order from recordOrder[start] on,
// the first of them `first` (each an index into listedPlaces), where the
// finding is the place-th of that record's findings.
struct FindingGroup {
    std::uint32_t start;
    std::uint32_t count;
    std::uint32_t first;
    std::uint32_t place;
};

// How many of a disk's records and tracks have each finding, by code, the
// codes in the order they first appear.
struct FindingCounts {
    struct Count {
        FindingCode code;
        int count;
    };
    static constexpr int kMax = kFindingCodes;
    Count items[kMax];
    int count = 0;

    void add(FindingCode code, int times);
};

// What a track table entry is.
enum class EntryState {
    kTrack,         // a track to walk
    kAbsent,        // 0, or unusable as the reader sees the disk
    kSameAs,        // the offset of an earlier track, walked there
    kInsideHeader,  // before the end of the table
    kPastSize,      // past the disk's size
    kNextDisk,      // the disk's size, where the next disk's header begins: no track
    kNotATrack,     // past the table's end: the first track's bytes
};

struct TableEntry {
    std::uint32_t offset;
    EntryState state;
    int sameAs = -1;  // kSameAs: the earlier track
};

// Why there is no boot sector to show.
enum class BootState { kShown, kTrackAbsent, kUnformatted, kNoSector, kNoData };

// The file's own facts, known before any disk is listed.
struct FileSurvey {
    std::int64_t size;           // -1 when no file is open, and then no disk is
    int disks;                   // complete disk headers found, at most kMaxDisks
    bool stoppedAtMax;           // the scan stopped at kMaxDisks with bytes left over
    std::int64_t bytesAfterMax;  // then: the bytes after the last disk's end, not listed
    // A size of 0 leads the scan back to the same header, which then fills
    // every slot left: the first disk that is an earlier one again, -1
    // when none is. The disks from there on are said once, not listed.
    int repeatFrom;
    bool repeats() const { return repeatFrom >= 0; }
    // The disks the listings go through: all, or those before repeatFrom.
    int listed() const { return repeats() ? repeatFrom : disks; }
    // Whether the bytes read as a D88 image at all: any 688 bytes read as a
    // disk header, so the first disk's size must be one a disk can have
    // and not far past the file's. When not, its findings say why.
    bool isImage;
    // Whether each disk after the first ends within the file (its offset
    // and size): a "disk" that runs past the end of the file is no disk an
    // earlier one's entries can point at.
    bool endsInFile[kMaxDisks];
    Findings findings;
};

struct DiskSurvey {
    int index;
    bool readable;  // its header can be read
    std::int64_t offset;
    char name[kNameSize + 1];
    int media;
    int writeProtect;
    // The byte says one of the format's two values: protected (0x10) or not
    // (0x00); any other is shown as it is.
    bool writeProtected;
    bool writeProtectKnown;
    std::uint32_t size;
    std::int64_t end;  // offset + size: where the next disk starts
    int tableEntries;  // kMinTableEntries to kTrackCount
    int headerSize;    // where the table ends
    TableEntry entries[kTrackCount];
    int absentTracks;
    // An entry at the size, where the next disk's header lies but that
    // disk runs past the file's end: its walk's records lie under that
    // header.
    bool underNextDisk;
    BootState bootState;
    std::uint8_t boot[kBootBytes];
    int bootBytes;
    Findings findings;
    // Its records' and tracks' findings, counted as its tracks are walked:
    // whole once the last one is.
    FindingCounts counts;
};

// A run of a walk's records that an earlier walk listed: the places `first`
// to first + count - 1 of this walk. They are that walk's (disk, track)
// records from place `from` on (0-based); `whole` when all of them are,
// and not when this walk goes on past that one's end, through records
// still others list.
struct SharedRun {
    std::uint32_t first;
    std::uint32_t count;
    std::uint16_t walk;  // the survey's number of that walk
    std::uint16_t from;
    std::uint8_t disk;
    std::uint8_t track;
    bool whole;
};

// One track's walk, as the reader makes it: `count` records, of which the
// first `stored` are in `records` (those after, the tail of a shared run,
// are known to be an earlier walk's without being read again). The records
// listed here are those no earlier walk listed, in `listedPlaces`; the
// others are `runs`, in the walk's order.
struct TrackSurvey {
    int index;
    std::uint32_t offset;
    std::int64_t start;  // where it begins in the file: the disk's offset and the entry
    TrackEnd end;        // kStopPoint: the survey's storage is full
    int count;
    int stored;
    int listed;
    int runCount;
    int firstSectors;  // the first record's sector count
    Findings findings;
    // Storage of the survey's (see SurveyState): each for `capacity` records.
    int capacity;
    SectorRecord* records;
    // For each record, the first stored with the same C H R N.
    int* firstWithId;
    std::uint16_t* listedPlaces;
    SharedRun* runs;
    // The records' findings, gathered: each finding with the record that
    // has it, in the order the faces say them (see groupAt). However many
    // findings records have and however they alternate, the listings say
    // each once for a track, with its records.
    std::uint64_t* recordOrder;
    std::uint32_t findingCount;
};

// A record's facts beside its fields: its marks, the bytes its size code
// stands for (0 when no 16-bit data length holds them), and where its
// 16-byte header lies in the file.
bool hasDataMark(const SectorRecord& r);
bool hasDeletedMark(const SectorRecord& r);
bool isDoubleDensity(const SectorRecord& r);
bool isSingleDensity(const SectorRecord& r);
int sizeFromCode(int n);
std::int64_t headerOffset(const SectorRecord& r);

// The words for the values the listings show.
const char* mediaName(int media);
const char* entryStateName(EntryState state);
const char* trackEndName(const TrackSurvey& track);
const char* bootStateReason(BootState state);
bool isUnformatted(const TrackSurvey& track);

// The group of the track's findings that begins at recordOrder[at]; the
// next begins at at + count.
FindingGroup groupAt(const TrackSurvey& track, std::uint32_t at);
// The record (an index into listedPlaces) of the i-th of a group's.
int groupRecord(const TrackSurvey& track, const FindingGroup& group, std::uint32_t i);

// The findings of listed record `index` of a surveyed track.
void recordFindings(const DiskSurvey& disk, const TrackSurvey& track, int index,
                    Findings& findings);
// What a shared run is, as a finding: whose records they are.
Finding runFinding(const DiskSurvey& disk, const SharedRun& run);

// Adds the findings of a surveyed track and of each of its listed records
// to the counts.
void countFindings(const DiskSurvey& disk, const TrackSurvey& track, FindingCounts& counts);

#endif
