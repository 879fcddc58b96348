// The page's way into the programs: the cut's outcomes, the survey of an
// image (with each disk's file system), a record's bytes and a file's, each
// as the C++ code computes them, handed to the page as data. The page parses no message and knows
// nothing of the format.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/output.h"
#include "files/file_systems.h"
#include "inspect/findings.h"
#include "inspect/json_writer.h"
#include "inspect/listing.h"
#include "reader/d88_image.h"
#include "tool/cut.h"
#include "tool/cut_lines.h"
#include "tool/messages.h"
#include "wexelcut_version.h"

namespace {

// What the functions below hand back, valid until the next call.
char result[1 << 18];
std::uint8_t sectorBytes[1 << 16];
Survey survey;
// The file system of the disk whose files were read last, listed once for
// all the reads of its files: the image's path names it, as each image the
// page opens has a path of its own.
FileSystem files;
char filesPath[256];
int filesDisk = -1;
bool filesFound = false;

const char* stateName(CutState state)
{
    switch (state) {
    case CutState::kWhole: return "whole";
    case CutState::kShort: return "short";
    case CutState::kNotRead: return "notRead";
    case CutState::kReadError: return "readError";
    // The page's image lies outside the directory the cut writes to, so
    // that no file is ever the image.
    case CutState::kNotWritten:
    case CutState::kIsImage: break;
    }
    return "notWritten";
}

// One line the program prints, as UTF-8 text.
void line(JsonWriter& json, bool error, const char* words)
{
    json.open('{');
    json.key("stream");
    json.string(error ? "stderr" : "stdout");
    json.key("text");
    json.utf8(words);
    json.close('}');
}

bool writeBytes(void* context, const std::uint8_t* bytes, int size)
{
    return std::fwrite(bytes, 1, static_cast<std::size_t>(size),
                       static_cast<std::FILE*>(context)) == static_cast<std::size_t>(size);
}

bool writeSector(void* context, const FileSector& sector)
{
    JsonWriter& json = *static_cast<JsonWriter*>(context);
    json.open('{');
    json.field("offset", sector.offset);
    json.field("track", sector.track);
    json.field("c", sector.c);
    json.field("h", sector.h);
    json.field("r", sector.r);
    json.field("n", sector.n);
    json.close('}');
    return !json.failed();
}

}  // namespace

extern "C" {

// Cuts the image into the current directory, as wexelcut does, and gives
// the outcome as JSON: {"opened", "recognised", "disk", "files": [{"name",
// "track", "sector", "length", "state", "got", "sectors": [{"track", "c",
// "h", "r", "n", "size", "read", "stored"}]}], "lines": [{"stream", "text"}]}, "disk" the
// image's disk the cut reads (0-based), "stored" null for a sector read
// without a word, or for one stored with an error {"status", "deleted"}
// (its status byte, and whether it carries the deleted-data mark), the
// lines as the program prints them, in UTF-8. Cut short should it not fit the result's room.
EMSCRIPTEN_KEEPALIVE const char* cutJson(const char* path)
{
    D88Image image;
    JsonWriter json(result, sizeof result);
    const bool opened = image.open(path);
    const bool recognised = opened && recognise(image) && !image.failed();
    json.open('{');
    json.flag("opened", opened);
    json.flag("recognised", recognised);
    json.field("disk", kCutDisk);
    json.key("files");
    json.open('[');
    static CutOutcome outcomes[16];
    // The image lies outside the directory the cut writes to: no file to
    // keep.
    FileWriter writer;
    int files = 0;
    // A read error ends the cut at the file that met it, as in the program.
    for (const CutEntry* row = cutTable(); recognised && row->sector != 0 && !image.failed();
         ++row, ++files) {
        CutOutcome& outcome = outcomes[files];
        cutFile(image, *row, writer, outcome);
        json.open('{');
        json.field("name", row->name);
        json.field("track", row->track);
        json.field("sector", row->sector);
        json.field("length", row->length);
        json.field("state", stateName(outcome.state));
        json.field("got", outcome.got);
        json.key("sectors");
        json.open('[');
        for (int i = 0; i < outcome.sectorCount; ++i) {
            const CutSector& s = outcome.sectors[i];
            json.open('{');
            json.field("track", s.at.track);
            json.field("c", s.at.c);
            json.field("h", s.at.h);
            json.field("r", s.at.r);
            json.field("n", s.at.n);
            // The bytes its size code stands for, or null where none fits.
            json.key("size");
            if (sizeFromCode(s.at.n) != 0) {
                json.number(sizeFromCode(s.at.n));
            } else {
                json.null();
            }
            json.flag("read", s.read);
            json.key("stored");
            if (s.storedWithError()) {
                json.open('{');
                json.field("status", s.status);
                json.flag("deleted", s.deleted);
                json.close('}');
            } else {
                json.null();
            }
            json.close('}');
        }
        json.close(']');
        json.close('}');
    }
    json.close(']');
    json.key("lines");
    json.open('[');
    char words[512];
    if (!opened) {
        formatText(words, sizeof words, &kCannotOpenText);
        line(json, true, words);
        formatAboutFile(words, sizeof words, "wexelcut", path, image.errorNumber());
        line(json, true, words);
    } else if (recognised) {
        formatText(words, sizeof words, &kRecognisedText);
        line(json, false, words);
        for (int i = 0; i < files; ++i) {
            CutLine lines[kMaxCutLines];
            const int count = cutLines(outcomes[i], lines);
            for (int k = 0; k < count; ++k) {
                formatCutLine(words, sizeof words, lines[k], cutTable()[i], outcomes[i]);
                line(json, lines[k].error, words);
            }
        }
    }
    if (opened && image.failed()) {
        std::snprintf(words, sizeof words, "wexelcut: %s: %s\n", path,
                      std::strerror(image.errorNumber()));
        line(json, true, words);
    }
    json.close(']');
    json.close('}');
    image.open(nullptr);
    return result;
}

// The survey of the image as d88info --json writes it, into the file
// `json`: of every disk without its tracks (disk -1), or of disk `disk`
// with them. False when the image cannot be opened or read.
EMSCRIPTEN_KEEPALIVE int surveyJson(const char* path, const char* json, int disk)
{
    D88Image image;
    std::FILE* out = std::fopen(json, "w");
    if (out == nullptr) {
        return 0;
    }
    const bool opened = image.open(path);
    // The survey's storage, in proportion to the image, for this survey
    // only: the module's memory grows with the largest image shown.
    // Without it, the tracks' records are not listed.
    if (opened) {
        takeSurveyStorage(survey, image.fileSize(), std::calloc);
    }
    if (opened) {
        writeJsonPart(out, image, "image.d88", survey, disk < 0 ? kAllDisks : disk, disk >= 0);
    }
    std::free(survey.storage);
    survey.storage = nullptr;
    const bool written = std::fclose(out) == 0;
    return opened && written && !image.failed() ? 1 : 0;
}

// Reads the data of record `index` of track `track` of disk `disk`, as the
// survey lists the track's records: by its place, not by its ID, which
// another record of the track may have too. At most 64 KiB of it; returns
// the bytes read, which sectorData() then holds.
EMSCRIPTEN_KEEPALIVE int readRecordData(const char* path, int disk, int track, int index)
{
    D88Image image;
    if (!image.open(path) || !image.selectDisk(disk)) {
        return 0;
    }
    return image.readRecordData(track, index, sectorBytes, static_cast<int>(sizeof sectorBytes));
}

// The table of findings, for the page's words in either language: [{"code",
// "about", "kind", "params": [names], "en", "ja", "part", "enTitle",
// "jaTitle"}], one row for each a survey can make, the words as templates
// (inspect/findings.h).
EMSCRIPTEN_KEEPALIVE const char* findingTable()
{
    JsonWriter json(result, sizeof result);
    json.open('[');
    for (int i = 0; i < kFindingCodes; ++i) {
        const FindingRow& row = findingRows()[i];
        json.open('{');
        json.field("code", row.code);
        json.field("about", findingAboutName(row.about));
        json.field("kind", findingKindName(row.kind));
        json.key("params");
        json.open('[');
        for (int k = 0; k < row.paramCount; ++k) {
            json.string(row.params[k].name);
        }
        json.close(']');
        json.key("en");
        json.utf8(row.en);
        json.key("ja");
        json.utf8(row.ja);
        json.key("part");
        if (findingPartName(row.part) != nullptr) {
            json.string(findingPartName(row.part));
        } else {
            json.null();
        }
        json.key("enTitle");
        json.utf8(row.enTitle);
        json.key("jaTitle");
        json.utf8(row.jaTitle);
        json.close('}');
    }
    json.close(']');
    return result;
}

// Reads entry `entry` of the file system of disk `disk` (its place in the
// survey's "files") as the file system's own read does: its bytes into the
// file `bytes`, and into the file `sectors` the JSON {"got", "sectors":
// [{"offset", "track", "c", "h", "r", "n"}]}, each sector of its chain in
// order. False when the image cannot be opened or the disk holds no file
// system.
EMSCRIPTEN_KEEPALIVE int readFileData(const char* path, int disk, int entry, const char* bytes,
                                      const char* sectors)
{
    D88Image image;
    if (!image.open(path) || !image.selectDisk(disk)) {
        return 0;
    }
    if (filesDisk != disk || std::strncmp(filesPath, path, sizeof filesPath) != 0) {
        filesFound = findFileSystem(image, files) && !image.failed();
        std::snprintf(filesPath, sizeof filesPath, "%s", path);
        filesDisk = disk;
    }
    const FileSystemModule* module = fileSystemModule(files.type);
    std::FILE* data = std::fopen(bytes, "wb");
    std::FILE* visits = std::fopen(sectors, "w");
    bool done = filesFound && module != nullptr && data != nullptr && visits != nullptr;
    if (done) {
        JsonWriter json(visits);
        json.open('{');
        json.key("sectors");
        json.open('[');
        const std::int64_t got =
            module->read(image, files, entry, writeBytes, data, writeSector, &json);
        json.close(']');
        json.field("got", got);
        json.close('}');
        done = !json.failed() && !image.failed();
    }
    done = (data == nullptr || std::fclose(data) == 0) && done;
    done = (visits == nullptr || std::fclose(visits) == 0) && done;
    return done ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* sectorData()
{
    return sectorBytes;
}

// The sector header of that same record as JSON: {"at", "bytes"}, where it
// lies in the file and its bytes as stored; null when there is none.
EMSCRIPTEN_KEEPALIVE const char* readRecordHeader(const char* path, int disk, int track, int index)
{
    D88Image image;
    JsonWriter json(result, sizeof result);
    std::uint8_t header[kSectorHeaderSize];
    std::int64_t at = 0;
    if (!image.open(path) || !image.selectDisk(disk) ||
        !image.readRecordHeader(track, index, header, at)) {
        json.null();
        return result;
    }
    json.open('{');
    json.field("at", at);
    json.key("bytes");
    json.open('[');
    for (const std::uint8_t byte : header) {
        json.number(byte);
    }
    json.close(']');
    json.close('}');
    return result;
}

EMSCRIPTEN_KEEPALIVE const char* wexelcutVersion()
{
    return kVersion;
}
}
