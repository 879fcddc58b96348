// A table of system calls for the reader and the file writer that passes
// each call on to the system's and counts it by kind, and fails the Nth
// call of a kind (once, or from then on) with the error a test names: the
// faults of a failing drive, a full disk or a sandbox, made inside the
// program under test, the same on every system and under any sanitizer.
#ifndef WEXELCUT_TESTS_FAILING_CALLS_H
#define WEXELCUT_TESTS_FAILING_CALLS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reader/system_calls.h"

namespace d88test {

// One kind of call for each entry of SystemCalls.
enum class Call {
    kStat,
    kIdentify,
    kOpenToRead,
    kOpenRandomDevice,
    kCreateNew,
    kFstat,
    kGetFlags,
    kSetFlags,
    kReadAt,
    kRead,
    kWrite,
    kClose,
    kRename,
    kUnlink,
    kRandom,
    kSetTimes,
    kRenameNew,
    kLink,
    kCreateUnnamed,
    kLinkDescriptor,
    kDup,
};
constexpr std::size_t kCallKinds = 21;

// The entry's name, as SystemCalls has it.
const char* callName(Call call);

// The Nth call (from 1) of a kind fails with `error`; with `onward`,
// every call of it from the Nth on. A read or a write with `error` 0 does
// nothing and gives 0, as at a file's end or on a full disk.
struct CallFault {
    Call call;
    int nth;
    bool onward;
    int error;

    std::string describe() const;
};

// The calls made of each kind since the last arm(), and how many each
// fault armed made fail, in the order they were armed.
struct CallCounts {
    std::array<int, kCallKinds> made;
    std::vector<int> failed;
    std::int64_t bytesRead;           // what the calls of readAt gave
    std::vector<std::uint8_t> given;  // the bytes the calls of read gave

    int of(Call call) const { return made[static_cast<std::size_t>(call)]; }
};

// From now on the faults listed (none: every call passes) fail their
// calls, and the counts start again from 0. One test at a time.
void arm(const std::vector<CallFault>& faults);
const CallCounts& callCounts();

// Beyond the faults: each readAt gives at most `step` bytes (0: as many as
// asked); one at `from` or past it fails with EIO (-1: none does). arm()
// sets both back.
void shortenReads(std::size_t step);
// Each read (of the random device) gives at most `step` bytes (0: as many
// as asked).
void shortenDeviceReads(std::size_t step);
// Each write takes at most `step` bytes (0: as many as given).
void shortenWrites(std::size_t step);
void failReadsFrom(std::int64_t from);
// The next openToRead does `action` first (a file put in another's place).
void beforeNextOpen(std::function<void()> action);

// The table whose calls arm() governs.
const SystemCalls& failingCalls();

}  // namespace d88test

#endif
