// The whole cut as the program runs it, in this process, with each of its
// system calls failing in turn: what it says on standard error and its
// status are the truth of what became of the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "failing_calls.h"
#include "tool/cut.h"
#include "tool/safe_write.h"
#include "tool/wexelcut.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace d88test {

namespace {

std::map<std::string, Bytes> filesIn(const std::string& dir)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        files[entry.path().filename().string()] = readFile(entry.path().string());
    }
    return files;
}

struct ProgramRun {
    int status;
    std::string err;
    std::map<std::string, Bytes> files;
};

// wexelcut IMAGE in a fresh directory, every call through the tests' table.
ProgramRun runProgram(const std::string& image)
{
    TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::string program = "wexelcut";
    std::string path = image;
    char* argv[] = {program.data(), path.data(), nullptr};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ProgramRun run{};
    run.status = wexelcutMain(2, argv, failingCalls());
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    // Windows ends the lines of a stream in text mode in CR LF.
    run.err.erase(std::remove(run.err.begin(), run.err.end(), '\r'), run.err.end());
    std::filesystem::current_path(before);
    run.files = filesIn(dir.path());
    return run;
}

struct Image {
    TempDir dir;
    std::string path = dir.file("image.d88");
    std::map<std::string, Bytes> whole;

    Image()
    {
        writeFile(path, spreadOut(wexelDisk().bytes(), 0x20000));
        arm({});
        whole = runProgram(path).files;
    }
};

const Image& image()
{
    static const Image made;
    return made;
}

// The line said about a file or the image, with the system's reason.
std::string reasonLine(const std::string& path, int error)
{
    return "wexelcut: " + path + ": " + std::strerror(error) + "\n";
}

class ProgramCall : public ::testing::TestWithParam<Call> {};

// Status 0: every file whole and nothing said. Status 1: the image's
// error, said last. Status 2: each file not written said with its reason,
// and absent; the others whole.
TEST_P(ProgramCall, FailingIsSaidTruly)
{
    const std::string& path = image().path;
    std::map<int, int> byStatus;
    for (const bool onward : {false, true}) {
        for (int nth = 1;; ++nth) {
            const CallFault fault{GetParam(), nth, onward, EIO};
            arm({fault});
            const ProgramRun run = runProgram(path);
            if (callCounts().failed.back() == 0) {
                EXPECT_EQ(run.status, 0) << fault.describe();
                EXPECT_EQ(run.files, image().whole) << fault.describe();
                break;
            }
            ++byStatus[run.status];
            for (const auto& [name, bytes] : run.files) {
                EXPECT_TRUE(image().whole.count(name) == 1 && image().whole.at(name) == bytes)
                    << fault.describe() << ": " << name << " left wrong";
            }
            const std::string said = reasonLine(path, EIO);
            switch (run.status) {
            case 0: EXPECT_EQ(run.files, image().whole) << fault.describe(); break;
            case 1:
                ASSERT_GE(run.err.size(), said.size()) << fault.describe();
                EXPECT_EQ(run.err.substr(run.err.size() - said.size()), said)
                    << fault.describe() << ": " << run.err;
                break;
            case 2:
                for (const auto& [name, bytes] : image().whole) {
                    const bool saidNotWritten =
                        run.err.find(reasonLine(name, EIO)) != std::string::npos;
                    EXPECT_NE(saidNotWritten, run.files.count(name) == 1)
                        << fault.describe() << ": " << name << "\n"
                        << run.err;
                }
                break;
            default: ADD_FAILURE() << fault.describe() << ": status " << run.status;
            }
        }
    }
    std::string figures;
    for (const auto& [status, runs] : byStatus) {
        figures += " status " + std::to_string(status) + ": " + std::to_string(runs);
    }
    RecordProperty("runs", figures);
    std::printf("%s:%s\n", callName(GetParam()), figures.c_str());
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramCall,
                         ::testing::Values(Call::kStat, Call::kOpenToRead, Call::kReadAt,
                                           Call::kCreateNew, Call::kWrite, Call::kClose,
                                           Call::kRename),
                         [](const ::testing::TestParamInfo<Call>& info) {
                             return std::string(callName(info.param));
                         });

// The whole cut of a plain 2D image reads the file in a few calls: its
// disks, its disk's header again, and its tracks in one piece.
TEST(Program, PlainImageIsReadInAFewCalls)
{
    TempDir dir;
    writeFile(dir.file("image.d88"), wexelDisk().bytes());
    arm({});
    const ProgramRun run = runProgram(dir.file("image.d88"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.files.size(), 11u);
    EXPECT_LE(callCounts().of(Call::kReadAt), 5);
}

// A file writer's error number is its last replace's: 0 after one that
// wrote its file.
TEST(Program, WritersErrorIsItsLastReplaces)
{
    TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    FileWriter files(failingCalls());
    const std::uint8_t data[3] = {1, 2, 3};
    char left[kTemporaryNameSize];
    arm({{Call::kWrite, 1, false, EIO}});
    EXPECT_EQ(files.replace("FIRST", data, sizeof data, left), Replaced::kNo);
    EXPECT_EQ(files.errorNumber(), EIO);
    EXPECT_EQ(files.replace("SECOND", data, sizeof data, left), Replaced::kYes);
    EXPECT_EQ(files.errorNumber(), 0);
    std::filesystem::current_path(before);
    EXPECT_EQ(filesIn(dir.path()).size(), 1u);
}

// Writes that take a byte at a time still write every byte in its place.
TEST(Program, ShortWritesWriteEveryByte)
{
    TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const Bytes data = randomBytes(3000, 9);
    char left[kTemporaryNameSize];
    arm({});
    shortenWrites(1);
    FileWriter files(failingCalls());
    EXPECT_EQ(files.replace("BYTES", data.data(), data.size(), left), Replaced::kYes);
    EXPECT_EQ(callCounts().of(Call::kWrite), 3000);
    arm({});
    std::filesystem::current_path(before);
    EXPECT_EQ(readFile(dir.file("BYTES")), data);
}

#ifndef _WIN32
// One draw of the random device serves every name of the cut, a draw that
// a signal interrupts included.
TEST(Program, RandomDeviceIsReadOnceForAllNames)
{
    const std::string& path = image().path;
    for (const bool interrupted : {false, true}) {
        std::vector<CallFault> faults = {{Call::kRandom, 1, true, ENOSYS}};
        if (interrupted) {
            faults.push_back({Call::kRead, 1, false, EINTR});
        }
        arm(faults);
        const ProgramRun run = runProgram(path);
        EXPECT_EQ(run.files, image().whole);
        EXPECT_EQ(callCounts().of(Call::kOpenRandomDevice), 1) << interrupted;
        EXPECT_EQ(callCounts().of(Call::kRead), interrupted ? 2 : 1);
    }
}

// Standard input closed for as long as it lives (wexelcut IMAGE <&-): the
// system gives the next file opened descriptor 0.
class InputClosed {
public:
    InputClosed() : saved(dup(0)) { close(0); }
    ~InputClosed()
    {
        dup2(saved, 0);
        close(saved);
    }
    InputClosed(const InputClosed&) = delete;
    InputClosed& operator=(const InputClosed&) = delete;

private:
    int saved;
};

// The image on descriptor 0 is an image like any other.
TEST(Program, ImageOnStandardInputsDescriptor)
{
    const std::string& path = image().path;
    arm({});
    ProgramRun run{};
    {
        const InputClosed closed;
        run = runProgram(path);
    }
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.files, image().whole);
}

// So are a temporary file there, and the random device where getrandom is
// refused.
TEST(Program, FilesOnStandardInputsDescriptor)
{
    TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::uint8_t data[3] = {1, 2, 3};
    char left[kTemporaryNameSize];
    for (const bool sandboxed : {false, true}) {
        if (sandboxed) {
            arm({{Call::kRandom, 1, true, ENOSYS}});
        } else {
            arm({});
        }
        FileWriter files(failingCalls());
        const char* name = sandboxed ? "SANDBOXED" : "PLAIN";
        Replaced replaced{};
        {
            const InputClosed closed;
            replaced = files.replace(name, data, sizeof data, left);
        }
        EXPECT_EQ(replaced, Replaced::kYes) << name;
        EXPECT_EQ(readFile(dir.file(name)), Bytes(data, data + 3)) << name;
        // Where getrandom is refused, the random device is read.
        EXPECT_EQ(callCounts().of(Call::kRead) > 0, sandboxed) << name;
    }
    std::filesystem::current_path(before);
    EXPECT_EQ(filesIn(dir.path()).size(), 2u);
}
#endif

}  // namespace
}  // namespace d88test
