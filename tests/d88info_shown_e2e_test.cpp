// d88info on text from outside and on files that say less than they hold:
// a path that would reorder the terminal's line or is no UTF-8, shown
// escaped, and a file whose size says 0 that reads bytes (a file of /proc).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "d88_builder.h"
#include "run_tool.h"

namespace d88test {
namespace {

const ToolCommand& command = toolUnderTest;

// The bidirectional controls and bytes outside UTF-8: every byte of them
// escaped, the characters around them as they are.
TEST(Shown, ReorderingAndBrokenPathEscaped)
{
    if (!command.launcher.empty()) {
        GTEST_SKIP() << "the path would be the launcher's to hand over";
    }
    TempDir dir;
    const ToolRun run = runTool(command,
                                {"x\xe2\x80\xae"
                                 "d\xe2\x81\xa9\xfe\xe3\x83\x87.d88"},
                                dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("d88info: x\\xe2\\x80\\xaed\\xe2\\x81\\xa9\\xfe\xe3\x83\x87.d88: ", 0),
              0u)
        << run.err;
}

// /proc/cpuinfo says its size is 0 and reads some thousands of bytes: the
// file is those bytes, never empty beside the disk they hold.
TEST(Open, SizeZeroThatReadsBytes)
{
    const std::string path = "/proc/cpuinfo";
    if (!command.launcher.empty() || !std::filesystem::exists(path) ||
        std::filesystem::file_size(path) != 0) {
        GTEST_SKIP() << "no file here whose size says 0 and that reads bytes";
    }
    TempDir dir;
    const ToolRun text = runTool(command, {path}, dir.path());
    EXPECT_EQ(text.status, 0) << text.err;
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(text.out, match, std::regex(R"(^file: ([0-9]+) bytes, 1 disk\n)")))
        << text.out.substr(0, 200);
    EXPECT_GE(std::stoll(match[1]), 0x2B0);
    EXPECT_EQ(text.out.find("empty"), std::string::npos);

    const ToolRun json = runTool(command, {"--json", path}, dir.path());
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.find("\"size\":0,"), std::string::npos);
    EXPECT_EQ(json.out.find("emptyFile"), std::string::npos);
}

}  // namespace
}  // namespace d88test
