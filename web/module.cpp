// The page's way into the programs: the cut's outcomes, the survey of an
// image and a record's bytes, each as the C++ code computes them, handed to
// the page as data. The page parses no message and knows nothing of the
// format.
#include <emscripten/emscripten.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "inspect/listing.h"
#include "reader/d88_image.h"
#include "tool/cut.h"
#include "tool/messages.h"
#include "wexelcut_version.h"

namespace {

// What the functions below hand back, valid until the next call.
char result[1 << 18];
std::uint8_t sectorBytes[1 << 16];
Survey survey;

// Appends to `result` as snprintf would; the result is cut short, never
// overrun, should it not fit.
class Out {
public:
    Out() { result[0] = '\0'; }
    __attribute__((format(printf, 2, 3))) void put(const char* format, ...)
    {
        if (used < sizeof result) {
            va_list args;
            va_start(args, format);
            const int n = std::vsnprintf(result + used, sizeof result - used, format, args);
            va_end(args);
            used += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }
    // A JSON string of ASCII and UTF-8 text as it is, the quote, the
    // backslash and control characters escaped.
    void string(const char* text)
    {
        put("\"");
        for (const char* p = text; *p != '\0'; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"' || c == '\\') {
                put("\\%c", c);
            } else if (c < 0x20) {
                put("\\u%04x", c);
            } else {
                put("%c", c);
            }
        }
        put("\"");
    }

private:
    std::size_t used = 0;
};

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

void line(Out& out, bool& first, bool error, const Text* text, const char* name = "",
          int wanted = 0, int got = 0)
{
    char words[512];
    formatText(words, sizeof words, text, name, wanted, got);
    out.put("%s{\"stream\":\"%s\",\"text\":", first ? "" : ",", error ? "stderr" : "stdout");
    out.string(words);
    out.put("}");
    first = false;
}

}  // namespace

extern "C" {

// Cuts the image into the current directory, as wexelcut does, and gives
// the outcome as JSON: {"opened", "recognised", "files": [{"name",
// "track", "sector", "length", "state", "got", "sectors": [{"track", "c",
// "h", "r", "n", "read"}]}], "lines": [{"stream", "text"}]}, the lines as
// the program prints them, in UTF-8.
EMSCRIPTEN_KEEPALIVE const char* cutJson(const char* path)
{
    D88Image image;
    Out out;
    const bool opened = image.open(path);
    const bool recognised = opened && recognise(image) && !image.failed();
    out.put("{\"opened\":%s,\"recognised\":%s,\"files\":[", opened ? "true" : "false",
            recognised ? "true" : "false");
    static CutOutcome outcomes[16];
    int files = 0;
    // A read error ends the cut at the file that met it, as in the program.
    for (const CutEntry* row = cutTable(); recognised && row->sector != 0 && !image.failed();
         ++row, ++files) {
        CutOutcome& outcome = outcomes[files];
        cutFile(image, *row, outcome);
        out.put(
            "%s{\"name\":\"%s\",\"track\":%d,\"sector\":%d,\"length\":%d,\"state\":\"%s\","
            "\"got\":%d,\"sectors\":[",
            files == 0 ? "" : ",", row->name, row->track, row->sector, row->length,
            stateName(outcome.state), outcome.got);
        for (int i = 0; i < outcome.sectorCount; ++i) {
            const CutSector& s = outcome.sectors[i];
            out.put("%s{\"track\":%d,\"c\":%d,\"h\":%d,\"r\":%d,\"n\":%d,\"read\":%s}",
                    i == 0 ? "" : ",", s.at.track, s.at.c, s.at.h, s.at.r, s.at.n,
                    s.read ? "true" : "false");
        }
        out.put("]}");
    }
    out.put("],\"lines\":[");
    bool first = true;
    if (!opened) {
        line(out, first, true, &kCannotOpenText);
    } else if (recognised) {
        line(out, first, false, &kRecognisedText);
        for (int i = 0; i < files; ++i) {
            CutLine lines[kMaxCutLines];
            const int count = cutLines(outcomes[i], lines);
            for (int k = 0; k < count; ++k) {
                line(out, first, lines[k].error, lines[k].text,
                     lines[k].aboutTemporary ? outcomes[i].leftBehind : cutTable()[i].name,
                     outcomes[i].wanted, outcomes[i].got);
            }
        }
    }
    if (opened && image.failed()) {
        char words[512];
        std::snprintf(words, sizeof words, "wexelcut: %s: %s\n", path,
                      std::strerror(image.errorNumber()));
        out.put("%s{\"stream\":\"stderr\",\"text\":", first ? "" : ",");
        out.string(words);
        out.put("}");
    }
    out.put("]}");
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
    if (opened) {
        writeJsonPart(out, image, "image.d88", survey, disk < 0 ? kAllDisks : disk, disk >= 0);
    }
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

EMSCRIPTEN_KEEPALIVE const std::uint8_t* sectorData()
{
    return sectorBytes;
}

// The sector header of that same record as JSON: {"at", "bytes"}, where it
// lies in the file and its bytes as stored; null when there is none.
EMSCRIPTEN_KEEPALIVE const char* readRecordHeader(const char* path, int disk, int track, int index)
{
    D88Image image;
    Out out;
    std::uint8_t header[kSectorHeaderSize];
    std::int64_t at = 0;
    if (!image.open(path) || !image.selectDisk(disk) ||
        !image.readRecordHeader(track, index, header, at)) {
        out.put("null");
        return result;
    }
    out.put("{\"at\":%lld,\"bytes\":[", static_cast<long long>(at));
    for (int i = 0; i < kSectorHeaderSize; ++i) {
        out.put("%s%d", i == 0 ? "" : ",", header[i]);
    }
    out.put("]}");
    return result;
}

// What the page says of the format, from the format's own constants: the
// bytes of each size code up to the largest a data length holds, the
// deleted-data mark and the single-density byte, and the smallest disk
// header (a table of 160 entries).
EMSCRIPTEN_KEEPALIVE const char* formatJson()
{
    constexpr int kSmallestSector = 128;
    constexpr int kLargestSizeCode = 8;
    Out out;
    out.put("{\"sectorSizes\":[");
    for (int n = 0; n <= kLargestSizeCode; ++n) {
        out.put("%s%d", n == 0 ? "" : ",", kSmallestSector << n);
    }
    out.put("],\"deletedMark\":%d,\"singleDensity\":%d,\"smallestDiskHeader\":%d}", kDeletedMark,
            kSingleDensity, kTrackTableOffset + kOldTableEntries * kTrackOffsetSize);
    return result;
}

EMSCRIPTEN_KEEPALIVE const char* wexelcutVersion()
{
    return kVersion;
}
}
