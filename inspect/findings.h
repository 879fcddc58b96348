// The findings a survey can make, as one table: for each, its stable code,
// what it is about, its kind, its parameters, its words in English and
// Japanese, and what it is called where findings are counted. The survey
// records a finding as its row and its parameters' values; the words are
// made from the table when a face shows them.
//
// The words are templates over the row's parameters:
//   {name}          the value in decimal
//   {name:x2}       the value in hex as 0x and two digits at least: 0x0a
//   {name:s}        "s" unless the value is 1, for an English plural
//   {name|A|B|...}  A for the value 0, B for 1, and so on; the last for any
//                   value past it. The alternatives may hold the placeholders
//                   above, but no choice of their own.
// Every other character stands for itself; no template holds '{', '}' or
// '|' as text.
#ifndef WEXELCUT_INSPECT_FINDINGS_H
#define WEXELCUT_INSPECT_FINDINGS_H

#include <cstdint>

// The rows of the table, in its order.
enum class FindingCode : std::uint8_t {
    // The file's: why it is not a D88 image.
    kEmptyFile,
    kNoDiskHeader,
    kHeaderUnreadable,
    kDiskTooSmall,
    kDiskTooLarge,
    // A disk's.
    kNameUnterminated,
    kSizeNegative,
    kBytesAfter,
    kPastEndOfFile,
    kUnformattedDisk,
    // A track's: what ended its walk, and where it lies.
    kSurveyFull,
    kJoinsTrack,
    kOverlapsTrack,
    kUnformattedTrack,
    kNoSector,
    kTruncated,
    kCountZero,
    kTooManyRecords,
    kAtDiskEnd,
    // A record's.
    kRepeatedId,
    kSizeCodeTooLarge,
    kShortData,
    kLongData,
    kDataCutShort,
    kDeletedData,
    kDeletedByte,
    kStatus,
    kSingleDensity,
    kDensityByte,
    kCountDiffers,
    kOffTrack,
    // A disk's file system: the evidence it is named on, and what cuts its
    // listing short. Every system's module uses these.
    kBootParameters,
    kMediaLayout,
    kFatReserved,
    kFatEntriesValid,
    kDirectoryParses,
    kFatCopyDiffers,
    kListingFull,
    kEntriesUnparsed,
    // A file's or a directory's: where its chain or its sectors fail it.
    kChainLoops,
    kChainLeavesDisk,
    kChainUnused,
    kCrossLinked,
    kSectorsMissing,
    kSectorsStatus,
    kSectorsDeleted,
    kSectorsShort,
    kSizePastChain,
    kChainPastSize,
    kDirectoryLoop,
    kLongNameChecksum,
    kCount,
};
constexpr int kFindingCodes = static_cast<int>(FindingCode::kCount);

// kFile is the image file; kFileSystem a disk's own file system, and
// kFileEntry one of its files or directories.
enum class FindingAbout : std::uint8_t { kFile, kDisk, kTrack, kRecord, kFileSystem, kFileEntry };

// How the page draws it: data that cannot be read as stored, the format
// used in a way a reader may take otherwise, or a mark worth knowing.
enum class FindingKind : std::uint8_t { kDamaged, kOdd, kNote };

// The part of a record a record's finding is about, by which the page's map
// tells its squares apart: the read status, the data's length, the data
// mark, the ID; none for the others.
enum class FindingPart : std::uint8_t { kNone, kStatus, kLength, kMark, kId };

constexpr int kMaxFindingParams = 4;

// The bits a record's values take, by what they are: a yes or no, one of
// the read status's names, a byte, a 16-bit field, a track a record's C
// and H name (to 2 x 255 + 1), a record's place counted from 1 (to 65,536).
constexpr int kFlagBits = 1;
constexpr int kStatusNameBits = 3;
constexpr int kByteBits = 8;
constexpr int kTrackPlaceBits = 10;
constexpr int kFieldBits = 16;
constexpr int kRecordNumberBits = 17;
// The bits of a value of a file's, a disk's or a track's finding, which no
// key packs.
constexpr int kWide = 64;

// A parameter: its name in the templates and the JSON, and the bits its
// values take, which a record's finding packs into its key.
struct FindingParam {
    const char* name;
    int bits;
};

struct FindingRow {
    FindingCode row;
    const char* code;  // the JSON's stable string; two rows about different things may share it
    FindingAbout about;
    FindingKind kind;
    FindingParam params[kMaxFindingParams];  // the first `paramCount`
    int paramCount;
    const char* en;
    const char* ja;
    FindingPart part;
    // What the finding is called where findings are counted.
    const char* enTitle;
    const char* jaTitle;
};

enum class Language { kEnglish, kJapanese };

// A finding as the survey records it. A record's finding also has a key:
// its row and its values packed, so that the findings of a track's records
// are told apart and gathered by number.
struct Finding {
    FindingCode code;
    std::int64_t params[kMaxFindingParams];
    std::uint64_t key;
};

// The row of a code; all of them, kFindingCodes long.
const FindingRow& findingRow(FindingCode code);
const FindingRow* findingRows();

// The stable string of a finding's code, and the string of an about or a
// kind, as the JSON and the page name them.
const char* findingCodeName(FindingCode code);
const char* findingAboutName(FindingAbout about);
const char* findingKindName(FindingKind kind);
// The part's name; null for kNone.
const char* findingPartName(FindingPart part);

// A finding of `code` with its row's `count` values, in their order.
Finding makeFinding(FindingCode code, const std::int64_t* values, int count);

// The finding's words in `language` into `out`, cut short to fit and ended
// by a 0; the bytes written before the 0.
int renderFinding(const Finding& finding, Language language, char* out, int size);

// Room enough for any finding's words in either language.
constexpr int kFindingWordsSize = 256;

#endif
