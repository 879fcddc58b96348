// d88info as a user runs it: the JSON document, checked against the text
// and the schema, golden documents, and the file's and media's facts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "d88info_e2e.h"
#include "fault_injection.h"
#include "run_tool.h"
#include "wexelcut_version.h"

namespace d88test {

namespace {

const ToolCommand& command = toolUnderTest;

// ---- --json --------------------------------------------------------------------

// tests/check_json.py, which validates a document against
// doc/d88info.schema.json, with the arguments given after the schema.
ToolRun checkJson(std::vector<std::string> args, const TempDir& dir)
{
    ToolCommand python;
    python.tool = CHECK_JSON_PYTHON;
    args.insert(args.begin(), {CHECK_JSON_SCRIPT, JSON_SCHEMA});
    return runTool(python, args, dir.path());
}

// The JSON document of each image parses (with Python's json module) and
// holds the same facts as the text listing, which it is checked against.
TEST_P(Json, ParsesAndMatchesTheText)
{
    const InfoCase& p = GetParam();
    if (!p.image || p.status != 0 || p.args != std::vector<std::string>{"IMAGE"}) {
        GTEST_SKIP() << "not a listing";
    }
    TempDir dir;
    const std::string image = dir.file("image.d88");
    writeFile(image, p.image());
    const ToolRun listing = runTool(command, {image}, dir.path());
    const ToolRun document = runTool(command, {"--json", image}, dir.path());
    ASSERT_EQ(document.status, 0);
    EXPECT_EQ(document.err, "");
    writeFile(dir.file("listing.txt"), Bytes(listing.out.begin(), listing.out.end()));
    writeFile(dir.file("document.json"), Bytes(document.out.begin(), document.out.end()));

    const ToolRun check = checkJson({dir.file("document.json"), dir.file("listing.txt")}, dir);
    EXPECT_EQ(check.status, 0) << check.err;
}

// Track 0 of three records; track 1 starts at its second, and is listed
// there.
Bytes joinsImage()
{
    Disk disk;
    disk.tracks[0] = plainTrack(0, 3);
    disk.trackOffsets[1] = 0x2B0 + 16 + 256;
    return disk.bytes();
}

// Names are JSON strings whose every byte outside printable ASCII is
// \u00NN: users' tools read them back byte for byte.
TEST(Json, NameBytesAreEscaped)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), layoutsImage());
    const ToolRun run = runTool(command, {"--json", dir.file("image.d88")}, dir.path());
    EXPECT_NE(run.out.find("\"name\":\"A B\\u001f\\u007f\""), std::string::npos);
}

// Golden documents of a few small images, every key and value pinned: what
// users' scripts read.
struct GoldenCase {
    const char* name;
    std::function<Bytes()> image;
};

void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.name;
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, DocumentIsAsPinned)
{
    TempDir dir;
    const std::string image = dir.file("image.d88");
    writeFile(image, GetParam().image());
    const ToolRun document = runTool(command, {"--json", image}, dir.path());
    ASSERT_EQ(document.status, 0);
    writeFile(dir.file("document.json"), Bytes(document.out.begin(), document.out.end()));
    const std::string golden = std::string(GOLDEN_DIR) + "/" + GetParam().name + ".json";
    const ToolRun check = checkJson({dir.file("document.json"), "--golden", golden}, dir);
    EXPECT_EQ(check.status, 0) << check.err;
}

// A table: one row to a line.
// clang-format off
const GoldenCase kGoldenCases[] = {
    {"empty-boot", emptyBootImage},
    {"older-header", olderHeaderImage},
    {"layouts", layoutsImage},
    {"joins", joinsImage},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(D88info, Golden, testing::ValuesIn(kGoldenCases), [](const auto& info) {
    std::string name = info.param.name;
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    return name;
});

// ---- The file's facts -------------------------------------------------------------

// The file's line and the document's top level: how many disks, and, for a
// file that holds more after its 64th, how many bytes follow them, not
// listed. The 64th disk does not say it again.
struct FileCase {
    const char* name;
    int disks;          // of 960 bytes each
    std::size_t extra;  // bytes after them
    const char* line;
    const char* top;  // the document's fields after "file"
};

void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileFacts : public testing::TestWithParam<FileCase> {};

TEST_P(FileFacts, SaidAtTheFilesLevel)
{
    const FileCase& p = GetParam();
    Disk disk;
    disk.tracks[0] = plainTrack(0, 1);
    Bytes bytes = concat(std::vector<Bytes>(static_cast<std::size_t>(p.disks), disk.bytes()));
    bytes.resize(bytes.size() + p.extra);
    TempDir dir;
    const std::string image = dir.file("image.d88");
    writeFile(image, bytes);

    const ToolRun listing = runTool(command, {image}, dir.path());
    ASSERT_EQ(listing.status, 0);
    EXPECT_EQ(listing.out.substr(0, listing.out.find('\n') + 1), command.text(p.line));
    int disks = 0;
    for (std::size_t at = 0; at < listing.out.size(); at = listing.out.find('\n', at) + 1) {
        disks += listing.out.compare(at, 5, "disk ") == 0 ? 1 : 0;
        EXPECT_NE(listing.out.compare(at, 8, "  disk: "), 0) << listing.out.substr(at, 80);
    }
    EXPECT_EQ(disks, std::min(p.disks, 64));

    const ToolRun document = runTool(command, {"--json", image}, dir.path());
    ASSERT_EQ(document.status, 0);
    // Right after the path, whatever its form.
    EXPECT_EQ(document.out.rfind("{\"format\":3,\"file\":\"", 0), 0u);
    EXPECT_NE(document.out.find(p.top), std::string::npos) << document.out.substr(0, 200);
    EXPECT_EQ(document.out.find(p.top), document.out.find(",\"size\":"));
    writeFile(dir.file("listing.txt"), Bytes(listing.out.begin(), listing.out.end()));
    writeFile(dir.file("document.json"), Bytes(document.out.begin(), document.out.end()));
    const ToolRun check = checkJson({dir.file("document.json"), dir.file("listing.txt")}, dir);
    EXPECT_EQ(check.status, 0) << check.err;
}

// A table: one row to a line.
// clang-format off
const FileCase kFileCases[] = {
    {"TwoHundredDisks", 200, 0, "file: 192000 bytes, 64 disks listed; the file holds 130560 more bytes after them\n",
     ",\"size\":192000,\"diskCount\":64,\"bytesNotListed\":130560,\"repeatFrom\":null,\"disks\":[{\"index\":0,"},
    {"OneByteAfter64", 64, 1, "file: 61441 bytes, 64 disks listed; the file holds 1 more byte after them\n",
     ",\"size\":61441,\"diskCount\":64,\"bytesNotListed\":1,\"repeatFrom\":null,\"disks\":[{\"index\":0,"},
    {"Exactly64", 64, 0, "file: 61440 bytes, 64 disks\n", ",\"size\":61440,\"diskCount\":64,\"bytesNotListed\":0,\"repeatFrom\":null,\"disks\":[{"},
    {"ThreeDisks", 3, 0, "file: 2880 bytes, 3 disks\n", ",\"size\":2880,\"diskCount\":3,\"bytesNotListed\":0,\"repeatFrom\":null,\"disks\":[{"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(D88info, FileFacts, testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A size of 0 leads the scan back to the same header, which fills every
// slot left: the disk is listed once, and the rest said in a line, so that
// 688 bytes do not list as 64 disks.
TEST(FileFacts, ASizeOf0IsSaidOnce)
{
    Bytes looping(0x2B0, 0);  // every entry 0, and a size of 0
    Disk first;
    first.tracks[0] = plainTrack(0, 1);
    const struct {
        Bytes bytes;
        const char* line;
        int listed;
    } cases[] = {
        {looping,
         "file: 688 bytes, 64 disks; disks 1-63 the header of disk 0 again, as its size of 0 "
         "leads back to it\n",
         1},
        {concat({first.bytes(), looping}),
         "file: 1648 bytes, 64 disks; disks 2-63 the header of disk 1 again, as its size of 0 "
         "leads back to it\n",
         2},
        // Only the last slot repeats.
        {concat({concat(std::vector<Bytes>(62, first.bytes())), looping}),
         "file: 60208 bytes, 64 disks; disk 63 the header of disk 62 again, as its size of 0 "
         "leads back to it\n",
         63},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir.file("image.d88"), c.bytes);
        const ToolRun listing = runTool(command, {dir.file("image.d88")}, dir.path());
        ASSERT_EQ(listing.status, 0);
        EXPECT_EQ(listing.out.substr(0, listing.out.find('\n') + 1), command.text(c.line));
        EXPECT_EQ(listing.out.find("disk " + std::to_string(c.listed) + ":"), std::string::npos);
        const ToolRun document = runTool(command, {"--json", dir.file("image.d88")}, dir.path());
        ASSERT_EQ(document.status, 0);
        EXPECT_NE(document.out.find(",\"diskCount\":64,\"bytesNotListed\":0,\"repeatFrom\":" +
                                    std::to_string(c.listed) + ","),
                  std::string::npos);
        EXPECT_LT(document.out.size(), 24 * c.bytes.size());
        writeFile(dir.file("listing.txt"), Bytes(listing.out.begin(), listing.out.end()));
        writeFile(dir.file("document.json"), Bytes(document.out.begin(), document.out.end()));
        const ToolRun check = checkJson({dir.file("document.json"), dir.file("listing.txt")}, dir);
        EXPECT_EQ(check.status, 0) << check.err;
    }
}

// The media byte's names, and the write-protect byte as it is when it is
// neither of the two values the format gives it.
struct MediaCase {
    int media;
    int protect;
    const char* line;
};

class Media : public testing::TestWithParam<MediaCase> {};

TEST_P(Media, NamesTheMedia)
{
    Disk disk;
    disk.media = static_cast<std::uint8_t>(GetParam().media);
    disk.writeProtect = static_cast<std::uint8_t>(GetParam().protect);
    TempDir dir;
    writeFile(dir.file("image.d88"), disk.bytes());
    const ToolRun run = runTool(command, {dir.file("image.d88")}, dir.path());
    EXPECT_EQ(run.out.substr(0, run.out.find('\n', run.out.find('\n') + 1) + 1),
              command.text(std::string("file: 688 bytes, 1 disk\n") + GetParam().line));
}

// A table: one row to a line.
// clang-format off
const MediaCase kMediaCases[] = {
    {0x00, 0x00, "disk 0: name \"\", media 0x00 (2D), not write-protected, 688 bytes\n"},
    {0x10, 0x10, "disk 0: name \"\", media 0x10 (2DD), write-protected, 688 bytes\n"},
    {0x20, 0x00, "disk 0: name \"\", media 0x20 (2HD), not write-protected, 688 bytes\n"},
    {0x30, 0x00, "disk 0: name \"\", media 0x30 (1D), not write-protected, 688 bytes\n"},
    {0x40, 0x01, "disk 0: name \"\", media 0x40 (1DD), write-protect byte 0x01, 688 bytes\n"},
    {0x50, 0x00, "disk 0: name \"\", media 0x50 (unknown), not write-protected, 688 bytes\n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(D88info, Media, testing::ValuesIn(kMediaCases));

}  // namespace
}  // namespace d88test
