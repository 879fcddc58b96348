// How a program reads its image: in pieces as large as its own buffer, not
// through the reader's small windows. Built into each program's end-to-end
// tests; both take an image as their one argument.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "d88_builder.h"
#include "fault_injection.h"
#include "run_tool.h"

namespace d88test {
namespace {

const ToolCommand& command = toolUnderTest;

// The Wexel disk with 32 KiB of zeros before each track, 2,970,288 bytes
// in all: read 1 MiB at a time, a cut or a listing of it takes about ten
// reads; through 4 KiB windows, a hundred and more. A listing then looks
// for the disk's file system on a few tracks, once the allowance for reading
// ahead is spent read exactly as asked: a header and a byte a record.
#ifdef LOOKS_FOR_FILE_SYSTEMS
constexpr int kMostReads = 24 + 96;
#else
constexpr int kMostReads = 24;
#endif

TEST(Reads, ImageIsReadInLargePieces)
{
    if (!faultsCanBeInjected(command)) {
        GTEST_SKIP() << "strace cannot run the program here";
    }
    TempDir dir;
    const std::string image = dir.file("image.d88");
    writeFile(image, spreadOut(wexelDisk().bytes(), 0x8000));
    const std::map<std::string, int> counts =
        countCalls(command, {image}, dir.path(), {"pread64"}, image);
    RecordProperty("reads", counts.at("pread64"));
    EXPECT_GT(counts.at("pread64"), 0);
    EXPECT_LE(counts.at("pread64"), kMostReads);
}

}  // namespace
}  // namespace d88test
