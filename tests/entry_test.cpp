// The entry point called in-process, for what a child process cannot be
// given: Linux hands a program started with an empty argument vector a
// single empty name instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "d88_builder.h"
#include "tool/wexelcut.h"

namespace {

TEST(Entry, EmptyArgumentVectorNamesTheProgram)
{
    char* argv[] = {nullptr};
    testing::internal::CaptureStderr();
    const int status = wexelcutMain(0, argv);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Usage: wexelcut [d88file]\n");
    EXPECT_EQ(status, 1);
}

// Runs of the entry point in one process, as a fuzzer makes them, do not
// see each other. The first image holds the boot sector alone, so no file
// can be cut and the buffer is left holding the signature; the second has
// no boot sector and must stay quiet.
TEST(Entry, RunsInOneProcessAreIndependent)
{
    d88test::TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    d88test::Disk disk;
    disk.tracks[0] = d88test::wexelDisk().tracks.at(0);
    d88test::writeFile("whole.d88", disk.bytes());
    disk.tracks.erase(0);
    d88test::writeFile("no-boot.d88", disk.bytes());

    char program[] = "wexelcut";
    char whole[] = "whole.d88";
    char noBoot[] = "no-boot.d88";
    char* first[] = {program, whole, nullptr};
    char* second[] = {program, noBoot, nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(wexelcutMain(2, first), 2);
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(wexelcutMain(2, second), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::filesystem::current_path(before);
}

}  // namespace
