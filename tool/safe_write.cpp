#include "tool/safe_write.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGBREAK};
#else
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
#endif

// The temporary file being written, for a signal that ends the run while it
// exists: the one piece of state a signal handler can reach. Its name as a
// message says it, and as the system takes it.
char temporaryName[kTemporaryNameSize];
SystemChar pendingName[kTemporaryNameSize];
volatile std::sig_atomic_t pending;

// The run ends with the signal, at the latest as the handler returns (the
// signal is held while it runs), so nothing is left pending to clear.
extern "C" void removePendingAndEnd(int number)
{
    if (pending != 0) {
#ifdef _WIN32
        _wunlink(pendingName);
#else
        unlink(pendingName);
#endif
    }
    std::signal(number, SIG_DFL);
    std::raise(number);
}

// Signals that would remove the temporary file wait while it is created or
// renamed, so that `pending` always says whether it exists. Windows runs a
// handler in a thread of its own and has nothing to hold.
class SignalsHeld {
public:
    SignalsHeld()
    {
#ifndef _WIN32
        sigset_t held;
        sigemptyset(&held);
        for (const int number : kEndingSignals) {
            sigaddset(&held, number);
        }
        sigprocmask(SIG_BLOCK, &held, &before);
#endif
    }
#ifndef _WIN32
    ~SignalsHeld()
    {
        sigprocmask(SIG_SETMASK, &before, nullptr);
    }
#endif
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

#ifndef _WIN32
private:
    sigset_t before;
#endif
};

// The random device, where getrandom is refused (an older kernel, a
// sandbox that answers ENOSYS) or missing.
bool deviceRandom(const SystemCalls& calls, void* buffer, std::size_t size)
{
    const int fd = calls.openRandomDevice();
    if (fd < 0) {
        return false;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        const std::int64_t n = calls.read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    calls.close(fd);
    return got == size;
}

// Fills the buffer from the system's random source; false when it has none
// to give.
bool systemRandom(const SystemCalls& calls, void* buffer, std::size_t size)
{
    return calls.random(buffer, size) == 0 || deviceRandom(calls, buffer, size);
}

// The name as the system takes it: on Windows the UTF-16 of its UTF-8.
bool toSystem(const char* name, SystemChar (&out)[kTemporaryNameSize])
{
#ifdef _WIN32
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, out,
                               static_cast<int>(kTemporaryNameSize)) != 0;
#else
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i + 1 >= kTemporaryNameSize) {
            return false;
        }
        out[i] = static_cast<SystemChar>(static_cast<unsigned char>(name[i]));
    }
    out[i] = 0;
    return true;
#endif
}

// The name itself, not what a link leads to: that is what a rename replaces.
bool isKept(const SystemCalls& calls, const FileIdentity& kept, const SystemChar* name)
{
    FileFacts facts{};
    return kept.known && calls.identify(name, false, facts) == 0 && facts.volume == kept.volume &&
           facts.index == kept.index;
}

bool writeAll(const SystemCalls& calls, int fd, const std::uint8_t* data, std::size_t length)
{
    for (std::size_t done = 0; done < length;) {
        const std::int64_t n = calls.write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether the name is gone.
bool removeFile(const SystemCalls& calls, const SystemChar* name)
{
    return calls.unlink(name) == 0 || errno == ENOENT;
}

long processId()
{
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<long>(getpid());
#endif
}

// Only a signal that would end the run is taken over: one the run was
// started with ignored stays ignored, and one that a program running the
// cut inside itself handles (a fuzzer's SIGALRM) keeps its handler.
void guard(int number)
{
    const auto before = std::signal(number, removePendingAndEnd);
    if (before != SIG_DFL && before != SIG_ERR) {
        std::signal(number, before);
    }
}

}  // namespace

// 64 bits for a name: the next of the system's random bits, or where it
// has none, the next count.
void FileWriter::nextPart(std::uint64_t& bits)
{
    if (left == 0 && systemRandom(*calls, pool, sizeof pool)) {
        left = 16;
    }
    bits = left > 0 ? pool[--left] : counted++;
}

// A new temporary file for `name`, its descriptor in `fd`; false when none
// can be made. A name that stands already (planted, or another run's) is
// passed over for another.
bool FileWriter::createTemporary(const char* name, int& fd)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // cppcheck-suppress unusedVariable ; it holds the signals while it lives
        const SignalsHeld held;
        std::uint64_t bits{};
        nextPart(bits);
        // A negative count (an error) is past any room too.
        const int used = std::snprintf(temporaryName, sizeof temporaryName, ".%s.%ld-%016llx.tmp",
                                       name, processId(), static_cast<unsigned long long>(bits));
        if (static_cast<std::size_t>(used) >= sizeof temporaryName ||
            !toSystem(temporaryName, pendingName)) {
            errno = ENAMETOOLONG;
            return false;
        }
        fd = calls->createNew(pendingName);
        if (fd >= 0) {
            pending = 1;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

void FileWriter::keep(const char* path)
{
    kept = FileIdentity{};
#ifdef _WIN32
    // The longest path Windows takes, with its terminator.
    constexpr int kMaxWidePath = 32768;
    wchar_t name[kMaxWidePath];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, name, kMaxWidePath) == 0) {
        return;
    }
#else
    const char* name = path;
#endif
    FileFacts facts{};
    if (calls->identify(name, true, facts) == 0) {
        kept = {true, facts.volume, facts.index};
    }
}

Replaced FileWriter::replace(const char* name, const std::uint8_t* data, std::size_t length,
                             char (&leftBehind)[kTemporaryNameSize])
{
    leftBehind[0] = '\0';
    error = 0;
    SystemChar target[kTemporaryNameSize];
    if (!toSystem(name, target)) {
        error = ENAMETOOLONG;
        return Replaced::kNo;
    }
    if (isKept(*calls, kept, target)) {
        return Replaced::kKeptFile;
    }
    int fd = -1;
    if (!createTemporary(name, fd)) {
        error = errno;
        return Replaced::kNo;
    }
    // The reason said is the first call's that failed; a write that took
    // nothing, with no error of its own, is a full disk.
    errno = 0;
    bool written = writeAll(*calls, fd, data, length);
    if (!written) {
        error = errno != 0 ? errno : ENOSPC;
    }
    // A full disk often shows up only when the file is closed.
    if (calls->close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    // cppcheck-suppress unusedVariable ; it holds the signals while it lives
    const SignalsHeld held;
    if (written && calls->rename(pendingName, target) != 0) {
        written = false;
        error = errno;
    }
    if (!written && !removeFile(*calls, pendingName)) {
        std::memcpy(leftBehind, temporaryName, sizeof leftBehind);
    }
    pending = 0;
    return written ? Replaced::kYes : Replaced::kNo;
}

void guardTemporaryFiles()
{
    for (const int number : kEndingSignals) {
        guard(number);
    }
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}
