// d88info as a user runs it: output in proportion to the image, what
// cannot serve as an image or an output, and failing calls.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "d88info_e2e.h"
#include "failing_calls.h"
#include "fault_injection.h"
#include "inspect/listing.h"
#include "reader/d88_image.h"
#include "run_tool.h"
#include "wexelcut_version.h"

namespace d88test {

namespace {

const ToolCommand& command = toolUnderTest;

// A crafted image of 1 MiB: its 164 table entries lead to successive
// records of one chain of 65,535 records with no data, whose R and status
// alternate, so that no two neighbours are alike. Each record is listed
// under track 0; each other track lists its first and names the rest.
Bytes chainOfAlternatingRecords()
{
    Disk disk;
    Track chain(65535);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        chain[i].r = static_cast<std::uint8_t>(1 + i % 2);
        chain[i].n = 0;
        chain[i].status = static_cast<std::uint8_t>(i % 2 == 0 ? 0 : 0xB0);
    }
    disk.tracks[0] = chain;
    for (int track = 1; track < 164; ++track) {
        disk.trackOffsets[track] = 0x2B0 + 16 * static_cast<std::uint32_t>(track);
    }
    return disk.bytes();
}

// The same chain, its 164 entries a byte apart: each walk's headers lie
// across those of the walks before it.
Bytes chainWalkedAByteApart()
{
    Bytes bytes = chainOfAlternatingRecords();
    for (std::size_t track = 1; track < 164; ++track) {
        const std::uint32_t offset = 0x2B0 + static_cast<std::uint32_t>(track);
        for (std::size_t i = 0; i < 4; ++i) {
            bytes[0x20 + 4 * track + i] = static_cast<std::uint8_t>(offset >> (8 * i));
        }
    }
    return bytes;
}

// One track of 65,493 records of 16 bytes, each with six or seven findings
// that alternate from record to record (R, the read status, the marks),
// and a sector count of its own, so that no two records are alike.
Bytes recordsFullOfFindings()
{
    Disk disk;
    Track track(65493);
    for (std::size_t i = 0; i < track.size(); ++i) {
        Sector& s = track[i];
        s.c = static_cast<std::uint8_t>(5 + i % 2);
        s.r = static_cast<std::uint8_t>(1 + i % 2);
        s.n = 0;
        s.count = static_cast<int>(i + 2);  // never its own place: the file ends the walk
        s.status = static_cast<std::uint8_t>(i % 2 == 0 ? 0xB0 : 0xA0);
        s.deleted = static_cast<std::uint8_t>(i % 2 == 0 ? 0x10 : 0x01);
        s.density = static_cast<std::uint8_t>(i % 2 == 0 ? 0x40 : 0x01);
    }
    disk.tracks[0] = track;
    return disk.bytes();
}

// Two or three lines of some 60 bytes for each 16-byte record, and a few
// lines for each other track: 13 bytes of text for a byte of the image;
// some 420 bytes of JSON for each record, its fields with the facts they
// give: 27 for a byte.
TEST(Output, InProportionToTheImage)
{
    for (const auto& image :
         {chainOfAlternatingRecords, chainWalkedAByteApart, recordsFullOfFindings}) {
        TempDir dir;
        const Bytes bytes = image();
        writeFile(dir.file("image.d88"), bytes);
        const ToolRun listing = runTool(command, {dir.file("image.d88")}, dir.path());
        ASSERT_EQ(listing.status, 0);
        EXPECT_LE(listing.out.size(), kTextPerByte * bytes.size() + kListingShortest);
        const ToolRun json = runTool(command, {"--json", dir.file("image.d88")}, dir.path());
        ASSERT_EQ(json.status, 0);
        EXPECT_LE(json.out.size(), kJsonPerByte * bytes.size() + kListingShortest);
        std::printf("image of %zu bytes: text %zu, JSON %zu\n", bytes.size(), listing.out.size(),
                    json.out.size());
    }
    TempDir dir;
    writeFile(dir.file("image.d88"), chainOfAlternatingRecords());
    const ToolRun listing = runTool(command, {dir.file("image.d88")}, dir.path());
    // Each later track is the same chain entered one record further on:
    // its records are referred to, never listed again.
    EXPECT_NE(listing.out.find(command.text("  track   1 sectors 1-65534: track 0's sectors "
                                            "2-65535, listed there\n")),
              std::string::npos);
    EXPECT_NE(listing.out.find(command.text("  track 163 sectors 1-65372: track 0's sectors "
                                            "164-65535, listed there\n")),
              std::string::npos);
}

TEST(Output, FullDeviceFails)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), wexelDisk().bytes());
    for (const char* mode : {"", "--json"}) {
        RunOptions full;
        full.outPath = "/dev/full";
        std::vector<std::string> args = {dir.file("image.d88")};
        if (*mode != '\0') {
            args.insert(args.begin(), mode);
        }
        const ToolRun run = runTool(command, args, dir.path(), full);
        EXPECT_EQ(run.status, 1) << mode;
        EXPECT_EQ(run.err, command.text("d88info: standard output: No space left on device\n"))
            << mode;
    }
}

// What cannot serve as an image is said with the system's reason, whose
// words differ from one C library to the next.
void expectRefused(const std::string& path, const std::string& cwd)
{
    const ToolRun run = runTool(command, {path}, cwd);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string start = "d88info: " + path + ": ";
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
    EXPECT_GT(run.err.size(), command.text(start + "\n").size()) << run.err;
}

TEST(Open, DirectoryIsRefused)
{
    TempDir dir;
    expectRefused(dir.path(), dir.path());
}

TEST(Open, FifoIsRefused)
{
    TempDir dir;
    const HeldFifo fifo(dir.file("image.d88"));
    ASSERT_TRUE(fifo.ready);
    expectRefused(dir.file("image.d88"), dir.path());
}

// Names outside any ANSI code page, and names that a code page's best fit
// would turn into another file's (Łodz into Lodz, straße into strase): each
// opens its own file, never the decoy beside it. A Windows program is
// handed the names as Unicode, through the launcher; under Wine the UTF-8
// locale gives it the ANSI code page 1252.
TEST(Open, NamesOutsideTheCodePage)
{
    TempDir dir;
    const Bytes wexel = wexelDisk().bytes();
    writeFile(dir.file("Lodz.d88"), oddDisk().bytes());
    writeFile(dir.file("strase.d88"), oddDisk().bytes());
    RunOptions utf8;
    utf8.locale = "C.UTF-8";
    for (const char* name :
         {u8"ディスク.d88", u8"😀.d88", u8"Ελ.d88", u8"Łodz.d88", u8"straße.d88"}) {
        writeFile(dir.file(name), wexel);
        const ToolRun run = runToolUnicode(command, {name}, dir.path(), utf8);
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n', run.out.find('\n') + 1) + 1),
                  command.text("file: 348848 bytes, 1 disk\n"
                               "disk 0: name \"WEXEL\", media 0x00 (2D), not write-protected, "
                               "348848 bytes\n"))
            << name;
    }
}

// A FIFO with no writer, and devices that never end: refused at once, as
// an image that cannot be opened.
TEST(Open, FifoWithoutWriterAndDevicesAreRefused)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the host's devices and FIFOs are not the launcher's files";
    }
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo.d88").c_str(), 0600), 0);
    for (const std::string& path : {dir.file("fifo.d88"), std::string("/dev/zero"),
                                    std::string("/dev/urandom"), std::string("/dev/null")}) {
        const ToolRun run = runTool(command, {path}, dir.path());
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_EQ(run.out, "") << path;
        EXPECT_EQ(run.err, command.text("d88info: " + path + ": Illegal seek\n")) << path;
    }
}

// Control characters in a path reach the terminal escaped.
TEST(Open, ControlCharactersInAPathAreEscaped)
{
    TempDir dir;
    const ToolRun run = runTool(command, {"\x1b[31mred\x7f.d88"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("d88info: \\x1b[31mred\\x7f.d88: ", 0), 0u) << run.err;
}

TEST(Output, HelpAndVersionThatCannotBeWrittenFail)
{
    for (const char* option : {"--help", "--version"}) {
        RunOptions full;
        full.outPath = "/dev/full";
        TempDir dir;
        const ToolRun run = runTool(command, {option}, dir.path(), full);
        EXPECT_EQ(run.status, 1) << option;
        EXPECT_EQ(run.err, command.text("d88info: standard output: No space left on device\n"))
            << option;
    }
}

TEST(Open, ReadErrorIsSaid)
{
    const std::string path = readErrorPath(command);
    if (path.empty()) {
        GTEST_SKIP() << "no path whose read fails here";
    }
    TempDir dir;
    const ToolRun run = runTool(command, {path}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "d88info: " + path + ": Input/output error\n");
    // The document closes where it stood, with the reason.
    const ToolRun json = runTool(command, {"--json", path}, dir.path());
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out, "{\"format\":3,\"file\":\"" + path +
                            "\",\"size\":0,\"diskCount\":0,\"bytesNotListed\":0,\"repeatFrom\":"
                            "null,\"disks\":[],\"readError\":\"Input/output error\"}\n");
}

// The calls through which d88info reaches its image are the ones its
// table of system calls makes, each of them: the program under strace
// makes as many of each kind as the table counts for the same listing
// here, so that failing the table's calls fails every call a drive could
// fail (the fault tests, tests/listing_faults_test.cpp).
TEST(Faults, EveryCallOnAFileIsOneOfTheTables)
{
    if (!faultsCanBeInjected(command)) {
        GTEST_SKIP() << "strace cannot run the program here";
    }
    TempDir images;
    const std::string image = writeSpreadImage(images);
    const std::map<std::string, int> calls = tracedCalls(command, {image}, images.path(), image);

    std::FILE* out = std::fopen(images.file("listing").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    arm({});
    {
        // The listing as the program makes it, with its buffers.
        static char streamBuffer[D88Image::kStreamBufferSize];
        static Survey survey;
        D88Image reader;
        reader.setStreamBuffer(streamBuffer, sizeof streamBuffer);
        reader.setSystemCalls(failingCalls());
        ASSERT_TRUE(reader.open(image.c_str()));
        std::vector<std::uint64_t> storage(surveyWords(reader.fileSize()));
        survey.storage = storage.data();
        survey.storageWords = storage.size();
        EXPECT_TRUE(writeTextListing(out, reader, survey));
        survey.storage = nullptr;
        survey.storageWords = 0;
    }
    std::fclose(out);
    const std::map<std::string, int> counted = kindsOf(callCounts());
    EXPECT_EQ(calls, counted);
    EXPECT_GT(counted.at("pread"), 3) << "the image is read in pieces";
    std::string figures;
    for (const auto& [kind, count] : calls) {
        figures += " " + kind + " " + std::to_string(count);
    }
    RecordProperty("calls", figures);
}

// A write that fails loses what the stream held: the listing ends there,
// text or JSON, and nothing written after it reaches the output with the
// gap before it, whichever of its writes fails, once or from then on.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define WEXELCUT_UNDER_TSAN
#endif
#endif

TEST(Faults, AFailedWriteEndsTheListing)
{
    if (!faultsCanBeInjected(command)) {
        GTEST_SKIP() << "strace cannot run the program here";
    }
#if defined(__SANITIZE_THREAD__) || defined(WEXELCUT_UNDER_TSAN)
    // ThreadSanitizer's runtime writes files of its own: the Nth write is
    // not the listing's.
    GTEST_SKIP() << "the sanitizer's own writes are counted with the listing's";
#endif
    TempDir images;
    const std::string image = writeFaultImage(images);
    TempDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{image}, std::vector<std::string>{"--json", image}}) {
        const ToolRun reference = runTool(command, args, dir.path());
        ASSERT_EQ(reference.status, 0) << reference.err;
        const std::map<std::string, int> counts = countCalls(command, args, dir.path(), {"write"});
        ASSERT_GT(counts.at("write"), 1) << args.front() << ": the listing fits one write";
        for (const Fault& fault : everyFault(counts)) {
            const ToolRun run = runWithFault(command, args, dir.path(), fault);
            EXPECT_EQ(run.status, 1) << args.front() << " " << fault.describe();
            EXPECT_LT(run.out.size(), reference.out.size())
                << args.front() << " " << fault.describe();
            EXPECT_EQ(reference.out.rfind(run.out, 0), 0u)
                << args.front() << " " << fault.describe() << ": not a part of it";
        }
    }
}

}  // namespace
}  // namespace d88test
