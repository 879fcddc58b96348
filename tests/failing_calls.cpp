/*
 * Counts calls by kind and decides from the armed faults whether each one fails or goes on to the
 * table real() gives. A wrapper first asks fails(), which raises the count, looks for a matching
 * fault and sets errno; it then returns -1, or, in read and write, 0 for a fault whose error is 0.
 * The faults, counts and step limits are globals without a lock, which arm() resets together. So
 * arm() comes first, then the settings that refine a run, then the code under test, and
 * callCounts() last.
 */
#include "failing_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace d88test {

namespace {

// More calls of one kind than any run of the tests makes.
constexpr int kRunaway = 1000000;

std::vector<CallFault> armed;
CallCounts counts{};
std::size_t readStep = 0;
std::size_t writeStep = 0;
std::size_t deviceStep = 0;
std::int64_t readsFailFrom = -1;
std::function<void()> atOpen;

// Whether the fault fails the Nth call of `call`.
bool failsAt(const CallFault& fault, Call call, int nth)
{
    // Calls are numbered from 1. A fault with nth 3 fails call 3 alone; with onward set it fails
    // 4, 5 and the later ones too.
    return fault.call == call && (nth == fault.nth || (fault.onward && nth > fault.nth));
}

// Counts the call, and says whether it is to fail: then errno holds the
// fault's error.
bool fails(Call call)
{
    // Counted before anything can fail, so `made` includes the calls made to fail, and the limit
    // below also ends a loop that retries a failing call forever.
    const int nth = ++counts.made[static_cast<std::size_t>(call)];
    // A loop that makes a call without end (one that takes a read of
    // nothing for a read of something) ends the test at once.
    if (nth > kRunaway) {
        std::fprintf(stderr, "%s: called without end\n", callName(call));
        std::abort();
    }
    const auto fault = std::find_if(armed.begin(), armed.end(), [call, nth](const CallFault& f) {
        return failsAt(f, call, nth);
    });
    if (fault == armed.end()) {
        return false;
    }
    // The distance from the start is the fault's index in `armed`. If two faults match one call,
    // just the first is credited.
    ++counts.failed[static_cast<std::size_t>(fault - armed.begin())];
    // A call that gives 0 leaves errno as it was.
    if (fault->error != 0) {
        errno = fault->error;
    }
    return true;
}

// Whether the fault that failed the call gives 0 rather than -1.
bool endsHere(Call call)
{
    // Reads the count without raising it, and so finds the fault fails() has just found. It must
    // run before another call of that kind is made.
    const int nth = counts.made[static_cast<std::size_t>(call)];
    const auto fault = std::find_if(armed.begin(), armed.end(), [call, nth](const CallFault& f) {
        return failsAt(f, call, nth);
    });
    return fault != armed.end() && fault->error == 0;
}

const SystemCalls& real()
{
    return systemCalls();
}

int stat(const SystemChar* path, FileFacts& facts)
{
    return fails(Call::kStat) ? -1 : real().stat(path, facts);
}

int identify(const SystemChar* path, bool follow, FileFacts& facts)
{
    return fails(Call::kIdentify) ? -1 : real().identify(path, follow, facts);
}

int openToRead(const SystemChar* path)
{
    if (atOpen) {
        // Copied and cleared before it runs: an action that itself opens through this table does
        // not start again, and one that calls beforeNextOpen() keeps what it set.
        const std::function<void()> action = atOpen;
        atOpen = nullptr;
        action();
    }
    return fails(Call::kOpenToRead) ? -1 : real().openToRead(path);
}

int openRandomDevice()
{
    return fails(Call::kOpenRandomDevice) ? -1 : real().openRandomDevice();
}

int createNew(const SystemChar* path)
{
    return fails(Call::kCreateNew) ? -1 : real().createNew(path);
}

int fstat(int fd, FileFacts& facts)
{
    return fails(Call::kFstat) ? -1 : real().fstat(fd, facts);
}

int getFlags(int fd)
{
    return fails(Call::kGetFlags) ? -1 : real().getFlags(fd);
}

int setFlags(int fd, int flags)
{
    return fails(Call::kSetFlags) ? -1 : real().setFlags(fd, flags);
}

std::int64_t readAt(int fd, void* dest, std::size_t size, std::int64_t offset)
{
    if (fails(Call::kReadAt)) {
        return -1;
    }
    // Just the offset where the read starts is compared. With readsFailFrom 4096, a read of 512
    // bytes at 4000 is passed on and one at 4096 fails. Such a failure is counted in `made` but
    // not in `failed`.
    if (readsFailFrom >= 0 && offset >= readsFailFrom) {
        errno = EIO;
        return -1;
    }
    const std::int64_t got =
        real().readAt(fd, dest, readStep > 0 && size > readStep ? readStep : size, offset);
    // A failed read gives -1, which must not lower the sum.
    counts.bytesRead += got > 0 ? got : 0;
    return got;
}

std::int64_t read(int fd, void* dest, std::size_t size)
{
    if (fails(Call::kRead)) {
        return endsHere(Call::kRead) ? 0 : -1;
    }
    const std::int64_t got =
        real().read(fd, dest, deviceStep > 0 && size > deviceStep ? deviceStep : size);
    if (got > 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(dest);
        counts.given.insert(counts.given.end(), bytes, bytes + got);
    }
    return got;
}

std::int64_t write(int fd, const void* data, std::size_t size)
{
    if (fails(Call::kWrite)) {
        return endsHere(Call::kWrite) ? 0 : -1;
    }
    // With writeStep 100, a write of 250 bytes is passed on as 100, and the caller has to send the
    // rest itself.
    return real().write(fd, data, writeStep > 0 && size > writeStep ? writeStep : size);
}

// A close that fails has still closed the descriptor, as POSIX leaves it
// on Linux: no descriptor stays open for the next run.
int close(int fd)
{
    const bool failing = fails(Call::kClose);
    // Kept because the real close may change errno, and the caller is to see the fault's error.
    const int error = errno;
    const int result = real().close(fd);
    if (failing) {
        errno = error;
        return -1;
    }
    return result;
}

int rename(const SystemChar* from, const SystemChar* to)
{
    return fails(Call::kRename) ? -1 : real().rename(from, to);
}

int unlink(const SystemChar* path)
{
    return fails(Call::kUnlink) ? -1 : real().unlink(path);
}

int random(void* buffer, std::size_t size)
{
    return fails(Call::kRandom) ? -1 : real().random(buffer, size);
}

int setTimes(int fd, std::int64_t seconds)
{
    return fails(Call::kSetTimes) ? -1 : real().setTimes(fd, seconds);
}

int renameNew(const SystemChar* from, const SystemChar* to)
{
    return fails(Call::kRenameNew) ? -1 : real().renameNew(from, to);
}

int link(const SystemChar* from, const SystemChar* to, bool follow)
{
    return fails(Call::kLink) ? -1 : real().link(from, to, follow);
}

int createUnnamed()
{
    return fails(Call::kCreateUnnamed) ? -1 : real().createUnnamed();
}

int linkDescriptor(int fd, const SystemChar* name)
{
    return fails(Call::kLinkDescriptor) ? -1 : real().linkDescriptor(fd, name);
}

int dup(int fd)
{
    return fails(Call::kDup) ? -1 : real().dup(fd);
}

// Filled by position, so the order must be that of the members of SystemCalls. Swapping two
// functions of one signature, such as rename and renameNew, would still compile.
constexpr SystemCalls kFailing = {stat,     identify,  openToRead, openRandomDevice, createNew,
                                  fstat,    getFlags,  setFlags,   readAt,           read,
                                  write,    close,     rename,     unlink,           random,
                                  setTimes, renameNew, link,       createUnnamed,    linkDescriptor,
                                  dup};

// Indexed by the value of Call, so the order must be the enum's.
constexpr const char* kNames[kCallKinds] = {
    "stat",     "identify",  "openToRead", "openRandomDevice", "createNew",
    "fstat",    "getFlags",  "setFlags",   "readAt",           "read",
    "write",    "close",     "rename",     "unlink",           "random",
    "setTimes", "renameNew", "link",       "createUnnamed",    "linkDescriptor",
    "dup"};

}  // namespace

const char* callName(Call call)
{
    return kNames[static_cast<std::size_t>(call)];
}

std::string CallFault::describe() const
{
    return std::string(callName(call)) + " #" + std::to_string(nth) +
           (onward ? " and on" : " once") + " (" + std::strerror(error) + ")";
}

void arm(const std::vector<CallFault>& faults)
{
    armed = faults;
    counts = CallCounts{};
    // One slot for each fault: fails() writes here by index and does not resize.
    counts.failed.assign(faults.size(), 0);
    readStep = 0;
    writeStep = 0;
    deviceStep = 0;
    readsFailFrom = -1;
    atOpen = nullptr;
}

void beforeNextOpen(std::function<void()> action)
{
    atOpen = std::move(action);
}

void shortenReads(std::size_t step)
{
    readStep = step;
}

void shortenDeviceReads(std::size_t step)
{
    deviceStep = step;
}

void shortenWrites(std::size_t step)
{
    writeStep = step;
}

void failReadsFrom(std::int64_t from)
{
    readsFailFrom = from;
}

const CallCounts& callCounts()
{
    return counts;
}

const SystemCalls& failingCalls()
{
    return kFailing;
}

}  // namespace d88test
