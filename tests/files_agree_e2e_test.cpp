// d88info's listing of a disk's files held against what d88get takes out
// of it: on a table of disks of each system built in code, the JSON
// document's files (their host paths and sizes) are the files d88get
// writes, each one's bytes are those the disk was built with, and the text
// lists what the document does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "basic_disks.h"
#include "d88_builder.h"
#include "fat12_builder.h"
#include "hubasic_builder.h"
#include "run_tool.h"

namespace d88test {
namespace {

const ToolCommand& command = toolUnderTest;

// d88get, beside the d88info under test and started the same way.
ToolCommand d88get()
{
    ToolCommand get = command;
    const std::size_t slash = get.tool.find_last_of("/\\");
    const std::string exe =
        get.tool.size() > 4 && get.tool.substr(get.tool.size() - 4) == ".exe" ? ".exe" : "";
    get.tool = get.tool.substr(0, slash + 1) + "d88get" + exe;
    return get;
}

using Files = std::map<std::string, Bytes>;  // host path: bytes

struct Built {
    Bytes image;
    Files files;
};

struct AgreeCase {
    const char* name;
    std::function<Built()> build;
};

void PrintTo(const AgreeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Hu-BASIC: a binary over two clusters, an ASCII file that keeps no size
// (its length its used sectors), a BASIC program named in katakana, a
// deleted entry, and a subdirectory with a file.
Built huBasic(const char* layoutName)
{
    using hutest::EntryFields;
    hutest::HuDisk disk(hutest::layout(layoutName));
    Built out;
    const int root = disk.rootSector();
    int next = disk.layout().reserved;
    EntryFields game;
    game.name = "GAME";
    game.extension = "BIN";
    const Bytes gameBytes = randomBytes(5000, 1);
    next = disk.addFile(root, 0, game, gameBytes, next);
    out.files["GAME.BIN"] = gameBytes;
    EntryFields notes;
    notes.mode = 0x04;
    notes.name = "NOTES";
    notes.extension = "TXT";
    notes.size = 0;
    const Bytes text(static_cast<std::size_t>(3 * hutest::kSector), 'A');
    next = disk.addFile(root, 1, notes, text, next);
    out.files["NOTES.TXT"] = text;
    EntryFields basic;
    basic.mode = 0x02;
    basic.name = "\xB1\xB2\xB3";
    basic.extension = "BAS";
    const Bytes program = randomBytes(300, 2);
    next = disk.addFile(root, 2, basic, program, next);
    out.files["\uFF71\uFF72\uFF73.BAS"] = program;
    EntryFields gone = game;
    gone.mode = 0x00;
    gone.name = "OLD";
    disk.putEntry(root, 3, gone, next);
    const int sub = disk.addDirectory(root, 4, "SUB", next++);
    EntryFields inner;
    inner.name = "INNER";
    inner.extension = "DAT";
    const Bytes innerBytes = randomBytes(4097, 3);
    disk.addFile(sub, 0, inner, innerBytes, next);
    out.files["SUB/INNER.DAT"] = innerBytes;
    out.image = disk.image();
    return out;
}

// N88-BASIC and F-BASIC keep no size: files of whole sectors, whose
// length is their bytes.
Built byteFat(BasicSystem system)
{
    BasicDisk disk(system);
    Built out;
    const bool n88 = system != BasicSystem::kFBasic2D;
    const std::size_t sizes[] = {256, 2048, 9216};
    for (std::size_t i = 0; i < 3; ++i) {
        const Bytes data = randomBytes(sizes[i], static_cast<std::uint32_t>(10 + i));
        const std::string name = "F" + std::to_string(i);
        disk.addFile(name, data, n88 ? 0x01 : 2);
        out.files[name] = data;
    }
    out.image = disk.disk().bytes();
    return out;
}

// FAT12: files in the root and in a subdirectory, an empty one, a long
// name, and a name in Shift-JIS kanji.
Built fat12(const FatLayout& layout)
{
    FatDisk disk(layout, true);
    Built out;
    const Bytes small = randomBytes(100, 20);
    disk.addFile(0, "SMALL", "TXT", small);
    out.files["SMALL.TXT"] = small;
    const int sub = disk.addDirectory(0, "SUB");
    const Bytes large = randomBytes(20000, 21);
    disk.addFile(sub, "LARGE", "BIN", large);
    out.files["SUB/LARGE.BIN"] = large;
    disk.addFile(0, "EMPTY", "", {});
    out.files["EMPTY"] = {};
    const Bytes named = randomBytes(3000, 22);
    disk.addLongNamed(0, u"A long name \u30c6\u30b9\u30c8.text", "ALONGN~1", "TEX", named);
    out.files["A long name \u30c6\u30b9\u30c8.text"] = named;
    const Bytes kanji = randomBytes(700, 23);
    disk.addFile(0, "\x95\x5c\x8e\xa6", "TXT", kanji);  // 表示
    out.files["\u8868\u793a.TXT"] = kanji;
    out.image = disk.d88Bytes();
    return out;
}

const AgreeCase kCases[] = {
    {"HuBasic2D", [] { return huBasic("2D"); }},
    {"HuBasic2DD", [] { return huBasic("2DD"); }},
    {"HuBasic2HD", [] { return huBasic("2HD"); }},
    {"N88Basic2D", [] { return byteFat(BasicSystem::kN88Basic2D); }},
    {"N88Basic2DD", [] { return byteFat(BasicSystem::kN88Basic2DD); }},
    {"N88Basic2HD", [] { return byteFat(BasicSystem::kN88Basic2HD); }},
    {"FBasic2D", [] { return byteFat(BasicSystem::kFBasic2D); }},
    {"Fat12Pc98", [] { return fat12(kPc98Layout); }},
    {"Fat12Of144", [] { return fat12(kLayout144); }},
    {"Fat12Of720", [] { return fat12(kLayout720); }},
};

class FilesAgree : public testing::TestWithParam<AgreeCase> {};

// What d88get wrote under `root`: each regular file's path from there,
// '/' between directories, and its bytes.
Files writtenUnder(const std::string& root)
{
    Files files;
    namespace fs = std::filesystem;
    for (const auto& item : fs::recursive_directory_iterator(fs::u8path(root))) {
        if (item.is_regular_file()) {
            const std::string path = item.path().lexically_relative(fs::u8path(root)).u8string();
            files[path] = readFile(item.path().u8string());
        }
    }
    return files;
}

TEST_P(FilesAgree, ListedFilesAreTheFilesTakenOut)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the host's file names are not the launcher's to compare";
    }
    const Built built = GetParam().build();
    TempDir dir;
    writeFile(dir.file("image.d88"), built.image);

    const ToolRun json = runTool(command, {"--json", dir.file("image.d88")}, dir.path());
    ASSERT_EQ(json.status, 0) << json.err;
    writeFile(dir.file("document.json"), Bytes(json.out.begin(), json.out.end()));
    ToolCommand python;
    python.tool = CHECK_JSON_PYTHON;
    const ToolRun listed =
        runTool(python, {LISTED_FILES_SCRIPT, dir.file("document.json"), "0"}, dir.path());
    ASSERT_EQ(listed.status, 0) << listed.err;

    // The text says what the document says, the schema holds it.
    const ToolRun text = runTool(command, {dir.file("image.d88")}, dir.path());
    ASSERT_EQ(text.status, 0) << text.err;
    writeFile(dir.file("listing.txt"), Bytes(text.out.begin(), text.out.end()));
    const ToolRun check = runTool(
        python,
        {CHECK_JSON_SCRIPT, JSON_SCHEMA, dir.file("document.json"), dir.file("listing.txt")},
        dir.path());
    EXPECT_EQ(check.status, 0) << check.err;

    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    const ToolRun get = runTool(d88get(), {"-C", out, dir.file("image.d88")}, dir.path());
    ASSERT_EQ(get.status, 0) << get.err;
    const Files written = writtenUnder(out);

    std::map<std::string, std::int64_t> sizes;
    std::istringstream lines(listed.out);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        const std::size_t second = line.find('\t', tab + 1);
        ASSERT_NE(second, std::string::npos) << line;
        EXPECT_EQ(line.substr(tab + 1, 1), "1") << line << ": listed as incomplete";
        sizes[line.substr(second + 1)] = std::stoll(line.substr(0, tab));
    }
    std::map<std::string, std::int64_t> writtenSizes;
    for (const auto& [path, bytes] : written) {
        writtenSizes[path] = static_cast<std::int64_t>(bytes.size());
    }
    EXPECT_EQ(sizes, writtenSizes) << "the listing's files and sizes, and d88get's";
    EXPECT_EQ(written, built.files) << "d88get's files and the disk's";
}

INSTANTIATE_TEST_SUITE_P(Disks, FilesAgree, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AgreeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace d88test
