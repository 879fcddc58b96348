// The cut with each of its system calls failing in turn, as SQLite's fault
// tests fail each allocation and each I/O call: the Nth call of a kind
// fails, once and from then on, for every N up to the last call of that
// kind the cut makes. Every run either cuts the eleven files whole, or
// says truly why not: the image could not be opened or read (its error
// number), or a file could not be written (the call's error number). Never
// a missing sector or a short run for a failing drive, never a wrong or
// short file under a final name, and never a temporary file left but one
// the cut names as left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "failing_calls.h"
#include "tool/cut.h"
#include "tool/safe_write.h"

namespace d88test {

namespace {

// What one cut did: how its open and its first reads went, each file's
// outcome in table order, and what the directory holds after it.
struct CutRun {
    bool opened = false;
    bool recognised = false;
    int imageError = 0;
    std::vector<CutOutcome> outcomes;
    std::map<std::string, Bytes> files;
};

// The program's window onto the image, as large as its own.
char streamBuffer[D88Image::kStreamBufferSize];

std::map<std::string, Bytes> filesIn(const std::string& dir)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        files[entry.path().filename().string()] = readFile(entry.path().string());
    }
    return files;
}

// The cut as the program makes it, every call through `calls`, into a
// fresh directory.
CutRun cutAll(const std::string& image, const SystemCalls& calls)
{
    TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    CutRun run;
    {
        D88Image reader;
        reader.setStreamBuffer(streamBuffer, sizeof streamBuffer);
        reader.setSystemCalls(calls);
        run.opened = reader.open(image.c_str());
        FileWriter files(calls);
        files.keep(image.c_str());
        run.recognised = run.opened && recognise(reader);
        for (const CutEntry* row = cutTable(); run.recognised && row->sector != 0; ++row) {
            CutOutcome outcome{};
            cutFile(reader, *row, files, outcome);
            run.outcomes.push_back(outcome);
            if (outcome.state == CutState::kReadError) {
                break;
            }
        }
        run.imageError = reader.errorNumber();
    }
    std::filesystem::current_path(before);
    run.files = filesIn(dir.path());
    return run;
}

// The image the fault tests cut: the Wexel disk spread over 10 MiB, so
// that it is read in many pieces; and the files of its clean cut.
struct FaultImage {
    TempDir dir;
    std::string path = dir.file("image.d88");
    std::map<std::string, Bytes> whole;

    FaultImage()
    {
        writeFile(path, spreadOut(wexelDisk().bytes(), 0x20000));
        arm({});
        whole = cutAll(path, failingCalls()).files;
    }
};

const FaultImage& faultImage()
{
    static const FaultImage image;
    return image;
}

// How the runs of one kind of fault ended.
struct Tally {
    int calls = 0;       // the calls of the kind a clean cut makes
    int runs = 0;        // the runs in which the call failed
    int whole = 0;       // every file cut whole
    int notOpened = 0;   // the image's open failed
    int readError = 0;   // a read of the image failed
    int notWritten = 0;  // a file could not be written
};

// Judges one run with `faults` armed, `error` the error the failing call
// gave; a run in which no call failed must be the clean cut.
void judge(const CutRun& run, const std::vector<CallFault>& faults, int error, Tally& tally)
{
    const FaultImage& image = faultImage();
    const std::string what = faults.back().describe();
    if (callCounts().failed.back() == 0) {
        EXPECT_EQ(run.files, image.whole) << what << ": nothing failed";
        return;
    }
    ++tally.runs;
    if (!run.opened || !run.recognised) {
        EXPECT_EQ(run.imageError, error) << what;
        EXPECT_TRUE(run.files.empty()) << what;
        ++(run.opened ? tally.readError : tally.notOpened);
        return;
    }
    std::map<std::string, Bytes> expected;
    bool notWritten = false;
    for (std::size_t i = 0; i < run.outcomes.size(); ++i) {
        const CutOutcome& outcome = run.outcomes[i];
        const std::string name = cutTable()[i].name;
        switch (outcome.state) {
        case CutState::kWhole: expected[name] = image.whole.at(name); break;
        case CutState::kNotWritten:
            notWritten = true;
            EXPECT_EQ(outcome.error, error) << what << ": " << name;
            if (outcome.leftBehind[0] != '\0') {
                ASSERT_EQ(run.files.count(outcome.leftBehind), 1u) << what << ": " << name;
                expected[outcome.leftBehind] = run.files.at(outcome.leftBehind);
            }
            break;
        case CutState::kReadError:
            EXPECT_EQ(run.imageError, error) << what << ": " << name;
            EXPECT_EQ(i + 1, run.outcomes.size()) << what << ": the cut goes on";
            break;
        default: ADD_FAILURE() << what << ": " << name << " is said as damaged"; break;
        }
    }
    // Each file under its final name whole, and no temporary file but one
    // said to be left behind.
    EXPECT_EQ(run.files, expected) << what;
    const bool readError = run.outcomes.back().state == CutState::kReadError;
    if (readError) {
        ++tally.readError;
    } else if (notWritten) {
        ++tally.notWritten;
    } else {
        EXPECT_EQ(run.outcomes.size(), 11u) << what;
        ++tally.whole;
    }
}

// Every fault of `call` on top of `background`: its Nth call failing with
// `error`, once (and with `onward` from then on), for each N until the cut
// makes no Nth call.
Tally sweep(Call call, int error, bool onward, const std::vector<CallFault>& background = {})
{
    Tally tally;
    // Made before any fault is armed: its clean cut arms none.
    const std::string& image = faultImage().path;
    arm(background);
    cutAll(image, failingCalls());
    tally.calls = callCounts().of(call);
    for (const bool from : {false, true}) {
        if (from && !onward) {
            break;
        }
        for (int nth = 1;; ++nth) {
            std::vector<CallFault> faults = background;
            faults.push_back({call, nth, from, error});
            arm(faults);
            const CutRun run = cutAll(image, failingCalls());
            const int failed = callCounts().failed.back();
            // A write that took nothing is said as a full disk.
            judge(run, faults, error != 0 ? error : ENOSPC, tally);
            if (failed == 0 || ::testing::Test::HasFatalFailure()) {
                break;
            }
        }
    }
    return tally;
}

void report(Call call, const Tally& tally, const char* under)
{
    const std::string line =
        std::string(callName(call)) + under + ": " + std::to_string(tally.calls) + " calls, " +
        std::to_string(tally.runs) + " runs: " + std::to_string(tally.whole) + " whole, " +
        std::to_string(tally.notOpened) + " not opened, " + std::to_string(tally.readError) +
        " read errors, " + std::to_string(tally.notWritten) + " not written";
    ::testing::Test::RecordProperty(callName(call), line);
    std::printf("%s\n", line.c_str());
}

const Call kCutCalls[] = {Call::kStat,  Call::kIdentify, Call::kOpenToRead, Call::kCreateNew,
                          Call::kFstat, Call::kGetFlags, Call::kSetFlags,   Call::kReadAt,
                          Call::kWrite, Call::kClose,    Call::kRename,     Call::kRandom};

TEST(CutFaults, CleanCutIsWhole)
{
    ASSERT_EQ(faultImage().whole.size(), 11u);
    arm({});
    cutAll(faultImage().path, failingCalls());
    // The image is read in pieces; each file is made and renamed once.
    EXPECT_GT(callCounts().of(Call::kReadAt), 3);
    EXPECT_EQ(callCounts().of(Call::kCreateNew), 11);
    EXPECT_EQ(callCounts().of(Call::kRename), 11);
    EXPECT_EQ(callCounts().of(Call::kUnlink), 0);
}

class EachCall : public ::testing::TestWithParam<Call> {};

TEST_P(EachCall, FailingIsSaidTruly)
{
    const Tally tally = sweep(GetParam(), EIO, true);
    report(GetParam(), tally, "");
    // Each call failing once, and from then on.
    EXPECT_EQ(tally.runs, 2 * tally.calls);
}

// The same where the system has no random source to give (a sandbox):
// getrandom refused, then the random device too, and the names count.
TEST_P(EachCall, FailingWithoutRandomIsSaidTruly)
{
    if (GetParam() == Call::kRandom) {
        GTEST_SKIP() << "refused throughout";
    }
    const std::vector<CallFault> sandbox = {{Call::kRandom, 1, true, ENOSYS}};
    report(GetParam(), sweep(GetParam(), EIO, true, sandbox), " without getrandom");
    const std::vector<CallFault> none = {{Call::kRandom, 1, true, ENOSYS},
                                         {Call::kOpenRandomDevice, 1, true, ENOENT}};
    report(GetParam(), sweep(GetParam(), EIO, true, none), " without any random source");
}

INSTANTIATE_TEST_SUITE_P(Cut, EachCall, ::testing::ValuesIn(kCutCalls),
                         [](const ::testing::TestParamInfo<Call>& info) {
                             return std::string(callName(info.param));
                         });

// The random device's own calls, where getrandom is refused: each failing
// leaves the names to the count, and every file is cut whole.
TEST(CutFaults, RandomDeviceFailingIsSaidTruly)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no random device";
#endif
    const std::vector<CallFault> sandbox = {{Call::kRandom, 1, true, ENOSYS}};
    for (const Call call : {Call::kOpenRandomDevice, Call::kRead, Call::kClose}) {
        const Tally tally = sweep(call, EIO, true, sandbox);
        report(call, tally, " where getrandom is refused");
        EXPECT_GT(tally.calls, 0) << callName(call);
    }
}

// A call that a signal interrupts before it did anything is made again:
// the cut is whole whichever read or write it was.
TEST(CutFaults, InterruptedCallsAreMadeAgain)
{
    for (const Call call : {Call::kReadAt, Call::kWrite}) {
        const Tally tally = sweep(call, EINTR, false);
        report(call, tally, " interrupted");
        EXPECT_EQ(tally.whole, tally.runs) << callName(call);
        EXPECT_EQ(tally.runs, tally.calls) << callName(call);
    }
#ifndef _WIN32
    // The random device's read, where getrandom is refused.
    const std::vector<CallFault> sandbox = {{Call::kRandom, 1, true, ENOSYS}};
    const Tally tally = sweep(Call::kRead, EINTR, false, sandbox);
    EXPECT_GT(tally.calls, 0);
    EXPECT_EQ(tally.whole, tally.runs);
#endif
}

// A write that takes nothing, and says no error, is a full disk; a random
// device that ends gives the names to the count.
TEST(CutFaults, WritesThatTakeNothingAreAFullDisk)
{
    const Tally tally = sweep(Call::kWrite, 0, true);
    EXPECT_EQ(tally.notWritten, 22);
    EXPECT_EQ(tally.runs, 22);
}

TEST(CutFaults, RandomDeviceThatEndsIsPassedOver)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no random device";
#endif
    const std::vector<CallFault> sandbox = {{Call::kRandom, 1, true, ENOSYS}};
    const Tally tally = sweep(Call::kRead, 0, true, sandbox);
    EXPECT_EQ(tally.whole, tally.runs);
    EXPECT_GT(tally.runs, 0);
}

// Where no random source answers, the device is not read, nor closed.
TEST(CutFaults, NoRandomSourceAskedMore)
{
    const std::vector<CallFault> none = {{Call::kRandom, 1, true, ENOSYS},
                                         {Call::kOpenRandomDevice, 1, true, ENOENT}};
    const std::string& image = faultImage().path;
    arm(none);
    const CutRun run = cutAll(image, failingCalls());
    EXPECT_EQ(run.files, faultImage().whole);
    EXPECT_EQ(callCounts().of(Call::kRead), 0);
    // Each file's temporary, and the image.
    EXPECT_EQ(callCounts().of(Call::kClose), 12);
    // Each name asks each source again.
    EXPECT_EQ(callCounts().of(Call::kRandom), 11);
    EXPECT_EQ(callCounts().of(Call::kOpenRandomDevice), 11);
}

// A directory where every temporary name stands already: each file gives
// up after 100 names, and says why.
TEST(CutFaults, EveryNameStandingGivesUp)
{
    const std::string& image = faultImage().path;
    arm({{Call::kCreateNew, 1, true, EEXIST}});
    const CutRun run = cutAll(image, failingCalls());
    EXPECT_TRUE(run.files.empty());
    ASSERT_EQ(run.outcomes.size(), 11u);
    for (const CutOutcome& outcome : run.outcomes) {
        EXPECT_EQ(outcome.state, CutState::kNotWritten);
        EXPECT_EQ(outcome.error, EEXIST);
    }
    EXPECT_EQ(callCounts().of(Call::kCreateNew), 1100);
}

// A temporary name that stands already is passed over for the next.
TEST(CutFaults, NamesThatStandArePassedOver)
{
    const Tally tally = sweep(Call::kCreateNew, EEXIST, false);
    EXPECT_EQ(tally.whole, tally.runs);
    EXPECT_EQ(tally.runs, 11);
}

// A file that cannot be written, where its temporary file cannot be
// removed either (an append-only directory): the temporary file stays,
// and the cut names it.
TEST(CutFaults, TemporaryThatCannotBeRemovedIsNamed)
{
    for (const Call call : {Call::kWrite, Call::kClose, Call::kRename}) {
        const std::vector<CallFault> appendOnly = {{Call::kUnlink, 1, true, EPERM}};
        const Tally tally = sweep(call, EIO, false, appendOnly);
        report(call, tally, " in an append-only directory");
        EXPECT_GE(tally.notWritten, 11) << callName(call);
    }
}

}  // namespace
}  // namespace d88test
