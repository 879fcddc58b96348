/*
 * Turns a finding, a code with its numbers, into a row of facts and a sentence in English or
 * Japanese. makeFinding stores the numbers in the order of the row's parameters and, for a
 * record's finding, packs them into a key. renderFinding picks the row's template by language and
 * walks it, filling the placeholders from the numbers by parameter name, into a buffer of the
 * caller's. What they share is the constant table, indexed by the code's value, so its rows must
 * stand in the order of FindingCode; the compile-time checks cover the number of rows, not their
 * order.
 */
#include "inspect/findings.h"

#include <cstdio>
#include <cstring>

namespace {

using Code = FindingCode;
using About = FindingAbout;
using Kind = FindingKind;
using Part = FindingPart;

// A record's key: its row in the bits above those of its values, under the
// 16 bits of the record's place that the survey puts beneath it.
constexpr int kKeyValueBits = 42;
// Of the key's 64 bits the place takes 16 and the values 42, which leaves 48 - 42 = 6 for the row:
// 64 rows at most, numbered 0 to 63, of which the table uses 60. A table past that needs fewer
// value bits, and those must still hold the widest record row, by the sum of its parameters' bits.
static_assert(kFindingCodes <= 1 << (48 - kKeyValueBits), "a row fits the key");

// One row to a finding. clang-format keeps a row's fields on their lines.
// clang-format off
const FindingRow kRows[] = {
    {Code::kEmptyFile, "emptyFile", About::kFile, Kind::kDamaged, {}, 0,
     "the file is empty",
     "ファイルが空です", Part::kNone,
     "an empty file", "空のファイル"},
    {Code::kNoDiskHeader, "noDiskHeader", About::kFile, Kind::kDamaged, {{"size", kWide}, {"header", kWide}}, 2,
     "the file holds {size} byte{size:s}, fewer than a disk header's {header}",
     "ファイルが{size}バイトしかなく、ディスクヘッダの{header}バイトに足りません", Part::kNone,
     "a file shorter than a disk header", "ディスクヘッダより短いファイル"},
    {Code::kHeaderUnreadable, "headerUnreadable", About::kFile, Kind::kDamaged, {}, 0,
     "the first disk's header cannot be read",
     "最初のディスクのヘッダが読めません", Part::kNone,
     "a first header that cannot be read", "読めない最初のヘッダ"},
    {Code::kDiskTooSmall, "diskTooSmall", About::kFile, Kind::kDamaged, {{"size", kWide}, {"least", kWide}}, 2,
     "the first disk's size, {size} byte{size:s}, is less than the {least} of a disk header",
     "最初のディスクのサイズ{size}バイトが、ディスクヘッダの{least}バイトより小さい値です", Part::kNone,
     "a first disk smaller than its header", "ヘッダより小さい最初のディスク"},
    {Code::kDiskTooLarge, "diskTooLarge", About::kFile, Kind::kDamaged, {{"size", kWide}, {"file", kWide}}, 2,
     "the first disk's size, {size} bytes, is more than twice the file's {file}",
     "最初のディスクのサイズ{size}バイトが、ファイルの{file}バイトの2倍を超えています", Part::kNone,
     "a first disk over twice the file's size", "ファイルの2倍を超える最初のディスク"},

    {Code::kNameUnterminated, "nameUnterminated", About::kDisk, Kind::kOdd, {}, 0,
     "the 16-byte name field has no terminator",
     "16バイトの名前欄に終端の0がありません", Part::kNone,
     "a name without its terminator", "終端のない名前"},
    {Code::kSizeNegative, "sizeNegative", About::kDisk, Kind::kDamaged, {}, 0,
     "a size of 2^31 or more, which the reader takes as negative: every track is absent",
     "サイズが2^31以上で負の値と読まれるため、どのトラックもありません", Part::kNone,
     "a size the reader takes as negative", "負と読まれるサイズ"},
    {Code::kBytesAfter, "bytesAfter", About::kDisk, Kind::kOdd, {{"bytes", kWide}}, 1,
     "the file holds {bytes} byte{bytes:s} after the disk's end",
     "ディスクの終わりの後に、ファイルにはまだ{bytes}バイトあります", Part::kNone,
     "bytes after the disk's end", "ディスクの終わりの後のバイト"},
    {Code::kPastEndOfFile, "pastEndOfFile", About::kDisk, Kind::kDamaged, {{"bytes", kWide}}, 1,
     "the disk runs {bytes} byte{bytes:s} past the end of the file",
     "ディスクがファイルの終わりを{bytes}バイト超えています", Part::kNone,
     "a disk past the end of the file", "ファイルの終わりを超えるディスク"},
    {Code::kUnformattedDisk, "unformatted", About::kDisk, Kind::kNote, {{"next", kWide}}, 1,
     "unformatted: its tracks' offsets are its size, where disk {next} begins",
     "未フォーマット: トラックのオフセットがどれもディスクのサイズ(ディスク{next}の先頭)です", Part::kNone,
     "an unformatted disk", "未フォーマットのディスク"},

    {Code::kSurveyFull, "surveyFull", About::kTrack, Kind::kNote, {{"most", kWide}}, 1,
     "the survey lists {most} records of a file at most: the rest not listed",
     "一つのファイルで一覧にできるレコードは{most}個までです: 残りは一覧にしません", Part::kNone,
     "a track past the records the survey lists", "調査が示すレコードの数を超えたトラック"},
    {Code::kUnformattedTrack, "unformatted", About::kTrack, Kind::kNote, {}, 0,
     "unformatted: its first sector count is 0",
     "未フォーマット: 最初のセクタ数が0です", Part::kNone,
     "an unformatted track", "未フォーマットのトラック"},
    {Code::kNoSector, "noSector", About::kTrack, Kind::kDamaged, {}, 0,
     "no sector: the file ends inside its first header",
     "セクタなし: 最初のヘッダの途中でファイルが終わっています", Part::kNone,
     "a track whose first header the file cuts short", "最初のヘッダの途中でファイルが終わるトラック"},
    {Code::kTruncated, "truncated", About::kTrack, Kind::kDamaged, {{"sectors", kWide}, {"listed", kWide}}, 2,
     "header says {sectors}, the file ends after {listed}",
     "ヘッダでは{sectors}セクタですが、{listed}セクタでファイルが終わっています", Part::kNone,
     "a track the end of the file cuts short", "ファイルの終わりで途切れたトラック"},
    {Code::kCountZero, "countZero", About::kTrack, Kind::kOdd, {{"listed", kWide}}, 1,
     "a sector count of 0 ends it after {listed}",
     "セクタ数0のため{listed}セクタで終わっています", Part::kNone,
     "a track that a sector count of 0 ends", "セクタ数0で終わるトラック"},
    {Code::kTooManyRecords, "tooManyRecords", About::kTrack, Kind::kOdd, {{"most", kWide}}, 1,
     "more than {most} records: the rest not read",
     "レコードが{most}個を超えています: 残りは読みません", Part::kNone,
     "a track of more records than are read", "読みきれないほどレコードの多いトラック"},
    {Code::kAtDiskEnd, "atDiskEnd", About::kTrack, Kind::kOdd, {}, 0,
     "its offset is the disk's size: it lies at the disk's end",
     "オフセットがディスクのサイズと同じで、ディスクの終わりにあります", Part::kNone,
     "a track at the disk's end", "ディスクの終わりにあるトラック"},

    // The next disk's header where the entry points, of a "disk" that runs
    // past the file's end: the reader reads the records there.
    {Code::kUnderDiskHeader, "underDiskHeader", About::kTrack, Kind::kOdd, {{"next", kWide}}, 1,
     "the header of disk {next}, which runs past the end of the file, overlaps its records",
     "ファイルの終わりを超えるディスク{next}のヘッダが、このトラックのレコードと重なっています", Part::kNone,
     "a track under the header of a disk past the file's end", "ファイルの終わりを超えるディスクのヘッダと重なるトラック"},

    // Records another walk listed, as this one reads them: the walk that
    // lists them, and their places there (1-based); the run's own places
    // are the listing's.
    {Code::kSharedRecord, "sharedRecord", About::kRun, Kind::kNote, {{"otherDisk", kWide}, {"disk", kWide}, {"track", kWide}, {"from", kWide}}, 4,
     "{otherDisk|track {track}|disk {disk} track {track}}'s sector {from}, listed there",
     "{otherDisk|トラック{track}|ディスク{disk}のトラック{track}}のセクタ{from}です(そちらに一覧)", Part::kNone,
     "a record another track lists", "別のトラックが一覧にするレコード"},
    {Code::kSharedRecords, "sharedRecords", About::kRun, Kind::kNote, {{"otherDisk", kWide}, {"disk", kWide}, {"track", kWide}, {"from", kWide}, {"to", kWide}}, 5,
     "{otherDisk|track {track}|disk {disk} track {track}}'s sectors {from}-{to}, listed there",
     "{otherDisk|トラック{track}|ディスク{disk}のトラック{track}}のセクタ{from}-{to}です(そちらに一覧)", Part::kNone,
     "records another track lists", "別のトラックが一覧にするレコード"},
    // The run goes on past the end of that walk, through records other
    // walks list.
    {Code::kListedBefore, "listedBefore", About::kRun, Kind::kNote, {{"otherDisk", kWide}, {"disk", kWide}, {"track", kWide}, {"from", kWide}}, 4,
     "listed before, from {otherDisk|track {track}|disk {disk} track {track}}'s sector {from} on",
     "一覧済みのレコードです({otherDisk|トラック{track}|ディスク{disk}のトラック{track}}のセクタ{from}から)", Part::kNone,
     "records other tracks list", "他のトラックが一覧にするレコード"},

    {Code::kRepeatedId, "repeatedId", About::kRecord, Kind::kOdd, {{"sector", kRecordNumberBits}}, 1,
     "same ID as sector {sector}; only the first can be read",
     "セクタ{sector}と同じIDです。読めるのは最初のものだけです", Part::kId,
     "a repeated ID", "重複したID"},
    {Code::kSizeCodeTooLarge, "sizeCodeTooLarge", About::kRecord, Kind::kOdd, {{"n", kByteBits}}, 1,
     "size code {n}: no 16-bit data length holds its 128 << {n} bytes",
     "サイズコード{n}: 128 << {n}バイトは16ビットのデータ長に収まりません", Part::kLength,
     "a size code too large for a data length", "データ長に収まらないサイズコード"},
    {Code::kShortData, "shortData", About::kRecord, Kind::kOdd, {{"length", kFieldBits}, {"bytes", kFieldBits}, {"n", kByteBits}}, 3,
     "{length} bytes, shorter than the {bytes} of N {n}",
     "{length}バイトで、N {n}の{bytes}バイトより短くなっています", Part::kLength,
     "data shorter than its size", "サイズより短いデータ"},
    {Code::kLongData, "longData", About::kRecord, Kind::kOdd, {{"length", kFieldBits}, {"bytes", kFieldBits}, {"n", kByteBits}}, 3,
     "{length} bytes, longer than the {bytes} of N {n}",
     "{length}バイトで、N {n}の{bytes}バイトより長くなっています", Part::kLength,
     "data longer than its size", "サイズより長いデータ"},
    {Code::kDataCutShort, "dataCutShort", About::kRecord, Kind::kDamaged, {{"held", kFieldBits}, {"length", kFieldBits}}, 2,
     "the file ends after {held} of its {length} bytes",
     "{length}バイト中{held}バイトでファイルが終わっています", Part::kLength,
     "data the end of the file cuts short", "ファイルの終わりで途切れたデータ"},
    {Code::kDeletedData, "deletedData", About::kRecord, Kind::kOdd, {}, 0,
     "deleted-data mark",
     "削除データマーク", Part::kMark,
     "a deleted-data mark", "削除データマーク"},
    {Code::kDeletedByte, "deletedByte", About::kRecord, Kind::kOdd, {{"value", kByteBits}}, 1,
     "deleted-data byte {value:x2}",
     "削除データのバイトが{value:x2}", Part::kMark,
     "another deleted-data byte", "その他の削除データのバイト"},
    // The read status, and the result of the PC-98 disk BIOS it names, if any.
    {Code::kStatus, "status", About::kRecord, Kind::kDamaged, {{"status", kByteBits}, {"name", kStatusNameBits}}, 2,
     "status {status:x2}{name||: control mark (deleted data)|: ID CRC error|: data CRC error|: no data|: missing address mark|: missing data mark}",
     "ステータス{status:x2}{name||: コントロールマーク(削除データ)|: IDのCRCエラー|: データのCRCエラー|: データなし|: アドレスマークなし|: データマークなし}", Part::kStatus,
     "a read status: a CRC error or another", "読み取り状態(CRCエラーなど)"},
    {Code::kSingleDensity, "singleDensity", About::kRecord, Kind::kNote, {}, 0,
     "single density",
     "単密度", Part::kNone,
     "single density", "単密度"},
    {Code::kDensityByte, "densityByte", About::kRecord, Kind::kOdd, {{"value", kByteBits}}, 1,
     "density byte {value:x2}",
     "密度のバイトが{value:x2}", Part::kNone,
     "another density byte", "その他の密度バイト"},
    {Code::kCountDiffers, "countDiffers", About::kRecord, Kind::kOdd, {{"sectors", kFieldBits}, {"first", kFieldBits}}, 2,
     "sector count field says {sectors}, the first sector's {first}",
     "セクタ数欄が{sectors}で、最初のセクタの{first}と違います", Part::kNone,
     "a sector count other than the first sector's", "最初のセクタと異なるセクタ数"},
    // On single-sided media a track is its cylinder; on the others, the
    // cylinder and the head.
    {Code::kOffTrack, "offTrack", About::kRecord, Kind::kOdd, {{"singleSided", kFlagBits}, {"track", kTrackPlaceBits}}, 2,
     "{singleSided|C and H belong|C belongs} to track {track}",
     "{singleSided|CとH|C}はトラック{track}のものです", Part::kNone,
     "an ID of another track", "別のトラックのID"},

    // A file system's evidence: what names it, said with it.
    {Code::kBootParameters, "bootParameters", About::kFileSystem, Kind::kNote, {{"media", kWide}}, 1,
     "the boot sector's parameters are in range and agree with the disk's tracks and media byte {media:x2}",
     "ブートセクタのパラメータが範囲内で、ディスクのトラックとメディアバイト{media:x2}に合っています", Part::kNone,
     "boot-sector parameters", "ブートセクタのパラメータ"},
    {Code::kMediaLayout, "mediaLayout", About::kFileSystem, Kind::kNote, {{"media", kWide}}, 1,
     "no valid boot-sector parameters: the layout of media byte {media:x2}, from the FAT's first entry",
     "有効なブートセクタのパラメータがないため、FATの最初のエントリのメディアバイト{media:x2}のレイアウトです", Part::kNone,
     "a layout from the media byte", "メディアバイトによるレイアウト"},
    {Code::kFatReserved, "fatReserved", About::kFileSystem, Kind::kNote, {{"media", kWide}}, 1,
     "the FAT's reserved entries hold media byte {media:x2} and an end mark",
     "FATの予約エントリがメディアバイト{media:x2}と終端マークです", Part::kNone,
     "the FAT's reserved entries", "FATの予約エントリ"},
    {Code::kFatEntriesValid, "fatEntriesValid", About::kFileSystem, Kind::kNote, {{"clusters", kWide}}, 1,
     "each of the FAT's {clusters} entries is free, bad, an end mark or a cluster of the disk",
     "FATの{clusters}個のエントリがどれも空き、不良、終端マーク、ディスク内のクラスタのいずれかです", Part::kNone,
     "valid FAT entries", "正しいFATエントリ"},
    {Code::kDirectoryParses, "directoryParses", About::kFileSystem, Kind::kNote, {{"entries", kWide}}, 1,
     "the root directory's {entries} entr{entries|ies|y|ies} in use parse",
     "ルートディレクトリの使用中の{entries}個のエントリがどれも正しく読めます", Part::kNone,
     "a directory that parses", "正しく読めるディレクトリ"},
    {Code::kFatCopyDiffers, "fatCopyDiffers", About::kFileSystem, Kind::kOdd, {{"copy", kWide}, {"entries", kWide}}, 2,
     "FAT copy {copy} differs from the first in {entries} entr{entries|ies|y|ies}: the first is read",
     "FATの{copy}番目の写しが最初のものと{entries}個のエントリで違います: 最初のものを読みます", Part::kNone,
     "FAT copies that differ", "一致しないFATの写し"},
    {Code::kListingFull, "listingFull", About::kFileSystem, Kind::kNote, {{"most", kWide}}, 1,
     "the listing holds at most {most} entries with their names and findings: the rest not listed",
     "一覧にできるのは{most}個までのエントリとその名前、所見です: 残りは一覧にしません", Part::kNone,
     "a file system past what the listing holds", "一覧にしきれないファイルシステム"},
    {Code::kEntriesUnparsed, "entriesUnparsed", About::kFileSystem, Kind::kDamaged, {{"entries", kWide}}, 1,
     "{entries} directory entr{entries|ies|y|ies} that no system writes, not listed",
     "どのシステムも書かない{entries}個のディレクトリエントリは一覧にしません", Part::kNone,
     "directory entries that do not parse", "読めないディレクトリエントリ"},

    // A file's or a directory's: its chain and its sectors.
    {Code::kChainLoops, "chainLoops", About::kFileEntry, Kind::kDamaged, {{"cluster", kWide}}, 1,
     "its chain comes back to cluster {cluster}: it ends there",
     "チェーンがクラスタ{cluster}に戻るため、そこで終わります", Part::kNone,
     "a chain that loops", "ループするチェーン"},
    {Code::kChainLeavesDisk, "chainLeavesDisk", About::kFileEntry, Kind::kDamaged, {{"cluster", kWide}, {"last", kWide}}, 2,
     "its chain names cluster {cluster}, past the disk's last, {last}: it ends there",
     "チェーンがディスクの最後のクラスタ{last}を超えるクラスタ{cluster}を指すため、そこで終わります", Part::kNone,
     "a chain that leaves the disk", "ディスクの外に出るチェーン"},
    {Code::kChainUnused, "chainUnused", About::kFileEntry, Kind::kDamaged, {{"cluster", kWide}, {"state", kWide}}, 2,
     "its chain runs into cluster {cluster}, {state|a free one|a reserved one|one marked bad}: it ends there",
     "チェーンが{state|空き|予約|不良}のクラスタ{cluster}に入るため、そこで終わります", Part::kNone,
     "a chain into a free, reserved or bad cluster", "空き・予約・不良クラスタに入るチェーン"},
    {Code::kCrossLinked, "crossLinked", About::kFileEntry, Kind::kDamaged, {{"cluster", kWide}, {"entry", kWide}}, 2,
     "cluster {cluster} is in the chain of entry {entry} too (cross-linked): it ends there",
     "クラスタ{cluster}はエントリ{entry}のチェーンにもあるため(クロスリンク)、そこで終わります", Part::kNone,
     "a cross-linked chain", "クロスリンクしたチェーン"},
    {Code::kSectorsMissing, "sectorsMissing", About::kFileEntry, Kind::kDamaged, {{"sectors", kWide}, {"bytes", kWide}, {"offset", kWide}}, 3,
     "{sectors} of its sectors missing from the image: {bytes} byte{bytes:s} given as zeros, the first at offset {offset}",
     "{sectors}個のセクタがイメージにありません: {bytes}バイトを0とします(最初はオフセット{offset})", Part::kNone,
     "a file over missing sectors", "ないセクタを含むファイル"},
    {Code::kSectorsStatus, "sectorsStatus", About::kFileEntry, Kind::kDamaged, {{"sectors", kWide}, {"bytes", kWide}, {"offset", kWide}, {"status", kWide}}, 4,
     "{sectors} of its sectors stored with a read status, the first {status:x2}: {bytes} byte{bytes:s} as stored, the first at offset {offset}",
     "{sectors}個のセクタが読み取り状態付きで記録されています(最初は{status:x2}): {bytes}バイトは記録のまま(最初はオフセット{offset})", Part::kNone,
     "a file over sectors with a read status", "読み取り状態付きのセクタを含むファイル"},
    {Code::kSectorsDeleted, "sectorsDeleted", About::kFileEntry, Kind::kOdd, {{"sectors", kWide}, {"bytes", kWide}, {"offset", kWide}}, 3,
     "{sectors} of its sectors stored with the deleted-data mark: {bytes} byte{bytes:s}, the first at offset {offset}",
     "{sectors}個のセクタが削除データマーク付きです: {bytes}バイト(最初はオフセット{offset})", Part::kNone,
     "a file over deleted-data sectors", "削除データのセクタを含むファイル"},
    {Code::kSectorsShort, "sectorsShort", About::kFileEntry, Kind::kDamaged, {{"sectors", kWide}, {"bytes", kWide}, {"offset", kWide}}, 3,
     "{sectors} of its sectors stored shorter than their size: {bytes} byte{bytes:s} given as zeros, the first at offset {offset}",
     "{sectors}個のセクタがサイズより短く記録されています: {bytes}バイトを0とします(最初はオフセット{offset})", Part::kNone,
     "a file over short sectors", "短いセクタを含むファイル"},
    {Code::kSizePastChain, "sizePastChain", About::kFileEntry, Kind::kDamaged, {{"size", kWide}, {"chain", kWide}}, 2,
     "its size, {size} byte{size:s}, is more than its chain's {chain}",
     "サイズ{size}バイトがチェーンの{chain}バイトより大きい値です", Part::kNone,
     "a size past the chain's end", "チェーンより大きいサイズ"},
    {Code::kChainPastSize, "chainPastSize", About::kFileEntry, Kind::kOdd, {{"clusters", kWide}, {"needed", kWide}}, 2,
     "its chain holds {clusters} cluster{clusters:s}, more than the {needed} its size needs: the rest not read",
     "チェーンが{clusters}クラスタあり、サイズに要る{needed}クラスタより多いため、残りは読みません", Part::kNone,
     "a chain longer than its size needs", "サイズより長いチェーン"},
    {Code::kDirectoryLoop, "directoryLoop", About::kFileEntry, Kind::kDamaged, {{"root", kWide}, {"entry", kWide}}, 2,
     "it is {root|the directory of entry {entry}|the root directory} again, which holds it: not followed twice",
     "それを含む{root|エントリ{entry}のディレクトリ|ルートディレクトリ}と同じです: 二度はたどりません", Part::kNone,
     "a directory that holds itself", "自身を含むディレクトリ"},
    {Code::kLongNameChecksum, "longNameChecksum", About::kFileEntry, Kind::kOdd, {{"stored", kWide}, {"computed", kWide}}, 2,
     "its long name's checksum {stored:x2} is not its short name's {computed:x2}: the short name is used",
     "長い名前のチェックサム{stored:x2}が短い名前の{computed:x2}と違うため、短い名前を使います", Part::kNone,
     "a long name of another short name", "別の短い名前の長い名前"},

    // N88-BASIC's and F-BASIC's own.
    {Code::kN88FatCopies, "fatCopiesAgree", About::kFileSystem, Kind::kNote, {{"copies", kWide}, {"c", kWide}, {"h", kWide}}, 3,
     "{copies} copies of the FAT on cylinder {c} side {h} agree",
     "シリンダ{c}の{h}面にある{copies}つのFATの写しが一致しています", Part::kNone,
     "FAT copies that agree", "一致するFATの写し"},
    {Code::kN88SystemReserved, "systemTrackReserved", About::kFileSystem, Kind::kNote, {{"first", kWide}, {"last", kWide}}, 2,
     "the FAT keeps clusters {first} to {last}, the system track's, reserved",
     "FATがシステムトラックのクラスタ{first}から{last}を予約しています", Part::kNone,
     "a reserved system track", "予約されたシステムトラック"},
    {Code::kFBasicIdSector, "fbasicIdSector", About::kFileSystem, Kind::kNote, {}, 0,
     "the ID sector begins with \"S\", as F-BASIC writes it",
     "IDセクタがF-BASICの書くとおり\"S\"で始まります", Part::kNone,
     "an F-BASIC ID sector", "F-BASICのIDセクタ"},
    {Code::kFBasicFatHead, "fbasicFatHead", About::kFileSystem, Kind::kNote, {}, 0,
     "the FAT's first five bytes are 0x00 and four 0xFF, as F-BASIC writes them",
     "FATの最初の5バイトがF-BASICの書くとおり0x00と4つの0xFFです", Part::kNone,
     "an F-BASIC FAT head", "F-BASICのFATの先頭"},
    {Code::kLastMarkPastCluster, "lastMarkPastCluster", About::kFileEntry, Kind::kDamaged, {{"cluster", kWide}, {"mark", kWide}}, 2,
     "its chain's cluster {cluster} has the last mark {mark:x2}, for more sectors than a cluster holds: it ends there",
     "チェーンのクラスタ{cluster}の終端マーク{mark:x2}がクラスタのセクタ数を超えるため、そこで終わります", Part::kNone,
     "a last mark past its cluster", "クラスタを超える終端マーク"},
    // Hu-BASIC's evidence.
    {Code::kHuBasicLayout, "huBasicLayout", About::kFileSystem, Kind::kNote, {{"sectors", kWide}, {"layout", kWide}}, 2,
     "track 0 holds {sectors} sectors of 256 bytes numbered from 1, and the disk's tracks are Hu-BASIC's {layout|2D|2DD|2HD} layout",
     "トラック0に1から番号の付いた256バイトのセクタが{sectors}個あり、ディスクのトラックがHu-BASICの{layout|2D|2DD|2HD}のレイアウトです", Part::kNone,
     "a Hu-BASIC layout", "Hu-BASICのレイアウト"},
    {Code::kHuBasicFatReserved, "huBasicFatReserved", About::kFileSystem, Kind::kNote, {{"sector", kWide}, {"reserved", kWide}}, 2,
     "the FAT at sector {sector} marks the system's {reserved} clusters as Hu-BASIC writes them: 0x01, then 0x8F",
     "セクタ{sector}のFATが、システムの{reserved}個のクラスタをHu-BASICの書き方(0x01、続いて0x8F)で示しています", Part::kNone,
     "Hu-BASIC's reserved FAT entries", "Hu-BASICのFATの予約エントリ"},
};
// clang-format on
static_assert(sizeof kRows / sizeof kRows[0] == kFindingCodes, "a row for every code");

// The words as they are made, cut short at the room there is.
class Words {
public:
    // The buffer is the caller's and must outlive this object, which neither allocates nor frees.
    // The size counts the terminator's place: a size of 4 holds three characters, and with 0 or
    // less the buffer is not written to.
    Words(char* out, int size) : out(out), size(size) {}

    void put(char c)
    {
        // One place stays free for the terminator that end() writes. With size 4 a character is
        // taken at used 0, 1 and 2 and dropped at 3, since 3 + 1 is not below 4. What comes later
        // is dropped in silence, and the rendering runs on to its end.
        if (used + 1 < size) {
            out[used++] = c;
        }
    }
    // For strings that end in a zero, such as a formatted number. A piece of a template has an end
    // pointer instead, so render() hands its characters to put() itself.
    void text(const char* p)
    {
        while (*p != '\0') {
            put(*p++);
        }
    }
    // Call it once the words are put: until then the buffer has no terminator. It returns the
    // length written, after any cut and without the terminator, not the length the whole sentence
    // would have had, as snprintf does.
    int end()
    {
        if (size > 0) {
            out[used] = '\0';
        }
        return used;
    }

private:
    char* out;
    int size;
    // Stays below size whenever size is above 0, so the terminator's place, out[used], is inside
    // the buffer.
    int used = 0;
};

// The end of the placeholder that begins at `open`: its '}'.
const char* closing(const char* open)
{
    // Placeholders nest: along "{otherDisk|track {track}|disk {disk} track {track}}" the depth
    // goes 1, 2, 1, 2, 1, 2, 1, 0, and the brace that brings it to 0 is the one returned. The scan
    // has no other end, so `open` must be at a '{' and the template's braces must balance.
    int depth = 0;
    for (const char* p = open;; ++p) {
        if (*p == '{') {
            ++depth;
        } else if (*p == '}' && --depth == 0) {
            return p;
        }
    }
}

int paramOf(const FindingRow& row, const char* name, std::size_t length)
{
    for (int i = 0; i < row.paramCount; ++i) {
        // The name is a piece of the template with no terminator, so the lengths are compared as
        // well: strncmp alone, over the 6 characters of "sector", would take a parameter called
        // "sectors" for it.
        if (std::strlen(row.params[i].name) == length &&
            std::strncmp(row.params[i].name, name, length) == 0) {
            return i;
        }
    }
    return -1;
}

// Writes the template from `p` up to `end`.
void render(const Finding& finding, const char* p, const char* end, Words& words)
{
    // Works on a piece, not a whole string, so that it can call itself on one alternative of a
    // placeholder. The nested call has the same finding and the same output, and its words land
    // where the placeholder stood.
    const FindingRow& row = findingRow(finding.code);
    while (p < end) {
        // Text outside a placeholder is copied byte by byte. The bytes of a Japanese character in
        // UTF-8 are all 0x80 or more, so none of them is taken for a brace. A '{' opens a
        // placeholder wherever it stands: templates have no escape for a literal one.
        if (*p != '{') {
            words.put(*p++);
            continue;
        }
        const char* close = closing(p);
        const char* name = p + 1;
        const char* mark = name;
        // The name ends at the first ':' or '|', or at the '}' of a plain {size}. What it stopped
        // at decides the form below: a decimal number, a hexadecimal one, a plural's s, or a
        // choice of words.
        while (mark < close && *mark != ':' && *mark != '|') {
            ++mark;
        }
        const int param = paramOf(row, name, static_cast<std::size_t>(mark - name));
        // A name the row lacks counts as 0 instead of reading finding.params at -1; it then prints
        // as 0 or takes the first alternative.
        const long long value = param >= 0 ? finding.params[param] : 0;
        // Room for the longest decimal number of 64 bits with its sign and terminator. The
        // hexadecimal form is shorter, "0x" and 16 digits at most.
        char number[sizeof "-9223372036854775808"];
        if (mark == close) {
            std::snprintf(number, sizeof number, "%lld", value);
            words.text(number);
        } else if (*mark == ':' && mark[1] == 'x') {
            // The test looks at the x alone: the width comes from this format, not from the 2 in
            // the template's "x2". So 5 prints as 0x05 and 229 as 0xe5, and a value above 255
            // takes as many digits as it needs.
            std::snprintf(number, sizeof number, "0x%02llx", value);
            words.text(number);
        } else if (*mark == ':' && mark[1] == 's') {
            // Gives the letter alone, to follow its word: "{size} byte{size:s}" makes "1 byte",
            // but "0 bytes" and "2 bytes". A word with another plural spells out its endings as
            // alternatives instead.
            words.text(value == 1 ? "" : "s");
        } else if (*mark == '|') {
            // The value-th alternative, or the last.
            const char* from = mark + 1;
            // Each pass steps over one alternative. For "entr{entries|ies|y|ies}", 0 makes no pass
            // and gives "entries", 1 gives "entry" and 2 "entries"; with 7 the third pass finds
            // the closing brace and stays at the last "ies". A large value therefore costs no more
            // passes than there are alternatives.
            for (long long i = 0; i < value; ++i) {
                const char* bar = from;
                while (bar < close && *bar != '|') {
                    // A nested placeholder is stepped over whole, so a bar inside it would not be
                    // counted as one of this level.
                    bar = *bar == '{' ? closing(bar) + 1 : bar + 1;
                }
                // With no bar left, `from` is already at the last alternative, and moving on would
                // put it past the placeholder's end.
                if (bar == close) {
                    break;
                }
                from = bar + 1;
            }
            // The chosen alternative ends at the next bar of this level or at the closing brace,
            // and it may be empty: the status row's first one is, so a name of 0 adds nothing
            // after the status number, while 2 adds ": ID CRC error".
            const char* to = from;
            while (to < close && *to != '|') {
                to = *to == '{' ? closing(to) + 1 : to + 1;
            }
            // For a shared record with otherDisk 1, disk 2 and track 5 the piece is "disk {disk}
            // track {track}" and comes out as "disk 2 track 5". With otherDisk 0 it is "track
            // {track}" and comes out as "track 5".
            render(finding, from, to, words);
        }
        // Goes past the whole placeholder, with the alternatives not chosen. One of a form that no
        // branch above knows leaves no words.
        p = close + 1;
    }
}

}  // namespace

const FindingRow& findingRow(FindingCode code)
{
    // The code itself is the index, so a new code's row goes at the place its enumerator has. The
    // reference is into the constant table and stays valid for the whole run.
    return kRows[static_cast<int>(code)];
}

const FindingRow* findingRows()
{
    // The first of kFindingCodes rows, in the order of the codes. The table has no end mark, so a
    // walk through it needs that count.
    return kRows;
}

const char* findingCodeName(FindingCode code)
{
    // Not unique by itself: the findings for an unformatted disk and an unformatted track share
    // the name "unformatted", and findingAboutName tells them apart. Nor does it always follow the
    // enumerator: kN88FatCopies is "fatCopiesAgree".
    return findingRow(code).code;
}

const char* findingAboutName(FindingAbout about)
{
    // There is no default label, so a compiler that warns of unhandled enumerators can point here
    // when one is added. kRecord breaks out to the return at the end, which gives every path a
    // string.
    switch (about) {
    case About::kFile: return "file";
    case About::kDisk: return "disk";
    case About::kTrack: return "track";
    case About::kRun: return "run";
    case About::kFileSystem: return "fileSystem";
    case About::kFileEntry: return "fileEntry";
    case About::kRecord: break;
    }
    return "record";
}

const char* findingKindName(FindingKind kind)
{
    // The same shape as findingAboutName: kNote leaves by the break, and a value without a case of
    // its own would read as "note" too.
    switch (kind) {
    case Kind::kDamaged: return "damaged";
    case Kind::kOdd: return "odd";
    case Kind::kNote: break;
    }
    return "note";
}

const char* findingPartName(FindingPart part)
{
    // Unlike the two functions before it, this one can have no string to give: kNone comes back as
    // a null pointer, which a caller must test for before it prints the name.
    switch (part) {
    case Part::kStatus: return "status";
    case Part::kLength: return "length";
    case Part::kMark: return "mark";
    case Part::kId: return "id";
    case Part::kNone: break;
    }
    return nullptr;
}

// The values are matched by position: values[0] belongs to the row's first parameter, and so on.
// The count should be the row's own, since the rendering and the JSON go by the row's list and not
// by what was passed here; it must not exceed the room in the finding's params.
Finding makeFinding(FindingCode code, const std::int64_t* values, int count)
{
    // The parameters start at 0, and one that the caller leaves out stays 0. The key stays 0 too,
    // unless the finding is about a record.
    Finding finding{code, {}, 0};
    for (int i = 0; i < count; ++i) {
        finding.params[i] = values[i];
    }
    // A record's values are its fields and places, each within its bits.
    const FindingRow& row = findingRow(code);
    // The rows about a record are the ones whose parameters are given a width to pack by. The
    // others have kWide for theirs and get no key.
    if (row.about == About::kRecord) {
        std::uint64_t packed = 0;
        for (int i = 0; i < count; ++i) {
            // Each value is pushed in from the right, so the first parameter ends highest. Two
            // values 3 and 5 with widths of 8 bits each would take packed from 0 to 3 and then to
            // 3 << 8 | 5 = 773. A negative value, or one wider than its bits, would run into the
            // value before it and give the key of other numbers.
            packed = packed << row.params[i].bits | static_cast<std::uint64_t>(values[i]);
        }
        // The row goes above the 42 value bits: deletedByte, row 27, with the value 5 gives 27 *
        // 2^42 + 5. Keys therefore compare by row first and then by the values in their order, and
        // two are equal only when row and values agree. The top 16 bits stay 0, which leaves the
        // key room to be shifted up over a record's place.
        finding.key = static_cast<std::uint64_t>(code) << kKeyValueBits | packed;
    }
    return finding;
}

int renderFinding(const Finding& finding, Language language, char* out, int size)
{
    const FindingRow& row = findingRow(finding.code);
    // A language other than Japanese gets the English words. Both templates draw on the same
    // parameters, so a finding is kept as numbers alone and can be rendered in either language at
    // any time.
    const char* words = language == Language::kJapanese ? row.ja : row.en;
    Words to(out, size);
    render(finding, words, words + std::strlen(words), to);
    // The length of what fits: 0 when there is no room at all, and size - 1 when the words fill
    // the buffer or were cut to it.
    return to.end();
}
