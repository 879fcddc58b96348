// How the programs end their standard output and say an error of a file:
// the line comes after what standard output holds so far, and an error of
// standard output is said once, even where nothing was left to write.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/output.h"
#include "d88_builder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

namespace d88test {
namespace {

// Standard output and standard error both to one file while it lives, as
// `program > file 2>&1` leaves them.
class BothStreamsTo {
public:
    explicit BothStreamsTo(const std::string& path)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut = dup(1);
        savedErr = dup(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    ~BothStreamsTo()
    {
        std::fflush(stdout);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        close(savedOut);
        close(savedErr);
    }
    BothStreamsTo(const BothStreamsTo&) = delete;
    BothStreamsTo& operator=(const BothStreamsTo&) = delete;

private:
    int savedOut;
    int savedErr;
};

TEST(Output, LineAboutAFileFollowsStandardOutput)
{
    TempDir dir;
    {
        const BothStreamsTo both(dir.file("out"));
        std::fputs("listed so far\n", stdout);
        sayAboutFile("prog", "image.d88", EIO);
    }
    const Bytes bytes = readFile(dir.file("out"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              std::string("listed so far\nprog: image.d88: ") + std::strerror(EIO) + "\n");
}

// An error that standard output met with nothing left to flush (as where
// the C library writes short texts at once) is said, and only once.
TEST(Output, ErrorWithNothingLeftIsSaidOnce)
{
    std::fflush(stdout);
    // Reading a stream opened for writing fails, and marks the stream.
    EXPECT_EQ(std::fgetc(stdout), EOF);
    ASSERT_NE(std::ferror(stdout), 0);
    testing::internal::CaptureStderr();
    const int failed = finishOutput("prog", 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(said.rfind("prog: standard output: ", 0), 0u) << said;
    EXPECT_EQ(std::ferror(stdout), 0);
    EXPECT_EQ(finishOutput("prog", 2), 2);
}

TEST(Output, WriteThatFailedBeforeIsSaid)
{
    testing::internal::CaptureStderr();
    errno = ENOSPC;
    const int failed = finishOutput("prog", 0, false);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(said, std::string("prog: standard output: ") + std::strerror(ENOSPC) + "\n");
}

}  // namespace
}  // namespace d88test
#endif
