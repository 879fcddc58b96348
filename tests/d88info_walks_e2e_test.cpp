// d88info end to end on the layouts whose tracks share records, and its
// JSON after a read error: what users' scripts read.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "fault_injection.h"
#include "inspect/listing.h"
#include "run_tool.h"
#include "survey_layouts.h"

namespace d88test {
namespace {

const ToolCommand& command = toolUnderTest;

// tests/check_json.py: the document against doc/d88info.schema.json, and
// against the text listing when given one.
ToolRun checkJson(std::vector<std::string> args, const TempDir& dir)
{
    ToolCommand python;
    python.tool = CHECK_JSON_PYTHON;
    args.insert(args.begin(), {CHECK_JSON_SCRIPT, JSON_SCHEMA});
    return runTool(python, args, dir.path());
}

// Each layout's JSON holds the text's facts, and the listing stays within
// the bound the fuzzer holds every image to.
TEST(SharedWalks, ListingsAgreeAndStayInProportion)
{
    for (const auto& image : {entryIntoAnotherTrack, headersAByteApart, entryOnePlaceLater}) {
        TempDir dir;
        const Bytes bytes = image();
        writeFile(dir.file("image.d88"), bytes);
        const ToolRun text = runTool(command, {dir.file("image.d88")}, dir.path());
        const ToolRun json = runTool(command, {"--json", dir.file("image.d88")}, dir.path());
        ASSERT_EQ(text.status, 0) << text.err;
        ASSERT_EQ(json.status, 0) << json.err;
        EXPECT_LE(text.out.size(), kTextPerByte * bytes.size() + kListingShortest);
        EXPECT_LE(json.out.size(), kJsonPerByte * bytes.size() + kListingShortest);
        writeFile(dir.file("listing.txt"), Bytes(text.out.begin(), text.out.end()));
        writeFile(dir.file("document.json"), Bytes(json.out.begin(), json.out.end()));
        const ToolRun check = checkJson({dir.file("document.json"), dir.file("listing.txt")}, dir);
        EXPECT_EQ(check.status, 0) << check.err;
    }
}

// The records the cut reads of track 3, which begins at track 2's ninth,
// are all in the listing: R 9-16 as track 2's, R 1-8 under track 3.
TEST(SharedWalks, TheTrackIntoAnotherIsListedWhole)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), entryIntoAnotherTrack());
    const ToolRun run = runTool(command, {dir.file("image.d88")}, dir.path());
    EXPECT_NE(run.out.find(command.text("  track   3: C 1 H 1, 16 sectors, 8 listed before, "
                                        "R 1-8, N 1\n  track   3 sectors 1-8: track 2's "
                                        "sectors 9-16, listed there\n")),
              std::string::npos)
        << run.out;
}

// The document that a read error ends is valid under the schema, whatever
// read failed: the disk being listed then may lack its later fields.
TEST(SharedWalks, JsonAfterAReadErrorIsValid)
{
    if (!faultsCanBeInjected(command)) {
        GTEST_SKIP() << "strace cannot run the program here";
    }
    TempDir images;
    const std::string image = writeFaultImage(images);
    TempDir dir;
    const std::vector<std::string> args = {"--json", image};
    const std::map<std::string, int> counts = countCalls(command, args, dir.path(), {"pread64"});
    int errors = 0;
    // The reader reads nothing after its first error: a read failing from
    // then on gives the document a read failing once gives, and two faults
    // that end the document alike need one check.
    std::set<std::string> checked;
    for (const Fault& fault : everyFault(counts)) {
        if (fault.onward) {
            continue;
        }
        const ToolRun run = runWithFault(command, args, dir.path(), fault);
        if (run.status != 1 || run.out.find("\"readError\"") == std::string::npos ||
            !checked.insert(run.out).second) {
            continue;
        }
        ++errors;
        writeFile(dir.file("document.json"), Bytes(run.out.begin(), run.out.end()));
        const ToolRun check = checkJson({dir.file("document.json")}, dir);
        EXPECT_EQ(check.status, 0) << fault.describe() << ": " << check.err;
    }
    EXPECT_GT(errors, 0);
}

}  // namespace
}  // namespace d88test
