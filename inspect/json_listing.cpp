// The JSON document: the survey's facts under stable keys, numbers as
// numbers, every finding with its code and words. doc/d88info.schema.json
// describes it.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "files/boot_record.h"
#include "files/file_systems.h"
#include "inspect/boot_listing.h"
#include "inspect/files_listing.h"
#include "inspect/json_writer.h"
#include "inspect/listing.h"

namespace {

// Writes the survey as one JSON document while surveyImage drives it, keeping brackets open
// between calls. beginFile leaves the document's object and its "disks" array open, each disk adds
// one object there, through unreadableDisk alone or through beginDisk and endDisk, and endFile
// closes the rest. Between beginDisk and endDisk, entry and track add their objects to the disk's
// "tracks" array. That array exists only when tracks is set, so without it neither may be called,
// or bare objects would land among the disk's keys.
class JsonListing {
public:
    JsonListing(std::FILE* out, D88Image& image, FileSystem& files, const char* path, int only,
                bool tracks)
        : json(out), image(image), files(files), path(path), only(only), tracks(tracks)
    {
    }

    // Tells of the output alone; a failed read of the image is reported in the document by
    // endFile.
    bool failed() const { return json.failed(); }
    // With `only` at 2, this takes disk 2 alone, while walks takes disks 0, 1 and 2 if tracks are
    // asked for.
    bool wants(int index) const { return only == kAllDisks || index == only; }
    // The walks of the disks listed and of those before them.
    bool walks(int index) const { return tracks && (only == kAllDisks || index <= only); }

    // Returns with two levels open, the document's object and its "disks" array, for the disks to
    // be written into.
    void beginFile(const FileSurvey& file, bool)
    {
        json.open('{');
        json.field("format", kJsonFormat);
        json.key("file");
        json.path(path);
        json.field("size", file.size);
        json.field("diskCount", file.disks);
        json.field("bytesNotListed", file.bytesAfterMax);
        json.key("repeatFrom");
        if (file.repeats()) {
            json.number(file.repeatFrom);
        } else {
            json.null();
        }
        json.key("disks");
        json.open('[');
    }

    // A read that failed ends the document where it stood, well formed,
    // with its reason: what it holds is true, but not the whole image. The
    // file's verdict comes after its disks, and only from reads that did
    // not fail.
    void endFile(const FileSurvey& file, int readError)
    {
        // Level 1 is the document's own object. The failure may have come inside a disk or its
        // tracks, so closeTo ends whatever is open above that level, and "readError" then lands
        // beside "disks". In this case "isImage" and "findings" are left out, not written as false
        // or empty.
        if (readError != 0) {
            json.closeTo(1);
            json.field("readError", std::strerror(readError));
        } else {
            json.close(']');
            json.flag("isImage", file.isImage);
            writeFindings(file.findings);
        }
        json.close('}');
        json.endLine();
    }

    // A whole disk object by itself: no endDisk follows it, as nothing is left open. "readable"
    // tells a reader that the other keys are missing.
    void unreadableDisk(const DiskSurvey& disk)
    {
        json.open('{');
        json.field("index", disk.index);
        json.flag("readable", false);
        json.close('}');
    }

    // Leaves the disk's object open, and its "tracks" array too when tracks are listed; endDisk
    // closes both.
    void beginDisk(const DiskSurvey& disk)
    {
        json.open('{');
        json.field("index", disk.index);
        json.flag("readable", true);
        json.field("offset", disk.offset);
        json.field("name", disk.name);
        json.field("media", disk.media);
        json.field("mediaName", mediaName(disk.media));
        json.field("writeProtect", disk.writeProtect);
        json.flag("protected", disk.writeProtected);
        json.flag("writeProtectKnown", disk.writeProtectKnown);
        json.field("size", disk.size);
        json.field("headerSize", disk.headerSize);
        json.field("tableEntries", disk.tableEntries);
        writeFindings(disk.findings);
        json.key("boot");
        // The key is there in either case: null when the boot bytes are not shown, otherwise an
        // array of bootBytes numbers, one for each byte.
        if (disk.bootState != BootState::kShown) {
            json.null();
        } else {
            json.open('[');
            for (int i = 0; i < disk.bootBytes; ++i) {
                json.number(disk.boot[i]);
            }
            json.close(']');
        }
        if (tracks) {
            json.key("tracks");
            json.open('[');
        }
    }

    // The "tracks" array has to be closed first, since what follows are keys of the disk's object.
    void endDisk(const DiskSurvey& disk)
    {
        // Known once every track is walked: after them.
        if (tracks) {
            json.close(']');
        }
        // The X1's boot record and the disk's own file system, read once
        // its tracks are listed.
        BootRecord boot;
        readBootRecord(image, boot);
        // The image is asked after each of the two reads, before anything is written from it, so a
        // record or file system that was only partly read never appears as fact. The object is
        // still finished below, which keeps the document well formed.
        if (!image.failed()) {
            writeBootRecordJson(json, boot);
        }
        // Fills the caller's `files`, which serves one disk after another, so its contents are
        // written before the next disk is begun.
        findFileSystem(image, files);
        if (!image.failed()) {
            writeFilesJson(json, files);
        }
        if (tracks) {
            json.key("findingCounts");
            json.open('{');
            for (int i = 0; i < disk.counts.count; ++i) {
                json.field(findingCodeName(disk.counts.items[i].code), disk.counts.items[i].count);
            }
            json.close('}');
        }
        json.field("absentTracks", disk.absentTracks);
        json.close('}');
    }

    // The object of a table entry, in the same array as those of track. Both carry "index",
    // "offset" and "state", and a reader tells them apart by "state".
    void entry(const DiskSurvey& disk, int track)
    {
        const TableEntry& entry = disk.entries[track];
        json.open('{');
        json.field("index", track);
        json.field("offset", entry.offset);
        json.field("state", entryStateName(entry.state));
        // sameAs has a meaning in this state alone, so the key is left out in the others.
        if (entry.state == EntryState::kSameAs) {
            json.field("sameAs", entry.sameAs);
        }
        json.close('}');
    }

    // Writes a walked track in one go: its listed records, the runs it shares, its records'
    // findings gathered in groups, then its own findings.
    void track(const DiskSurvey& disk, const TrackSurvey& track)
    {
        json.open('{');
        json.field("index", track.index);
        json.field("offset", track.offset);
        json.field("start", track.start);
        json.field("state", isUnformatted(track) ? "unformatted" : "present");
        json.field("end", trackEndName(track));
        // The track's full count. "records" below holds the `listed` ones, so its length can
        // differ from this.
        json.field("sectors", track.count);
        json.key("records");
        json.open('[');
        for (int i = 0; i < track.listed; ++i) {
            // listedPlaces maps the list's order to places in track.records. The place is written
            // too, so that a record can be named by it even where the list skips some.
            const SectorRecord& r = track.records[track.listedPlaces[i]];
            json.open('{');
            json.field("place", track.listedPlaces[i]);
            json.field("c", r.c);
            json.field("h", r.h);
            json.field("r", r.r);
            json.field("n", r.n);
            json.field("sectors", r.sectors);
            json.field("density", r.density);
            json.field("deleted", r.deleted);
            json.field("status", r.status);
            json.field("length", r.length);
            json.field("held", r.held);
            json.field("dataOffset", r.dataOffset);
            json.field("headerOffset", headerOffset(r));
            json.flag("deletedMark", hasDeletedMark(r));
            json.flag("singleDensity", isSingleDensity(r));
            json.key("sizeFromCode");
            // 0 stands for a size code that gives no size, and is written as null so that it is
            // not taken for a length of 0 bytes.
            if (sizeFromCode(r.n) != 0) {
                json.number(sizeFromCode(r.n));
            } else {
                json.null();
            }
            json.flag("dataMark", hasDataMark(r));
            json.flag("doubleDensity", isDoubleDensity(r));
            json.close('}');
        }
        json.close(']');
        // The runs of records other walks list, each once.
        json.key("shared");
        json.open('[');
        for (int i = 0; i < track.runCount; ++i) {
            const SharedRun& run = track.runs[i];
            json.open('{');
            json.field("first", run.first);
            json.field("count", run.count);
            // The run holds just its range; its finding is made here from the disk and the run.
            said(runFinding(disk, run));
            json.close('}');
        }
        json.close(']');
        // Each finding of the records once, with the records (in "records")
        // that have it, as the text says it.
        json.key("recordFindings");
        json.open('[');
        Findings findings;
        // Groups lie one after another in the track's findings, and each step passes a whole
        // group: with 5 findings in groups of 3 and 2, `at` goes 0, 3, 5. The loop relies on a
        // group holding at least one.
        for (std::uint32_t at = 0; at < track.findingCount;) {
            const FindingGroup group = groupAt(track, at);
            at += group.count;
            // The group's words and values are taken from its first record: that record's findings
            // are made again, and group.place picks the one the group shares.
            recordFindings(disk, track, static_cast<int>(group.first), findings);
            json.open('{');
            said(findings.items[group.place]);
            json.key("records");
            json.open('[');
            for (std::uint32_t i = 0; i < group.count; ++i) {
                json.number(groupRecord(track, group, i));
            }
            json.close(']');
            json.close('}');
        }
        json.close(']');
        writeFindings(track.findings);
        json.close('}');
    }

private:
    // A finding's code, its words in English and its values by name.
    void said(const Finding& finding) { writeFindingFields(json, finding); }

    // Writes the key along with the array, so it may be called only where an object is open. No
    // findings give an empty array, not a missing key.
    void writeFindings(const Findings& findings)
    {
        json.key("findings");
        json.open('[');
        for (int i = 0; i < findings.count; ++i) {
            json.open('{');
            said(findings.items[i]);
            json.close('}');
        }
        json.close(']');
    }

    JsonWriter json;
    D88Image& image;
    FileSystem& files;
    const char* path;
    // A disk's index, or kAllDisks.
    const int only;
    const bool tracks;
};

}  // namespace

// The whole document: every disk, with its tracks.
bool writeJsonListing(std::FILE* out, D88Image& image, const char* path, Survey& survey)
{
    return writeJsonPart(out, image, path, survey, kAllDisks, true);
}

// True means the document was written, not that the image was read to its end; for that, look for
// "readError" in it.
bool writeJsonPart(std::FILE* out, D88Image& image, const char* path, Survey& survey, int disk,
                   bool tracks)
{
    JsonListing listing(out, image, survey.files, path, disk, tracks);
    surveyImage(image, survey, listing);
    return !listing.failed();
}
