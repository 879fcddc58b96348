// d88info's whole run, in this process, where the system gives its survey
// less storage than the image needs, or none: a listing whose survey says
// where its room ends, or the reason on standard error and status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "inspect/d88info.h"
#include "inspect/survey.h"

namespace d88test {
namespace {

// Storage of the test's own, which d88info keeps for its run: at most
// `given` words of it.
std::size_t given = 0;
std::vector<std::uint64_t> storage;

void* limited(std::size_t count, std::size_t size)
{
    if (count > given || size != sizeof(std::uint64_t)) {
        return nullptr;
    }
    storage.assign(count, 0);
    return storage.data();
}

struct Listed {
    int status;
    std::string out;
    std::string err;
};

Listed listWith(const std::string& image, std::size_t words)
{
    given = words;
    std::string program = "d88info";
    std::string path = image;
    char* argv[] = {program.data(), path.data(), nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Listed listed{};
    listed.status = d88infoMain(2, argv, limited);
    std::fflush(stdout);
    listed.out = testing::internal::GetCapturedStdout();
    listed.err = testing::internal::GetCapturedStderr();
    // Windows ends the lines of a stream in text mode in CR LF.
    listed.err.erase(std::remove(listed.err.begin(), listed.err.end(), '\r'), listed.err.end());
    return listed;
}

TEST(D88infoStorage, NoneGivenIsSaidAndFails)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), wexelDisk().bytes());
    const Listed listed = listWith(dir.file("image.d88"), 0);
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(listed.err,
              "d88info: " + dir.file("image.d88") + ": " + std::strerror(ENOMEM) + "\n");
}

// A quarter of what the image needs: every track is listed, and those
// past the room say where it ends.
TEST(D88infoStorage, LessGivenListsWhatItHolds)
{
    TempDir dir;
    const Bytes image = wexelDisk().bytes();
    writeFile(dir.file("image.d88"), image);
    const std::size_t whole = surveyWords(static_cast<std::int64_t>(image.size()));
    const Listed listed = listWith(dir.file("image.d88"), whole / 4 + 1);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    EXPECT_NE(listed.out.find("  track  79:"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("records of a file at most: the rest not listed\n"),
              std::string::npos)
        << listed.out;
    EXPECT_EQ(listed.out.find("  track   0: the survey lists"), std::string::npos) << listed.out;
}

}  // namespace
}  // namespace d88test
