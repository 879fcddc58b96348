// The text listing: one line per disk, per track and per run of table
// entries alike, then the sectors worth a look.
#include <cstdint>
#include <cstdio>

#include "cli/shown.h"
#include "files/boot_record.h"
#include "files/file_systems.h"
#include "inspect/boot_listing.h"
#include "inspect/files_listing.h"
#include "inspect/listing.h"
#include "inspect/text_out.h"

namespace {

// Prints a survey as English text while the survey runs. writeTextListing hands surveyImage a
// TextListing, whose methods each write their lines straight to the stream, so the order of the
// calls is the order of the text. Lines for a file, a disk and table entries come from the
// survey's own structures, while a track's sectors are found through its listed places and its
// sorted findings. The one thing remembered between calls is nextUnsaid: beginDisk clears it, and
// entry relies on being called with rising track numbers after that.
constexpr int kBytesPerLine = 16;

// The R or the N of a record.
enum class Field { kRecord, kSizeCode };

// Returns an int, so that adding one to a value of 255 gives 256 and a rise in values() cannot
// wrap round to 0.
int fieldOf(const SectorRecord& r, Field field)
{
    return field == Field::kRecord ? r.r : r.n;
}

// The i-th of the records listed under the track.
const SectorRecord& record(const TrackSurvey& track, int i)
{
    // Here i counts only the records this walk listed itself and must be below track.listed;
    // listedPlaces turns it into the place in track.records, where records read again but listed
    // by another walk may lie between.
    return track.records[track.listedPlaces[i]];
}

// A finding's words, in English.
struct Words {
    explicit Words(const Finding& finding)
    {
        // The words go into the object's own buffer, so a temporary Words in a textf argument
        // lasts until that call is done.
        renderFinding(finding, Language::kEnglish, text, sizeof text);
    }
    char text[kFindingWordsSize];
};

class TextListing {
public:
    TextListing(std::FILE* out, D88Image& image, FileSystem& files)
        : out(out), image(image), files(files)
    {
    }

    // The stream's error flag stays set after a failed write, so one look at the end stands for a
    // check after every print.
    bool failed() const { return std::ferror(out) != 0; }
    static bool wants(int) { return true; }
    static bool walks(int) { return true; }

    // The file's line: its size, and its disks, or how many were listed of
    // a file that holds more.
    void beginFile(const FileSurvey& file, bool readFailed)
    {
        if (readFailed) {
            return;
        }
        texts(out, "file: ");
        // A negative size is left out, and the line goes on with the disks.
        if (file.size >= 0) {
            textf(out, "%lld bytes, ", static_cast<long long>(file.size));
        }
        if (file.disks == 0) {
            texts(out, "no disk found\n");
        } else if (file.stoppedAtMax) {
            const long long more = static_cast<long long>(file.bytesAfterMax);
            textf(out, "%d disks listed; the file holds %lld more byte%s after them\n", file.disks,
                  more, more == 1 ? "" : "s");
        } else if (file.repeats()) {
            // The repeated headers run from repeatFrom to the last disk: with 5 disks and
            // repeatFrom 3 the line says "5 disks; disks 3-4 the header of disk 2 again".
            const int last = file.disks - 1;
            textf(out, "%d disks; disk%s %d", file.disks, file.repeatFrom == last ? "" : "s",
                  file.repeatFrom);
            if (file.repeatFrom < last) {
                textf(out, "-%d", last);
            }
            textf(out, " the header of disk %d again, as its size of 0 leads back to it\n",
                  file.repeatFrom - 1);
        } else {
            textf(out, "%d disk%s\n", file.disks, file.disks == 1 ? "" : "s");
        }
    }

    static void endFile(const FileSurvey&, int) {}

    void unreadableDisk(const DiskSurvey& disk)
    {
        separate(disk);
        textf(out, "disk %d: cannot be read\n", disk.index);
    }

    void beginDisk(const DiskSurvey& disk)
    {
        separate(disk);
        textf(out, "disk %d: name \"", disk.index);
        textShown(out, disk.name, ShownAs::kQuoted);
        textf(out, "\", media 0x%02x (%s), ", disk.media, mediaName(disk.media));
        // writeProtected is used only when the byte's meaning is known; otherwise the raw byte is
        // shown.
        if (disk.writeProtectKnown) {
            textf(out, "%swrite-protected", disk.writeProtected ? "" : "not ");
        } else {
            textf(out, "write-protect byte 0x%02x", disk.writeProtect);
        }
        textf(out, ", %u bytes\n", disk.size);
        for (int i = 0; i < disk.findings.count; ++i) {
            textf(out, "  disk: %s\n", Words(disk.findings.items[i]).text);
        }
        // A table one entry short has a single index to name, so it gets its own wording instead
        // of a range with equal ends.
        if (disk.tableEntries == kTrackCount - 1) {
            textf(out, "  header: a table of %d entries; entry %d is the first track's bytes\n",
                  disk.tableEntries, disk.tableEntries);
        } else if (disk.tableEntries < kTrackCount) {
            textf(out,
                  "  header: a table of %d entries; entries %d-%d are the first track's "
                  "bytes\n",
                  disk.tableEntries, disk.tableEntries, kTrackCount - 1);
        }
        boot(disk);
        // Entry numbers start again with each disk; a value left from the last disk would silence
        // this one's first entries.
        nextUnsaid = 0;
    }

    void endDisk(const DiskSurvey& disk)
    {
        const FindingCounts& counts = disk.counts;
        for (int i = 0; i < counts.count; ++i) {
            textf(out, "%s%s %d", i == 0 ? "  findings by code: " : ", ",
                  findingCodeName(counts.items[i].code), counts.items[i].count);
        }
        if (counts.count > 0) {
            textc(out, '\n');
        }
        textf(out, "  absent tracks: %d\n", disk.absentTracks);
        // The X1's boot record and the disk's own file system, where there
        // are.
        BootRecord ipl;
        // Neither this call nor findFileSystem is told which disk to use, so both depend on where
        // the image stands when endDisk is called. failed() is asked after the read, so an error
        // during that read also keeps the block out.
        if (readBootRecord(image, ipl) && !image.failed()) {
            writeBootRecordText(out, ipl);
        }
        if (findFileSystem(image, files) && !image.failed()) {
            writeFilesText(out, files);
        }
    }

    // A run of entries alike that hold no track of their own is one line.
    void entry(const DiskSurvey& disk, int track)
    {
        const TableEntry& entry = disk.entries[track];
        // Entries inside a run already printed are passed over: when 5, 6 and 7 are alike, the
        // call for 5 prints "tracks 5-7" and sets nextUnsaid to 8, and the calls for 6 and 7
        // return here.
        if (track < nextUnsaid || entry.state == EntryState::kAbsent ||
            entry.state == EntryState::kNotATrack) {
            return;
        }
        int last = track;
        // The scan looks ahead in the table itself. sameAs must match too, so entries 3 and 4
        // sharing track 0's offset and entry 5 sharing track 1's make two lines.
        while (last + 1 < kTrackCount && disk.entries[last + 1].state == entry.state &&
               disk.entries[last + 1].sameAs == entry.sameAs) {
            ++last;
        }
        nextUnsaid = last + 1;
        const bool one = track == last;
        if (one) {
            textf(out, "  track %3d: ", track);
        } else {
            textf(out, "  tracks %d-%d: ", track, last);
        }
        // The line's start is already out, so a state that gets this far needs a case that
        // finishes the line; default writes nothing.
        switch (entry.state) {
        case EntryState::kSameAs:
            textf(out, "the offset of track %d (0x%x), listed there\n", entry.sameAs,
                  disk.entries[entry.sameAs].offset);
            break;
        case EntryState::kInsideHeader:
            textf(out, "table entr%s inside the disk header\n", one ? "y" : "ies");
            break;
        case EntryState::kPastSize:
            textf(out, "table entr%s past the disk's size (%u)\n", one ? "y" : "ies", disk.size);
            break;
        case EntryState::kNextDisk:
            textf(out, "%s the disk's size, where disk %d begins\n",
                  one ? "its offset is" : "their offsets are", disk.index + 1);
            break;
        default: break;
        }
    }

    // One line for the track, then the runs of its records that other
    // walks list, then its sectors worth a look.
    void track(const DiskSurvey& disk, const TrackSurvey& track)
    {
        // count takes in the records of runs other walks listed, while listed holds only this
        // walk's own, so their difference is the "listed before" number.
        const int count = track.count;
        const int listed = track.listed;
        textf(out, "  track %3d: ", track.index);
        // Must be tested first: with nothing listed there is no record 0 to take C and H from.
        if (count > 0 && listed == 0) {
            textf(out, "%d sector%s, all listed before", count, count == 1 ? "" : "s");
        } else if (count > 0) {
            const SectorRecord& first = record(track, 0);
            textf(out, "C %d H %d, %d sector%s, ", first.c, first.h, count, count == 1 ? "" : "s");
            if (listed < count) {
                textf(out, "%d listed before, ", count - listed);
            }
            texts(out, "R ");
            values(track, listed, Field::kRecord, true);
            texts(out, ", N ");
            // One size code throughout is written once, without a count; otherwise all are
            // written, so 1,1,1,2 gives "1 (3 times),2".
            bool same = true;
            for (int i = 1; i < listed; ++i) {
                same = same && record(track, i).n == first.n;
            }
            values(track, same ? 1 : listed, Field::kSizeCode, false);
        }
        for (int i = 0; i < track.findings.count; ++i) {
            // With no records nothing follows the track number yet, so the first finding takes no
            // comma.
            textf(out, "%s%s", i == 0 && count == 0 ? "" : ", ",
                  Words(track.findings.items[i]).text);
        }
        textc(out, '\n');
        for (int i = 0; i < track.runCount; ++i) {
            const SharedRun& run = track.runs[i];
            const Words words(runFinding(disk, run));
            // run.first counts from 0 and the printed sectors from 1: first 4 with count 3 prints
            // "sectors 5-7". These are places in the track, not R values.
            if (run.count == 1) {
                textf(out, "  track %3d sector %2u: %s\n", track.index, run.first + 1, words.text);
            } else {
                textf(out, "  track %3d sectors %u-%u: %s\n", track.index, run.first + 1,
                      run.first + run.count, words.text);
            }
        }
        sectors(disk, track);
    }

private:
    void separate(const DiskSurvey& disk)
    {
        // Puts a blank line between disks and none before disk 0, whether or not the disk could be
        // read.
        if (disk.index > 0) {
            textc(out, '\n');
        }
    }

    // The boot sector's first bytes, 16 to a line, in hex and as ASCII.
    void boot(const DiskSurvey& disk)
    {
        if (disk.bootState != BootState::kShown) {
            textf(out, "  boot   none: %s\n", bootStateReason(disk.bootState));
            return;
        }
        const int got = disk.bootBytes;
        for (int line = 0; line < got; line += kBytesPerLine) {
            textf(out, "  %-6s", line == 0 ? "boot" : "");
            // Always fills 16 columns, so a short last line keeps its ASCII part aligned: of 20
            // bytes, the second line shows 4 and pads 12.
            for (int i = line; i < line + kBytesPerLine; ++i) {
                if (i < got) {
                    textf(out, " %02x", disk.boot[i]);
                } else {
                    texts(out, "   ");
                }
            }
            texts(out, "  ");
            for (int i = line; i < line + kBytesPerLine && i < got; ++i) {
                const std::uint8_t c = disk.boot[i];
                // Bytes outside printable ASCII become dots, so no control code reaches the
                // output.
                textc(out, c >= 0x20 && c < 0x7F ? c : '.');
            }
            textc(out, '\n');
        }
    }

    // The field of the first `count` records listed, in stored order, joined
    // by commas: a rising run written "1-16" (when `rising`), a value
    // repeated three times or more as "0 (300 times)".
    void values(const TrackSurvey& track, int count, Field field, bool rising)
    {
        const auto at = [&track, field](int i) { return fieldOf(record(track, i), field); };
        // Each pass writes one item, trying a repeat before a rise: 5,5,5,1,2,3 gives "5 (3
        // times),1-3".
        for (int i = 0; i < count;) {
            const int value = at(i);
            int j = i;
            while (j + 1 < count && at(j + 1) == value) {
                ++j;
            }
            textf(out, "%s%d", i == 0 ? "" : ",", value);
            if (j - i >= 2) {
                textf(out, " (%d times)", j - i + 1);
                i = j + 1;
                continue;
            }
            // Fewer than three equal values are not folded, so the scan starts over from i to look
            // for a rise: 7,7,8 becomes "7,7-8".
            j = i;
            while (rising && j + 1 < count && at(j + 1) == at(j) + 1) {
                ++j;
            }
            if (j > i) {
                textf(out, "-%d", at(j));
            }
            i = j + 1;
        }
    }

    // The sectors worth a look, of a track that has some: each finding
    // once, with every sector that has it, in the order the findings first
    // appear; its sectors by their places in the track, "2-300" for a run.
    void sectors(const DiskSurvey& disk, const TrackSurvey& track)
    {
        Findings findings;
        for (std::uint32_t at = 0; at < track.findingCount;) {
            const FindingGroup group = groupAt(track, at);
            at += group.count;
            // The sorted order keeps only record numbers and a finding's place, so the first
            // record's findings are worked out again and group.place picks the one all the group
            // shares.
            recordFindings(disk, track, static_cast<int>(group.first), findings);
            const Words words(findings.items[group.place]);
            const char* message = words.text;
            // Goes from a group's i-th member to its listed record and then to its place in the
            // track, counted from 1.
            const auto sector = [&](std::uint32_t i) {
                return track.listedPlaces[groupRecord(track, group, i)] + 1;
            };
            if (group.count == 1) {
                // A lone sector has room for its full ID; larger groups give places only.
                const SectorRecord& r = record(track, static_cast<int>(group.first));
                textf(out, "  track %3d sector %2d (C %d H %d R %d N %d): %s\n", track.index,
                      sector(0), r.c, r.h, r.r, r.n, message);
                continue;
            }
            textf(out, "  track %3d sectors ", track.index);
            for (std::uint32_t i = 0; i < group.count;) {
                std::uint32_t j = i;
                // Neighbours are compared by place in the track, not by listed index, so a shared
                // run in between breaks the range: listed places 0, 1 and 5 print "1-2,6".
                while (j + 1 < group.count && sector(j + 1) == sector(j) + 1) {
                    ++j;
                }
                textf(out, i == 0 ? "%d" : ",%d", sector(i));
                if (j > i) {
                    textf(out, "-%d", sector(j));
                }
                i = j + 1;
            }
            textf(out, ": %s\n", message);
        }
    }

    std::FILE* out;
    D88Image& image;
    FileSystem& files;
    int nextUnsaid{};  // the entry after the run just printed
};

}  // namespace

bool writeTextListing(std::FILE* out, D88Image& image, Survey& survey)
{
    // The listing borrows survey.files for its file-system search, so that one object serves each
    // disk in turn and is printed before the next disk needs it.
    TextListing listing(out, image, survey.files);
    surveyImage(image, survey, listing);
    return !listing.failed();
}
