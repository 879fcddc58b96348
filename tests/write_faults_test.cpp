// The writer's way of leaving a name that stands (d88get without -f), the
// file dated, with each of its system calls failing in turn: the Nth call
// of a kind fails, once and from then on, in each way the system may
// allow (a file with no name linked into place, a rename that never
// replaces, a second link, a look and then a rename). A name that stands
// always keeps what it held; every other name holds the whole file or
// nothing; a file not written says a reason; no temporary file stays but
// one named as left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "failing_calls.h"
#include "tool/safe_write.h"

namespace d88test {

namespace {

constexpr std::int64_t kDate = 1000000000;
const Bytes kMine = {'m', 'i', 'n', 'e'};
const char* const kNames[] = {"A.BIN", "STOOD.BIN", "C.BIN"};

Bytes contentOf(const char* name)
{
    Bytes bytes(3000 + std::string(name).size(), 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + name[0]);
    }
    return bytes;
}

struct WriteRun {
    std::vector<Replaced> outcomes;
    std::vector<int> errors;
    std::set<std::string> leftBehind;
    std::map<std::string, Bytes> files;
    std::map<std::string, std::int64_t> dates;
    CallCounts calls;
};

// The three files written, leaving what stands, into a fresh directory
// where STOOD.BIN stands already.
WriteRun writeAll(const std::vector<CallFault>& faults)
{
    TempDir dir;
    writeFile(dir.file("STOOD.BIN"), kMine);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    WriteRun run;
    arm(faults);
    {
        FileWriter files(failingCalls());
        for (const char* name : kNames) {
            const Bytes data = contentOf(name);
            char left[kTemporaryNameSize];
            // An error number that stands from before is no reason.
            errno = EXDEV;
            run.outcomes.push_back(
                files.replace(name, data.data(), data.size(), left, Existing::kLeave, kDate));
            run.errors.push_back(files.errorNumber());
            if (left[0] != '\0') {
                run.leftBehind.insert(left);
            }
        }
    }
    run.calls = callCounts();
    arm({});
    std::filesystem::current_path(before);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        run.files[name] = readFile(entry.path().string());
        struct stat info {};
        if (::stat(entry.path().string().c_str(), &info) == 0) {
            run.dates[name] = static_cast<std::int64_t>(info.st_mtime);
        }
    }
    return run;
}

void expectTrue(const WriteRun& run, const std::string& under)
{
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string name = kNames[i];
        const Replaced outcome = run.outcomes[i];
        if (name == "STOOD.BIN") {
            EXPECT_TRUE(outcome == Replaced::kStood || outcome == Replaced::kNo) << under;
        } else {
            EXPECT_TRUE(outcome == Replaced::kYes || outcome == Replaced::kNo) << under;
        }
        if (outcome == Replaced::kNo) {
            EXPECT_NE(run.errors[i], 0) << under << ": " << name;
        }
        const auto found = run.files.find(name);
        if (name == "STOOD.BIN") {
            ASSERT_NE(found, run.files.end()) << under;
            EXPECT_EQ(found->second, kMine) << under;
        } else if (outcome == Replaced::kYes) {
            ASSERT_NE(found, run.files.end()) << under << ": " << name;
            EXPECT_EQ(found->second, contentOf(kNames[i])) << under << ": " << name;
        } else {
            EXPECT_EQ(found, run.files.end()) << under << ": " << name;
        }
    }
    for (const auto& [name, bytes] : run.files) {
        const bool final = name == kNames[0] || name == kNames[1] || name == kNames[2];
        EXPECT_TRUE(final || run.leftBehind.count(name) == 1) << under << ": " << name << " stays";
    }
}

struct Way {
    const char* name;
    std::vector<CallFault> refused;
};

void PrintTo(const Way& way, std::ostream* os)
{
    *os << way.name;
}

class LeaveWays : public testing::TestWithParam<Way> {};

// Without faults every file is written whole and dated, and what stands
// is left as it stands.
TEST_P(LeaveWays, WritesDatedFilesAndLeavesWhatStands)
{
    const WriteRun run = writeAll(GetParam().refused);
    EXPECT_EQ(run.outcomes,
              (std::vector<Replaced>{Replaced::kYes, Replaced::kStood, Replaced::kYes}));
    // No error after a file written.
    EXPECT_EQ(run.errors[0], 0);
    EXPECT_EQ(run.errors[2], 0);
    expectTrue(run, GetParam().name);
    EXPECT_EQ(run.files.size(), 3U);
    EXPECT_EQ(run.dates.at("A.BIN"), kDate);
    EXPECT_EQ(run.dates.at("C.BIN"), kDate);
}

// Each call of each kind failing, once and from then on.
TEST_P(LeaveWays, EachCallFailingIsSaidTruly)
{
    const std::vector<CallFault> refused = GetParam().refused;
    const CallCounts clean = writeAll(refused).calls;
    int runs = 0;
    for (std::size_t kind = 0; kind < kCallKinds; ++kind) {
        const auto call = static_cast<Call>(kind);
        const int made = clean.of(call);
        for (int nth = 1; nth <= made; ++nth) {
            for (const bool onward : {false, true}) {
                std::vector<CallFault> faults = refused;
                faults.push_back({call, nth, onward, call == Call::kWrite ? ENOSPC : EIO});
                expectTrue(writeAll(faults),
                           std::string(GetParam().name) + ": " + faults.back().describe());
                ++runs;
            }
        }
    }
    EXPECT_GT(runs, 10);
}

const Way kWays[] = {
    {"AsTheSystemAllows", {}},
    {"TemporaryName", {{Call::kCreateUnnamed, 1, true, EOPNOTSUPP}}},
    {"SecondLink",
     {{Call::kCreateUnnamed, 1, true, EOPNOTSUPP}, {Call::kRenameNew, 1, true, EINVAL}}},
    {"NoLinks",
     {{Call::kCreateUnnamed, 1, true, EOPNOTSUPP},
      {Call::kRenameNew, 1, true, EINVAL},
      {Call::kLink, 1, true, EPERM}}},
};

INSTANTIATE_TEST_SUITE_P(Writer, LeaveWays, testing::ValuesIn(kWays),
                         [](const testing::TestParamInfo<Way>& info) {
                             return std::string(info.param.name);
                         });

// Each answer by which a system says it has no such call leads to the next
// way, and the files are written; any other is a failure, said as it is,
// and so are a close that fails before the first file has its name and a
// write that takes nothing.
struct Refusal {
    const char* name;
    std::vector<CallFault> faults;
    bool written;
    int error = EIO;  // the reason of a file not written
};

void PrintTo(const Refusal& refusal, std::ostream* os)
{
    *os << refusal.name;
}

class Refusals : public testing::TestWithParam<Refusal> {};

TEST_P(Refusals, LeadToTheNextWayOrFail)
{
    const WriteRun run = writeAll(GetParam().faults);
    expectTrue(run, GetParam().name);
    if (GetParam().written) {
        EXPECT_EQ(run.outcomes,
                  (std::vector<Replaced>{Replaced::kYes, Replaced::kStood, Replaced::kYes}));
    } else {
        EXPECT_EQ(run.outcomes[0], Replaced::kNo);
        EXPECT_EQ(run.errors[0], GetParam().error);
    }
}

constexpr Call kUnnamed = Call::kCreateUnnamed;
constexpr Call kRenameNew = Call::kRenameNew;
constexpr Call kLink = Call::kLink;

// A table: one row to a line.
// clang-format off
const Refusal kRefusals[] = {
    {"NoUnnamedFileEisdir", {{kUnnamed, 1, true, EISDIR}}, true},
    {"NoUnnamedFileEinval", {{kUnnamed, 1, true, EINVAL}}, true},
    // What a close says of the file before it has a name.
    {"FirstCloseFails", {{Call::kClose, 1, false, EIO}}, false},
    // A write that takes nothing and says no error is a full disk.
    {"WriteTakesNothing", {{Call::kWrite, 1, true, 0}}, false, ENOSPC},
    {"NoRenameNewEnosys", {{kUnnamed, 1, true, EOPNOTSUPP}, {kRenameNew, 1, true, ENOSYS}}, true},
    {"NoRenameNewEopnotsupp", {{kUnnamed, 1, true, EOPNOTSUPP}, {kRenameNew, 1, true, EOPNOTSUPP}}, true},
    {"NoRenameNewEperm", {{kUnnamed, 1, true, EOPNOTSUPP}, {kRenameNew, 1, true, EPERM}}, true},
    {"RenameNewFails", {{kUnnamed, 1, true, EOPNOTSUPP}, {kRenameNew, 1, true, EIO}}, false},
    {"NoLinkEopnotsupp", {{kUnnamed, 1, true, EOPNOTSUPP}, {kRenameNew, 1, true, EINVAL}, {kLink, 1, true, EOPNOTSUPP}}, true},
    {"NoLinkEnosys", {{kUnnamed, 1, true, EOPNOTSUPP}, {kRenameNew, 1, true, EINVAL}, {kLink, 1, true, ENOSYS}}, true},
    {"LinkFails", {{kUnnamed, 1, true, EOPNOTSUPP}, {kRenameNew, 1, true, EINVAL}, {kLink, 1, true, EIO}}, false},
#ifndef _WIN32
    // Windows has no file with no name: it is never asked for one.
    {"UnnamedFileFails", {{kUnnamed, 1, true, EIO}}, false},
    // Linking by descriptor refused: by the descriptor's name in /proc.
    {"NoLinkByDescriptorEnoent", {{Call::kLinkDescriptor, 1, true, ENOENT}}, true},
    {"NoLinkByDescriptorEperm", {{Call::kLinkDescriptor, 1, true, EPERM}}, true},
    {"NoLinkByDescriptorEnosys", {{Call::kLinkDescriptor, 1, true, ENOSYS}}, true},
    {"LinkByDescriptorFails", {{Call::kLinkDescriptor, 1, true, EIO}}, false},
#endif
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Writer, Refusals, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

}  // namespace d88test
