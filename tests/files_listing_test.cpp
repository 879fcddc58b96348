// A disk's file system in d88info's text and JSON, from a model made here
// as a module would make it: the counts and their plurals, free bytes with
// their thousands, each entry's type, flags, size, addresses, date and
// findings, and deleted entries and volume labels as the listing takes
// them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "d88_builder.h"
#include "files/host_name.h"
#include "inspect/files_listing.h"
#include "inspect/json_writer.h"
#include "written_text.h"

namespace d88test {
namespace {

// On the heap: the model is larger than a 32-bit Windows thread's stack.
std::unique_ptr<FileSystem> emptyFat12()
{
    auto fs = std::make_unique<FileSystem>();
    clearFileSystem(*fs);
    fs->type = FileSystemType::kFat12;
    fs->title = "FAT12 2DD";
    // Filled by position, in the order the JSON test spells out: cylinders, heads, sectors per
    // track, first record, size code, sector size, cluster sectors, cluster count, first data
    // sector. A change here must be made in that test's head too.
    fs->geometry = {80, 2, 9, 1, 2, 512, 2, 354, 14};
    // Zero is a known amount and is listed as "0 bytes free"; -1 stands for an amount not known.
    fs->freeBytes = 0;
    return fs;
}

FileEntry entry(const char* type, std::int64_t size, std::int32_t parent = -1)
{
    // Starting from the blank entry leaves what a test does not set as absent: the expected JSON
    // then has no date and no addresses, and "first" is -1.
    FileEntry e = blankFileEntry();
    e.parent = parent;
    std::snprintf(e.type, sizeof e.type, "%s", type);
    e.size = size;
    return e;
}

// A system of every kind of entry: a directory and a file in it, a file of
// every flag, damaged, a deleted file and a volume label.
std::unique_ptr<FileSystem> everyKind()
{
    // The text test and the JSON test both spell this model out in full, so a change to any entry
    // needs both expectations changed.
    auto fs = emptyFat12();
    fs->freeBytes = 1234567;
    addEvidence(*fs, FindingCode::kFatReserved, {0xF9});
    FileEntry dir = entry("DIR", 0);
    dir.directory = true;
    dir.date = {1990, 12, 31, 23, 59, 58};
    // The index returned, 0 for this first entry, becomes A.BIN's parent, so the directory has to
    // be added before its file. It is what makes the path GAMES/A.BIN.
    const int games = addFileEntry(*fs, dir, "GAMES");
    FileEntry a = entry("BIN", 1, games);
    // Zero is a real load address and must be listed as 0x0000, not taken for a missing one.
    a.loadAddress = 0;
    a.execAddress = 0x1234;
    // The stored name bytes are kept apart from the host name: this one byte gives
    // "nameBytes":"41", while entries that set none give an empty string.
    a.stored[0] = 'A';
    a.storedSize = 1;
    addFileEntry(*fs, a, "A.BIN");
    FileEntry b = entry("TXT", 1000);
    b.flags = kFlagReadOnly | kFlagHidden | kFlagSystem | kFlagArchive | kFlagProtected;
    // Shown in the JSON alone, as the number 39; the words for the flags come from `flags`.
    b.attributes = 0x27;
    b.sizeFrom = SizeFrom::kSectors;
    b.complete = false;
    // Year 0 is still a date, and the -1 fields mean that no time is known, so it is listed as
    // 0000-01-02 with nothing after it.
    b.date = {0, 1, 2, -1, -1, -1};
    const int bIndex = addFileEntry(*fs, b, "B.TXT");
    addFileFinding(*fs, bIndex, FindingCode::kChainLoops, {5});
    addFileFinding(*fs, bIndex, FindingCode::kSectorsMissing, {1, 512, 512});
    FileEntry c = entry("BAS", 2);
    // A deleted entry counts as deleted and not among the files. Its text leaves out "incomplete"
    // although `complete` is false, while the JSON gives both.
    c.deleted = true;
    c.complete = false;
    addFileEntry(*fs, c, "C.BAS");
    FileEntry label = entry("", 0);
    // A volume label is in neither the file count nor the directory count: the first line says 2
    // files, for A.BIN and B.TXT. The text does not name this flag; the JSON does.
    label.flags = kFlagVolumeLabel;
    addFileEntry(*fs, label, "DISK");
    return fs;
}

std::string textOf(const FileSystem& fs)
{
    return d88test::writtenText([&fs](std::FILE* file) { writeFilesText(file, fs); });
}

std::string jsonOf(const FileSystem& fs)
{
    // The buffer is shared by all calls, but each result is copied into the returned string, so a
    // later call does not change an earlier one.
    static char dest[1 << 16];
    JsonWriter json(dest, sizeof dest);
    // writeFilesJson writes a "fileSystem" member, which needs an object around it; this brace
    // accounts for the last one in the expected strings.
    json.open('{');
    writeFilesJson(json, fs);
    json.close('}');
    return json.failed() ? "(failed)" : dest;
}

TEST(FilesText, SaysEveryKindOfEntry)
{
    // Only the free bytes get thousands separators: B.TXT's size stays "1000 bytes".
    EXPECT_EQ(textOf(*everyKind()),
              "  files: FAT12 2DD, 2 files, 1 directory, 1 deleted, 1,234,567 bytes free\n"
              "  files: evidence: the FAT's reserved entries hold media byte 0xf9 and an end mark\n"
              "  file GAMES: DIR, 0 bytes, 1990-12-31 23:59:58\n"
              "  file GAMES/A.BIN: BIN, 1 byte, load 0x0000, exec 0x1234\n"
              "  file B.TXT: TXT readOnly hidden system archive protected, 1000 bytes from its "
              "sectors, 0000-01-02, incomplete\n"
              "  file B.TXT: its chain comes back to cluster 5: it ends there\n"
              "  file B.TXT: 1 of its sectors missing from the image: 512 bytes given as zeros, "
              "the first at offset 512\n"
              "  file C.BAS: deleted BAS, 2 bytes\n"
              "  file DISK: , 0 bytes\n");
}

// The first line's counts and free bytes, by the model's numbers.
struct CountsCase {
    const char* name;
    int files;
    int directories;
    // -1 when not known; the line then ends after the counts.
    std::int64_t freeBytes;
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const CountsCase& c, std::ostream* os)
{
    *os << c.name;
}

class FilesCounts : public testing::TestWithParam<CountsCase> {};

TEST_P(FilesCounts, FirstLine)
{
    const CountsCase& c = GetParam();
    auto fs = emptyFat12();
    fs->freeBytes = c.freeBytes;
    for (int i = 0; i < c.directories; ++i) {
        FileEntry dir = entry("DIR", 0);
        dir.directory = true;
        addFileEntry(*fs, dir, ("D" + std::to_string(i)).c_str());
    }
    for (int i = 0; i < c.files; ++i) {
        addFileEntry(*fs, entry("BIN", 0), ("F" + std::to_string(i)).c_str());
    }
    const std::string text = textOf(*fs);
    // The + 1 keeps the newline in the comparison. With no newline at all, npos + 1 wraps to 0 and
    // the empty string fails to match.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.line);
}

// 999 and 1000 lie on either side of the first separator, and 1002003 needs zeros kept inside its
// groups. No files is still said as "0 files", while no directories is left out.
INSTANTIATE_TEST_SUITE_P(
    Model, FilesCounts,
    testing::Values(
        CountsCase{"Nothing", 0, 0, 0, "  files: FAT12 2DD, 0 files, 0 bytes free\n"},
        CountsCase{"OneFile", 1, 0, 999, "  files: FAT12 2DD, 1 file, 999 bytes free\n"},
        CountsCase{"Thousand", 2, 2, 1000,
                   "  files: FAT12 2DD, 2 files, 2 directories, 1,000 bytes free\n"},
        CountsCase{"Millions", 0, 0, 1002003,
                   "  files: FAT12 2DD, 0 files, 1,002,003 bytes free\n"},
        CountsCase{"FreeNotKnown", 1, 1, -1, "  files: FAT12 2DD, 1 file, 1 directory\n"}),
    [](const testing::TestParamInfo<CountsCase>& info) { return info.param.name; });

TEST(FilesText, NoSystemIsNoLine)
{
    auto fs = emptyFat12();
    // The title, geometry and free bytes stay filled in, so the type alone has to silence the
    // listing.
    fs->type = FileSystemType::kNone;
    EXPECT_EQ(textOf(*fs), "");
}

// The system's own findings follow its evidence; an entry's follow it,
// the first entry's too. What lies past the findings counted is none.
TEST(FilesText, TheSystemsFindingsBeforeItsEntries)
{
    auto fs = emptyFat12();
    const int a = addFileEntry(*fs, entry("BIN", 3), "A.BIN");
    // The entry's finding is added before the system's, the reverse of the order expected below,
    // and to entry 0, which must not be confused with the -1 that marks the system's own.
    addFileFinding(*fs, a, FindingCode::kChainLoops, {7});
    addFileFinding(*fs, -1, FindingCode::kFatCopyDiffers, {2, 3});
    // Puts a copy of the system's finding in the slot just past the two counted, leaving the count
    // as it is. A writer that read beyond the count would list the FAT copy's line twice.
    fs->findings[fs->findingCount] = {-1, fs->findings[1].finding};
    const std::string json = jsonOf(*fs);
    EXPECT_NE(json.find("\"full\":false,\"findings\":[{\"code\":\"fatCopyDiffers\",\"message\":"
                        "\"FAT copy 2 differs from the first in 3 entries: the first is read\","
                        "\"params\":{\"copy\":2,\"entries\":3}}],\"files\":["),
              std::string::npos)
        << json;
    EXPECT_EQ(textOf(*fs),
              "  files: FAT12 2DD, 1 file, 0 bytes free\n"
              "  files: FAT copy 2 differs from the first in 3 entries: the first is "
              "read\n"
              "  file A.BIN: BIN, 3 bytes\n"
              "  file A.BIN: its chain comes back to cluster 7: it ends there\n");
}

TEST(FilesJson, SaysEveryKindOfEntry)
{
    const std::string json = jsonOf(*everyKind());
    const std::string head =
        "{\"fileSystem\":{\"type\":\"fat12\",\"title\":\"FAT12 2DD\",\"evidence\":[{\"code\":"
        "\"fatReserved\",\"message\":\"the FAT's reserved entries hold media byte 0xf9 and an end "
        "mark\",\"params\":{\"media\":249}}],\"geometry\":{\"cylinders\":80,\"heads\":2,"
        "\"sectorsPerTrack\":9,\"firstRecord\":1,\"sizeCode\":2,\"sectorSize\":512,"
        "\"clusterSectors\":2,\"clusterCount\":354,\"firstDataSector\":14},\"freeBytes\":1234567,"
        "\"full\":false,\"findings\":[],\"files\":[";
    // This has to stop the test on a mismatch: substr below throws if the document is shorter than
    // the head.
    ASSERT_EQ(json.substr(0, head.size()), head) << json;
    const std::string files = json.substr(head.size());
    const std::string games =
        "{\"name\":\"GAMES\",\"nameBytes\":\"\",\"path\":\"GAMES\",\"parent\":-1,\"directory\":"
        "true,"
        "\"deleted\":false,\"type\":\"DIR\",\"size\":0,\"sizeFrom\":\"directory\",\"complete\":"
        "true,"
        "\"attributes\":0,\"flags\":[],\"first\":-1,\"date\":\"1990-12-31T23:59:58\","
        "\"findings\":[]}";
    // A.BIN has address members but no date, and GAMES the reverse: members for unknown values are
    // left out, except "first", which is written as -1. The exec address 0x1234 appears in
    // decimal, 4660.
    const std::string a =
        "{\"name\":\"A.BIN\",\"nameBytes\":\"41\",\"path\":\"GAMES/A.BIN\",\"parent\":0,"
        "\"directory\":false,\"deleted\":false,\"type\":\"BIN\",\"size\":1,\"sizeFrom\":"
        "\"directory\",\"complete\":true,\"attributes\":0,\"flags\":[],\"first\":-1,"
        "\"loadAddress\":0,\"execAddress\":4660,\"findings\":[]}";
    const std::string b =
        "{\"name\":\"B.TXT\",\"nameBytes\":\"\",\"path\":\"B.TXT\",\"parent\":-1,\"directory\":"
        "false,"
        "\"deleted\":false,\"type\":\"TXT\",\"size\":1000,\"sizeFrom\":\"sectors\",\"complete\":"
        "false,\"attributes\":39,\"flags\":[\"readOnly\",\"hidden\",\"system\",\"archive\","
        "\"protected\"],\"first\":-1,\"date\":\"0000-01-02\",\"findings\":[{\"code\":"
        "\"chainLoops\",\"message\":\"its chain comes back to cluster 5: it ends there\","
        "\"params\":{\"cluster\":5}},{\"code\":\"sectorsMissing\",\"message\":\"1 of its sectors "
        "missing from the image: 512 bytes given as zeros, the first at offset 512\",\"params\":"
        "{\"sectors\":1,\"bytes\":512,\"offset\":512}}]}";
    const std::string c =
        "{\"name\":\"C.BAS\",\"nameBytes\":\"\",\"path\":\"C.BAS\",\"parent\":-1,\"directory\":"
        "false,"
        "\"deleted\":true,\"type\":\"BAS\",\"size\":2,\"sizeFrom\":\"directory\",\"complete\":"
        "false,"
        "\"attributes\":0,\"flags\":[],\"first\":-1,\"findings\":[]}";
    const std::string label =
        "{\"name\":\"DISK\",\"nameBytes\":\"\",\"path\":\"DISK\",\"parent\":-1,\"directory\":false,"
        "\"deleted\":false,\"type\":\"\",\"size\":0,\"sizeFrom\":\"directory\",\"complete\":true,"
        "\"attributes\":0,\"flags\":[\"volumeLabel\"],\"first\":-1,\"findings\":[]}";
    // The closing "]}}" ends the files list, the file system and the object that jsonOf opens.
    EXPECT_EQ(files, games + "," + a + "," + b + "," + c + "," + label + "]}}");
}

TEST(FilesJson, FreeBytesNotKnownAndNoSystem)
{
    auto fs = emptyFat12();
    fs->freeBytes = -1;
    addFileFinding(*fs, -1, FindingCode::kFatCopyDiffers, {2, 3});
    const std::string json = jsonOf(*fs);
    // An unknown amount is null in the JSON, so a reader can tell it from 0; the text leaves the
    // phrase out.
    EXPECT_NE(json.find("\"freeBytes\":null,\"full\":false,\"findings\":[{\"code\":"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"files\":[]}}"), std::string::npos) << json;
    // The same model, its finding included, must shrink to null once its type says there is no
    // system.
    fs->type = FileSystemType::kNone;
    EXPECT_EQ(jsonOf(*fs), "{\"fileSystem\":null}");
}

}  // namespace
}  // namespace d88test
