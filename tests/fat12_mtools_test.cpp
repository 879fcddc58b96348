// Debian's mtools as the trusted reader of FAT12: a disk mtools made and
// filled, and one the tests' builder made, each read by both, as raw
// sectors by mtools and as a D88 image by ours. The paths, the sizes, the
// free bytes and every file's bytes must agree. Skipped where mtools is
// not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "fat12_builder.h"
#include "files/file_systems.h"
#include "files/host_name.h"
#include "test_image.h"

namespace {

using d88test::Bytes;
using d88test::FatDisk;
using d88test::FatLayout;
using d88test::TempDir;
using d88test::TestImage;

// mtools is a Debian program: a Windows build of the tests does without
// it, and without a shell's pipes.
FILE* openPipe(const std::string& command)
{
#ifdef _WIN32
    static_cast<void>(command);
    return nullptr;
#else
    // The commands are the test's own, their paths quoted.
    return popen(command.c_str(), "r");  // NOLINT(cert-env33-c)
#endif
}

int closePipe(FILE* pipe)
{
#ifdef _WIN32
    static_cast<void>(pipe);
    return -1;
#else
    return pclose(pipe);
#endif
}

bool haveMtools()
{
#ifdef _WIN32
    return false;
#else
    // The shell finds the programs as a user's would.
    return std::system(  // NOLINT(cert-env33-c)
               "command -v mdir > /dev/null 2>&1 && command -v mcopy > /dev/null 2>&1") == 0;
#endif
}

std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// A command's standard output; its status in `status`.
std::string run(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = openPipe("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0 " + command);
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, got);
    }
    status = closePipe(pipe);
    return out;
}

FileSystem& model()
{
    static FileSystem fs;
    return fs;
}

bool collect(void* context, const std::uint8_t* bytes, int size)
{
    static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), bytes, bytes + size);
    return true;
}

struct MtoolsCase {
    const char* name;
    const FatLayout* layout;
    const char* format;  // mformat's options; null: the builder makes the disk
};

void PrintTo(const MtoolsCase& c, std::ostream* os)
{
    *os << c.name;
}

class Mtools : public testing::TestWithParam<MtoolsCase> {};

TEST_P(Mtools, AgreesWithOurListingAndBytes)
{
    // A Windows build has none: cppcheck reads that configuration too.
    // cppcheck-suppress knownConditionTrueFalse
    if (!haveMtools()) {
        GTEST_SKIP() << "mtools is not installed (Debian: mtools): FAT12 is not held against it";
    }
    const MtoolsCase& c = GetParam();
    TempDir dir;
    const std::string raw = dir.file("disk.img");
    int status = 0;
    FatDisk disk(*c.layout, true);
    if (c.format != nullptr) {
        run(std::string("mformat -C ") + c.format + " -i " + quoted(raw) + " ::", status);
        ASSERT_EQ(status, 0);
        // Files of their own: a long name, a subdirectory two deep, an
        // empty file, one of several clusters.
        const std::string in = dir.file("in");
        std::filesystem::create_directories(in + "/Sub Dir/deeper");
        d88test::writeFile(in + "/Long Name of a File.txt", d88test::randomBytes(5000, 11));
        d88test::writeFile(in + "/SHORT.BIN", d88test::randomBytes(1, 12));
        d88test::writeFile(in + "/empty", {});
        d88test::writeFile(in + "/Sub Dir/deeper/x.dat", d88test::randomBytes(20000, 13));
        d88test::writeFile(in + "/Sub Dir/README", d88test::randomBytes(1024, 14));
        run("mcopy -s -i " + quoted(raw) + " " + quoted(in) + "/* ::", status);
        ASSERT_EQ(status, 0);
        disk.setRaw(d88test::readFile(raw));
    } else {
        disk.addFile(0, "SMALL", "TXT", d88test::randomBytes(100, 15));
        const int sub = disk.addDirectory(0, "SUB");
        disk.addLongNamed(sub, u"A Longer Name.data", "ALONGE~1", "DAT",
                          d88test::randomBytes(3 * disk.clusterBytes() + 5, 16));
        disk.addFile(sub, "EMPTY", "", {});
        d88test::writeFile(raw, disk.raw());
    }

    // mtools' paths, ours the same; directories end in '/'.
    const std::string listing = run("mdir -/ -a -b -i " + quoted(raw) + " ::", status);
    ASSERT_EQ(status, 0) << listing;
    std::set<std::string> theirs;
    for (std::size_t at = 0; at < listing.size();) {
        const std::size_t end = listing.find('\n', at);
        std::string line = listing.substr(at, end - at);
        at = end == std::string::npos ? listing.size() : end + 1;
        if (line.rfind("::/", 0) == 0) {
            theirs.insert(line.substr(3));
        }
    }
    TestImage file(disk.d88Bytes());
    FileSystem& fs = model();
    ASSERT_TRUE(findFileSystem(file.image, fs));
    std::set<std::string> ours;
    for (int i = 0; i < fs.entryCount; ++i) {
        const FileEntry& e = fs.entries[i];
        if (!e.deleted && (e.flags & kFlagVolumeLabel) == 0) {
            ours.insert(std::string(entryPath(fs, e)) + (e.directory ? "/" : ""));
        }
    }
    EXPECT_EQ(ours, theirs);

    // Every file's bytes as mcopy takes them out.
    const std::string out = dir.file("out");
    std::filesystem::create_directories(out);
    run("mcopy -s -n -i " + quoted(raw) + " '::*' " + quoted(out), status);
    ASSERT_EQ(status, 0);
    int files = 0;
    for (int i = 0; i < fs.entryCount; ++i) {
        const FileEntry& e = fs.entries[i];
        if (e.deleted || e.directory || (e.flags & kFlagVolumeLabel) != 0) {
            continue;
        }
        Bytes bytes;
        const FileSystemModule* module = fileSystemModule(fs.type);
        module->read(file.image, fs, i, collect, &bytes, nullptr, nullptr);
        EXPECT_TRUE(e.complete) << entryPath(fs, e);
        EXPECT_EQ(bytes, d88test::readFile(out + "/" + entryPath(fs, e))) << entryPath(fs, e);
        ++files;
    }
    EXPECT_GE(files, 3);

    // The free bytes mdir says last: "1 456 128 bytes free".
    const std::string full = run("mdir -/ -a -i " + quoted(raw) + " ::", status);
    const std::size_t freeAt = full.rfind(" bytes free");
    ASSERT_NE(freeAt, std::string::npos) << full;
    std::size_t from = full.rfind('\n', freeAt) + 1;
    std::string digits;
    for (std::size_t i = from; i < freeAt; ++i) {
        if (full[i] >= '0' && full[i] <= '9') {
            digits += full[i];
        }
    }
    EXPECT_EQ(fs.freeBytes, std::stoll(digits));
}

// clang-format off
const MtoolsCase kMtoolsCases[] = {
    {"Mformat144", &d88test::kLayout144, "-f 1440"},
    {"Mformat720", &d88test::kLayout720, "-f 720"},
    {"MformatPc98", &d88test::kPc98Layout, "-t 77 -h 2 -s 8 -S 3"},
    {"Builder144", &d88test::kLayout144, nullptr},
    {"Builder720", &d88test::kLayout720, nullptr},
    {"BuilderPc98", &d88test::kPc98Layout, nullptr},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fat12, Mtools, testing::ValuesIn(kMtoolsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
