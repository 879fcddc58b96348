// The JSON document: the survey's facts under stable keys, numbers as
// numbers, every finding with its code and words. doc/d88info.schema.json
// describes it.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "inspect/listing.h"

namespace {

// The bytes of the UTF-8 character at p, 0 when it is not one: a lead byte
// and its continuation bytes, with no overlong form, no surrogate and
// nothing past U+10FFFF.
int utf8Length(const unsigned char* p)
{
    const unsigned char c = p[0];
    if (c < 0x80) {
        return 1;
    }
    int length = 0;
    unsigned char low = 0x80;  // the bounds of the second byte
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (p[1] < low || p[1] > high) {
        return 0;
    }
    for (int i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF) {
            return 0;
        }
    }
    return length;
}

// A JSON document written as it goes: each value after the first at its
// level is preceded by a comma. Strings give printable ASCII as it is and
// every other byte as \u00NN, so that any bytes make valid JSON.
class JsonWriter {
public:
    explicit JsonWriter(std::FILE* out) : out(out) {}

    void open(char bracket)
    {
        separate();
        std::fputc(bracket, out);
        first[++depth] = true;
        closers[depth] = bracket == '{' ? '}' : ']';
    }
    void close(char bracket)
    {
        --depth;
        std::fputc(bracket, out);
    }
    // Closes what is open down to `level` (1: the document's object).
    void closeTo(int level)
    {
        while (depth > level) {
            close(closers[depth]);
        }
    }
    void key(const char* name)
    {
        separate();
        std::fprintf(out, "\"%s\":", name);
        afterKey = true;
    }
    void number(long long value)
    {
        separate();
        std::fprintf(out, "%lld", value);
    }
    void boolean(bool value)
    {
        separate();
        std::fputs(value ? "true" : "false", out);
    }
    void null()
    {
        separate();
        std::fputs("null", out);
    }
    void string(const char* text)
    {
        separate();
        std::fputc('"', out);
        for (const char* p = text; *p != '\0'; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"' || c == '\\') {
                std::fprintf(out, "\\%c", c);
            } else if (c >= 0x20 && c < 0x7F) {
                std::fputc(c, out);
            } else {
                std::fprintf(out, "\\u%04x", c);
            }
        }
        std::fputc('"', out);
    }
    // A path as the system gave it, which is text in UTF-8 wherever the
    // system's names are: valid UTF-8 is written as it is, but for the
    // characters JSON must escape and the C0 and C1 controls (\uNNNN). A
    // byte that is not part of valid UTF-8 is written as the lone
    // surrogate U+DC00 + byte (\udcNN), as Python's surrogateescape reads
    // it; no UTF-8 text holds those, so the bytes can be had back.
    void path(const char* text)
    {
        separate();
        std::fputc('"', out);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
        while (*p != '\0') {
            const int length = utf8Length(p);
            if (length == 0) {
                std::fprintf(out, "\\u%04x", 0xDC00 + *p);
                ++p;
            } else if (*p == '"' || *p == '\\') {
                std::fprintf(out, "\\%c", *p++);
            } else if (*p < 0x20 || *p == 0x7F) {
                std::fprintf(out, "\\u%04x", *p++);
            } else if (*p == 0xC2 && p[1] < 0xA0) {
                std::fprintf(out, "\\u%04x", p[1]);
                p += 2;
            } else {
                std::fwrite(p, 1, static_cast<std::size_t>(length), out);
                p += length;
            }
        }
        std::fputc('"', out);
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
    void flag(const char* name, bool value)
    {
        key(name);
        boolean(value);
    }

    std::FILE* const out;

private:
    void separate()
    {
        if (afterKey) {
            afterKey = false;
        } else if (!first[depth]) {
            std::fputc(',', out);
        }
        first[depth] = false;
    }

    // The document nests 9 deep: file, disks, disk, tracks, track, records,
    // record, findings, finding.
    static constexpr int kMaxDepth = 16;
    bool first[kMaxDepth] = {true};
    char closers[kMaxDepth] = {};
    int depth = 0;
    bool afterKey = false;
};

class JsonListing {
public:
    JsonListing(std::FILE* out, const char* path, int only, bool tracks)
        : json(out), path(path), only(only), tracks(tracks)
    {
    }

    bool failed() const { return std::ferror(json.out) != 0; }
    bool wants(int index) const { return only == kAllDisks || index == only; }
    // The walks of the disks listed and of those before them.
    bool walks(int index) const { return tracks && (only == kAllDisks || index <= only); }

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
        if (file.repeatFrom >= 0) {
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
        if (readError != 0) {
            json.closeTo(1);
            json.field("readError", std::strerror(readError));
        } else {
            json.close(']');
            json.flag("isImage", file.isImage);
            writeFindings(file.findings);
        }
        json.close('}');
        std::fputc('\n', json.out);
    }

    void unreadableDisk(const DiskSurvey& disk)
    {
        json.open('{');
        json.field("index", disk.index);
        json.flag("readable", false);
        json.close('}');
    }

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

    void endDisk(const DiskSurvey& disk)
    {
        // Known once every track is walked: after them.
        if (tracks) {
            json.close(']');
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

    void entry(const DiskSurvey& disk, int track)
    {
        const TableEntry& entry = disk.entries[track];
        json.open('{');
        json.field("index", track);
        json.field("offset", entry.offset);
        json.field("state", entryStateName(entry.state));
        if (entry.state == EntryState::kSameAs) {
            json.field("sameAs", entry.sameAs);
        }
        json.close('}');
    }

    void track(const DiskSurvey& disk, const TrackSurvey& track)
    {
        json.open('{');
        json.field("index", track.index);
        json.field("offset", track.offset);
        json.field("start", track.start);
        json.field("state", isUnformatted(track) ? "unformatted" : "present");
        json.field("end", trackEndName(track));
        if (track.end == TrackEnd::kStopPoint && track.stop != WalkStop::kFull) {
            json.field("joinsDisk", track.joinsDisk);
            json.field("joinsTrack", track.joinsTrack);
        }
        json.key("records");
        json.open('[');
        for (int i = 0; i < track.listed; ++i) {
            const SectorRecord& r = track.records[i];
            json.open('{');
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
            if (sizeFromCode(r.n) >= 0) {
                json.number(sizeFromCode(r.n));
            } else {
                json.null();
            }
            json.close('}');
        }
        json.close(']');
        // Each finding of the records once, with the places of the records
        // that have it, as the text says it.
        json.key("recordFindings");
        json.open('[');
        Findings findings;
        for (int g = 0; g < track.groupCount; ++g) {
            const FindingGroup& group = track.groups[g];
            recordFindings(disk, track, group.first, findings);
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
    void said(const Finding& finding)
    {
        const FindingRow& row = findingRow(finding.code);
        json.field("code", row.code);
        char words[kFindingWordsSize];
        renderFinding(finding, Language::kEnglish, words, sizeof words);
        json.field("message", words);
        json.key("params");
        json.open('{');
        for (int i = 0; i < row.paramCount; ++i) {
            json.field(row.params[i].name, finding.params[i]);
        }
        json.close('}');
    }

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
    const char* path;
    const int only;
    const bool tracks;
};

}  // namespace

bool writeJsonListing(std::FILE* out, D88Image& image, const char* path, Survey& survey)
{
    return writeJsonPart(out, image, path, survey, kAllDisks, true);
}

bool writeJsonPart(std::FILE* out, D88Image& image, const char* path, Survey& survey, int disk,
                   bool tracks)
{
    JsonListing listing(out, path, disk, tracks);
    surveyImage(image, survey, listing);
    return !listing.failed();
}
