// The survey of a D88 image: what the reader sees in it, as data. The file,
// each disk's header, boot sector and track table, each track's records in
// stored order, and the findings worth a look, each with a stable code and
// its words. The listings (text and JSON) and the page print these facts;
// none of them works a fact out again.
//
// A disk is surveyed whole; its tracks are surveyed one at a time into
// storage the caller owns and hands back for each track in turn. A track
// may hold 65,536 records, 2 MiB of them with what their findings need:
// more than one would keep for every track at once, and more than a
// thread's stack holds on Windows or in WebAssembly. So the caller keeps
// one track's storage for as long as it lists, and nothing here is kept
// between calls but in the objects the caller passes.
#ifndef WEXELCUT_INSPECT_SURVEY_H
#define WEXELCUT_INSPECT_SURVEY_H

#include <cstdint>
#include <initializer_list>

#include "files/file_system.h"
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
// have it: they are recordOrder[start] to recordOrder[start + count - 1]
// (the low 16 bits: the record's place), the first of them `first`, where
// the finding is the place-th of its findings.
struct FindingGroup {
    std::uint32_t start;
    std::uint32_t count;
    std::uint16_t first;
    std::uint8_t place;
};
constexpr int kMaxFindingGroups = 65536 * kMaxRecordFindings;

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
    int sameAs;  // kSameAs: the earlier track
};

// Why there is no boot sector to show.
enum class BootState { kShown, kTrackAbsent, kUnformatted, kNoSector, kNoData };

// The rule that keeps the listing in proportion to the image: a walk lists
// its track's first record always, and stops before a later header that an
// earlier walk listed (it runs into that walk's records), or whose 16 bytes
// overlap a listed header's. Records that begin inside another record's
// data are listed: they are what the reader reads for their track. So no
// record is listed twice but a track's first, and no two listed headers
// but first ones overlap: the listing holds at most one record for each 16
// bytes of the file and one for each table entry.
//
// Every walk of every disk, by its disk and track.
struct Walk {
    int disk;
    int track;
};
constexpr int kMaxWalks = kMaxDisks * kTrackCount;
// The headers listed so far, an open-addressing hash table of their file
// offsets (0, where no header lies, marks a free slot), each with the walk
// that listed it. It holds up to half its slots: 524,288 headers, more
// than 64 disks of 4,096 sectors. A file with more is listed up to there.
struct ListedHeader {
    std::uint32_t offset;
    std::uint16_t walk;
};
static_assert(kMaxWalks <= 0xFFFF, "a walk's number fits a listed header");
constexpr int kListedSlotBits = 20;
constexpr int kListedSlots = 1 << kListedSlotBits;
constexpr std::uint32_t kListedSlotMask = kListedSlots - 1;
constexpr int kMaxListed = kListedSlots / 2;

// What the survey keeps from one disk to the next.
struct SurveyState {
    Walk walks[kMaxWalks];
    int walkCount = 0;
    ListedHeader listed[kListedSlots];
    int listedCount = 0;

    // Forgets every walk, for a survey of another image.
    void reset();
};

// The file's own facts, known before any disk is listed.
struct FileSurvey {
    std::int64_t size;           // -1 when not known
    int disks;                   // complete disk headers found, at most kMaxDisks
    bool stoppedAtMax;           // the scan stopped at kMaxDisks with bytes left over
    std::int64_t bytesAfterMax;  // then: the bytes after the last disk's end, not listed
    // A size of 0 leads the scan back to the same header, which then fills
    // every slot left: the first disk that is an earlier one again, -1
    // when none is. The disks from there on are said once, not listed.
    int repeatFrom;
    // The disks the listings go through: all, or those before repeatFrom.
    int listed() const { return repeatFrom >= 0 ? repeatFrom : disks; }
    // Whether the bytes read as a D88 image at all: any 688 bytes read as a
    // disk header, so the first disk's size must be one a disk can have
    // and not far past the file's. When not, its findings say why.
    bool isImage;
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
    BootState bootState;
    std::uint8_t boot[kBootBytes];
    int bootBytes;
    Findings findings;
    // Its records' and tracks' findings, counted as its tracks are walked:
    // whole once the last one is.
    FindingCounts counts;
};

// Why a walk stopped before a header, at the rule above.
enum class WalkStop {
    kHeader,   // the header is one an earlier walk listed
    kOverlap,  // its bytes overlap such a header's
    kFull,     // the survey holds kMaxListed headers
};

struct TrackSurvey {
    int index;
    std::uint32_t offset;
    std::int64_t start;  // where it begins in the file: the disk's offset and the entry
    TrackEnd end;
    int listed;
    // End kStopPoint: the walk ran into the records an earlier walk listed,
    // of this disk or of another (kHeader, kOverlap), or the survey holds
    // as many headers as it can (kFull).
    WalkStop stop;
    int joinsDisk;
    int joinsTrack;
    Findings findings;
    SectorRecord records[kMaxRecords];
    // For each record, the first stored with the same C H R N.
    int firstWithId[kMaxRecords];
    // Scratch for finding those: the IDs with their places, sorted.
    std::uint64_t idOrder[kMaxRecords];
    // The records' findings, gathered: each finding's key and record in
    // order of the key, then of the record; the groups of equal keys in the
    // order of their first record, and of the place among its findings.
    // However many findings records have and however they alternate, the
    // listings say each once for a track, with its records.
    std::uint64_t recordOrder[kMaxFindingGroups];
    FindingGroup groups[kMaxFindingGroups];
    int groupCount;
};

// Everything a survey of one image needs beside the image; the caller owns
// it (see above).
struct Survey {
    FileSurvey file;
    DiskSurvey disk;
    SurveyState walks;
    TrackSurvey track;
    // The file system of the disk at hand, for the faces.
    FileSystem files;
};

// The file, once it is open: its size, its disks, and whether it holds
// more after the last disk the scan takes (which reads that disk's header).
void surveyFile(D88Image& image, FileSurvey& file);

// Selects disk `index` and surveys its header, boot sector and table;
// false when its header cannot be read (readable false).
bool surveyDisk(D88Image& image, const FileSurvey& file, int index, DiskSurvey& disk);

// Walks one track of the disk just surveyed whose entry is kTrack, and
// keeps its walk in the state.
void surveyTrack(D88Image& image, const DiskSurvey& disk, int track, SurveyState& state,
                 TrackSurvey& out);

// The place of the i-th record of a group of the track's findings.
int groupRecord(const TrackSurvey& track, const FindingGroup& group, std::uint32_t i);

// The findings of record `index` of a surveyed track.
void recordFindings(const DiskSurvey& disk, const TrackSurvey& track, int index,
                    Findings& findings);

// Adds the findings of a surveyed track and of each of its records to the
// counts.
void countFindings(const DiskSurvey& disk, const TrackSurvey& track, FindingCounts& counts);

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

// The whole image, handed to a face in turn: the file, then each disk, each
// of its table entries, and for an entry that is a track, the track; each
// track is walked once, as it is handed over. A face may want some disks
// only (face.wants), or none of their tracks (face.wantsTracks): the disks
// before a wanted one are still walked, unseen (face.walks), since a walk
// stops where an earlier one's records are. It stops early when the face
// cannot write (face.failed()), or when a read of the image fails: then
// what was read through the error (the disk or the track at hand) is not
// handed over, and endFile has the error's number (0 when there was none).
template <class Face>
void surveyImage(D88Image& image, Survey& survey, Face& face)
{
    survey.walks.reset();
    surveyFile(image, survey.file);
    face.beginFile(survey.file, image.failed());
    // What a failed read leaves is never handed over: a disk or a track
    // read through an error is not the image's, and would be said as damage
    // to it.
    for (int index = 0; index < survey.file.listed() && !image.failed() && !face.failed();
         ++index) {
        DiskSurvey& disk = survey.disk;
        const bool listed = face.wants(index);
        const bool readable = surveyDisk(image, survey.file, index, disk);
        if (image.failed()) {
            break;
        }
        if (!readable) {
            if (listed) {
                face.unreadableDisk(disk);
            }
            continue;
        }
        if (listed) {
            face.beginDisk(disk);
        }
        const bool walked = face.walks(index);
        for (int track = 0; track < kTrackCount && walked && !image.failed() && !face.failed();
             ++track) {
            if (disk.entries[track].state == EntryState::kTrack) {
                surveyTrack(image, disk, track, survey.walks, survey.track);
                if (image.failed()) {
                    break;
                }
                countFindings(disk, survey.track, disk.counts);
                if (listed) {
                    face.track(disk, survey.track);
                }
            } else if (listed) {
                face.entry(disk, track);
            }
        }
        if (listed && !image.failed()) {
            face.endDisk(disk);
        }
    }
    face.endFile(survey.file, image.failed() ? image.errorNumber() : 0);
}

#endif
