// The entry point called in-process, for what a child process cannot be
// given: Linux hands a program started with an empty argument vector a
// single empty name instead.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
