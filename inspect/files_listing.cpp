/*
 * Prints the model of a file system as lines or as JSON members, reading it and changing nothing.
 * The findings lie in one array for the whole system: those with a negative entry are the system's
 * own and come out before the entries, while the others are reached from their entry, which holds
 * the index of its first finding and their count. The text gets a finding's words through a
 * short-lived buffer and the JSON through writeFindingFields, both in English, and both faces
 * build a date with the same helper.
 */
#include "inspect/files_listing.h"

#include <algorithm>
#include <cstdint>

#include "cli/shown.h"
#include "files/file_systems.h"
#include "files/host_name.h"
#include "inspect/text_out.h"

namespace {

// Made as a temporary inside a textf call: it lives to the end of that full expression, so its
// buffer is still there while the call prints it. A pointer to its text kept for a later statement
// would dangle.
struct Words {
    explicit Words(const Finding& finding)
    {
        renderFinding(finding, Language::kEnglish, text, sizeof text);
    }
    char text[kFindingWordsSize];
};

// A count (never negative) with commas between its thousands: 1,234,567.
void withCommas(std::FILE* out, long long value)
{
    // Prints the leading thousands first, by recursion, then its own three digits: 1234567 goes
    // down to 1, then adds ",234" and ",567". The zero padding keeps 1005 from coming out as 1,5.
    if (value >= 1000) {
        withCommas(out, value / 1000);
        textf(out, ",%03lld", value % 1000);
    } else {
        textf(out, "%lld", value);
    }
}

struct Counts {
    int files = 0;
    int directories = 0;
    int deleted = 0;
};

Counts countsOf(const FileSystem& fs)
{
    Counts counts;
    for (int i = 0; i < fs.entryCount; ++i) {
        const FileEntry& e = fs.entries[i];
        // The order of the tests decides: a deleted directory counts as deleted and not as a
        // directory. A volume label in use counts nowhere, so the three counts can add up to fewer
        // than entryCount.
        if (e.deleted) {
            ++counts.deleted;
        } else if (e.directory) {
            ++counts.directories;
        } else if ((e.flags & kFlagVolumeLabel) == 0) {
            ++counts.files;
        }
    }
    return counts;
}

// The flags' words, in the order of their bits.
struct FlagName {
    std::uint16_t flag;
    const char* name;
};
// The names go out as they stand, in the JSON list and in the text line, so renaming one changes
// both outputs.
const FlagName kFlagNames[] = {
    {kFlagReadOnly, "readOnly"}, {kFlagHidden, "hidden"},           {kFlagSystem, "system"},
    {kFlagArchive, "archive"},   {kFlagVolumeLabel, "volumeLabel"}, {kFlagProtected, "protected"},
};

// A file's date as ISO 8601 has it: "1986-01-02T03:04:05", or the day
// alone ("1986-01-02") where the system keeps no time; "" for no date.
// The room is that of the widest values the fields' types hold.
struct DateText {
    explicit DateText(const FileDate& d) : text(), timed(d.year >= 0 && d.hour >= 0)
    {
        if (timed) {
            std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month,
                          d.day, d.hour, d.minute, d.second);
        } else if (d.year >= 0) {
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
        }
    }
    char text[sizeof "-32768--128--128T-128:-128:-128"];
    bool timed;  // text + kDayLength is 'T' and the time
};
constexpr int kDayLength = 10;

}  // namespace

void writeDateField(JsonWriter& json, const FileDate& date)
{
    const DateText said(date);
    // With no date the text stays as the constructor zeroed it, and the key is left out rather
    // than given as null.
    if (said.text[0] != '\0') {
        json.field("date", said.text);
    }
}

void writeDateText(std::FILE* out, const FileDate& date)
{
    const DateText said(date);
    if (said.text[0] != '\0') {
        // Cuts the text at its day, ten characters: four of year, two each of month and day, two
        // dashes. From "1986-01-02T03:04:05" this takes "1986-01-02", and the time below starts
        // one past the 'T', at offset 11.
        textf(out, ", %.*s", kDayLength, said.text);
    }
    if (said.timed) {
        textf(out, " %s", said.text + kDayLength + 1);
    }
}

void writeFilesText(std::FILE* out, const FileSystem& fs)
{
    if (fs.type == FileSystemType::kNone) {
        return;
    }
    const Counts counts = countsOf(fs);
    // A null title must not reach %s, which has no defined behaviour for one.
    textf(out, "  files: %s, %d file%s", fs.title != nullptr ? fs.title : "", counts.files,
          counts.files == 1 ? "" : "s");
    if (counts.directories > 0) {
        textf(out, ", %d director%s", counts.directories, counts.directories == 1 ? "y" : "ies");
    }
    if (counts.deleted > 0) {
        textf(out, ", %d deleted", counts.deleted);
    }
    if (fs.freeBytes >= 0) {
        texts(out, ", ");
        withCommas(out, fs.freeBytes);
        texts(out, " bytes free");
    }
    textc(out, '\n');
    for (int i = 0; i < fs.evidenceCount; ++i) {
        textf(out, "  files: evidence: %s\n", Words(fs.evidence[i]).text);
    }
    for (int i = 0; i < fs.findingCount; ++i) {
        // A finding with an entry is held back here for the loop over the entries, which prints it
        // under its file's line.
        if (fs.findings[i].entry < 0) {
            textf(out, "  files: %s\n", Words(fs.findings[i].finding).text);
        }
    }
    for (int i = 0; i < fs.entryCount; ++i) {
        const FileEntry& e = fs.entries[i];
        texts(out, "  file ");
        textShown(out, entryPath(fs, e));
        textf(out, ": %s%s", e.deleted ? "deleted " : "", e.type);
        for (const FlagName& flag : kFlagNames) {
            // The volume label is left out of the words here, while the JSON's flags do list it.
            if ((e.flags & flag.flag) != 0 && flag.flag != kFlagVolumeLabel) {
                textf(out, " %s", flag.name);
            }
        }
        textf(out, ", %lld byte%s%s", static_cast<long long>(e.size), e.size == 1 ? "" : "s",
              e.sizeFrom == SizeFrom::kSectors ? " from its sectors" : "");
        if (e.loadAddress >= 0) {
            textf(out, ", load 0x%04x", static_cast<unsigned>(e.loadAddress));
        }
        if (e.execAddress >= 0) {
            textf(out, ", exec 0x%04x", static_cast<unsigned>(e.execAddress));
        }
        writeDateText(out, e.date);
        // A deleted entry does not get the word, though the JSON gives its "complete" as it is.
        if (!e.complete && !e.deleted) {
            texts(out, ", incomplete");
        }
        textc(out, '\n');
        for (int k = 0; k < e.findingCount; ++k) {
            texts(out, "  file ");
            textShown(out, entryPath(fs, e));
            textf(out, ": %s\n", Words(fs.findings[e.firstFinding + k].finding).text);
        }
    }
}

void writeFindingFields(JsonWriter& json, const Finding& finding)
{
    const FindingRow& row = findingRow(finding.code);
    json.field("code", row.code);
    char words[kFindingWordsSize];
    renderFinding(finding, Language::kEnglish, words, sizeof words);
    json.field("message", words);
    json.key("params");
    json.open('{');
    // The row says how many values there are and names each by its position, so the values must be
    // in the row's order.
    for (int i = 0; i < row.paramCount; ++i) {
        json.field(row.params[i].name, finding.params[i]);
    }
    json.close('}');
}

namespace {

void findingList(JsonWriter& json, const char* key, const Finding* items, int count)
{
    json.key(key);
    json.open('[');
    for (int i = 0; i < count; ++i) {
        json.open('{');
        writeFindingFields(json, items[i]);
        json.close('}');
    }
    json.close(']');
}

void entryJson(JsonWriter& json, const FileSystem& fs, const FileEntry& e)
{
    json.open('{');
    json.key("name");
    json.utf8(entryName(fs, e));
    json.key("nameBytes");
    // The cap keeps the dump inside the array whatever size the entry gives.
    json.hex(e.stored, std::min<std::size_t>(e.storedSize, sizeof e.stored));
    json.key("path");
    json.utf8(entryPath(fs, e));
    json.key("parent");
    json.number(e.parent);
    json.flag("directory", e.directory);
    json.flag("deleted", e.deleted);
    json.field("type", e.type);
    json.field("size", e.size);
    json.field("sizeFrom", e.sizeFrom == SizeFrom::kSectors ? "sectors" : "directory");
    json.flag("complete", e.complete);
    json.field("attributes", e.attributes);
    json.key("flags");
    json.open('[');
    for (const FlagName& flag : kFlagNames) {
        if ((e.flags & flag.flag) != 0) {
            json.string(flag.name);
        }
    }
    json.close(']');
    json.field("first", e.first);
    // A negative address stands for none and drops the key; address 0 is a real one and is
    // written.
    if (e.loadAddress >= 0) {
        json.field("loadAddress", e.loadAddress);
    }
    if (e.execAddress >= 0) {
        json.field("execAddress", e.execAddress);
    }
    writeDateField(json, e.date);
    json.key("findings");
    json.open('[');
    for (int k = 0; k < e.findingCount; ++k) {
        json.open('{');
        writeFindingFields(json, fs.findings[e.firstFinding + k].finding);
        json.close('}');
    }
    json.close(']');
    json.close('}');
}

}  // namespace

void writeFilesJson(JsonWriter& json, const FileSystem& fs)
{
    json.key("fileSystem");
    const FileSystemModule* module = fileSystemModule(fs.type);
    // A type without a module has no name to write, so it is given as null, like no file system at
    // all. The test has to come before module->name is read.
    if (fs.type == FileSystemType::kNone || module == nullptr) {
        json.null();
        return;
    }
    json.open('{');
    json.field("type", module->name);
    json.field("title", fs.title != nullptr ? fs.title : "");
    findingList(json, "evidence", fs.evidence, fs.evidenceCount);
    const FileGeometry& g = fs.geometry;
    json.key("geometry");
    json.open('{');
    json.field("cylinders", g.cylinders);
    json.field("heads", g.heads);
    json.field("sectorsPerTrack", g.sectorsPerTrack);
    json.field("firstRecord", g.firstRecord);
    json.field("sizeCode", g.sizeCode);
    json.field("sectorSize", g.sectorSize);
    json.field("clusterSectors", g.clusterSectors);
    json.field("clusterCount", g.clusterCount);
    json.field("firstDataSector", g.firstDataSector);
    json.close('}');
    json.key("freeBytes");
    // The key is there in either case: a negative count, which the text leaves out, is null here.
    if (fs.freeBytes >= 0) {
        json.number(fs.freeBytes);
    } else {
        json.null();
    }
    json.flag("full", fs.full);
    json.key("findings");
    json.open('[');
    for (int i = 0; i < fs.findingCount; ++i) {
        if (fs.findings[i].entry < 0) {
            json.open('{');
            writeFindingFields(json, fs.findings[i].finding);
            json.close('}');
        }
    }
    json.close(']');
    json.key("files");
    json.open('[');
    for (int i = 0; i < fs.entryCount; ++i) {
        entryJson(json, fs, fs.entries[i]);
    }
    json.close(']');
    json.close('}');
}
