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

// Where the temporary file stands. While it is being created or renamed
// the handler cannot know whether it exists: a signal then is held in
// `deferred` and the writer ends the run as soon as the call returns, so
// that no call to the system is made per file to hold signals.
enum : int { kNone = 0, kStands = 1, kBusy = 2 };
volatile std::sig_atomic_t pending;
volatile std::sig_atomic_t deferred;

void removePending()
{
    if (pending == kStands) {
#ifdef _WIN32
        _wunlink(pendingName);
#else
        unlink(pendingName);
#endif
    }
}

// Ends the run with the signal, the temporary file removed first; one
// that comes while the file is busy is held for the writer to end it.
extern "C" void removePendingAndEnd(int number)
{
    if (pending == kBusy) {
        if (deferred == 0) {
            deferred = number;
        }
        return;
    }
    removePending();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

// The call that made the file busy has returned: the temporary stands or
// not, and a signal that came meanwhile ends the run now.
void settle(int state)
{
    pending = state;
    const int number = deferred;
    if (number != 0) {
        removePending();
        std::signal(number, SIG_DFL);
        std::raise(number);
    }
}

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

// Renamed only where nothing stands under `to` (EEXIST where anything
// does, a link that leads nowhere too), in one step where the system has
// one. A file system without it takes a second link, which fails alike,
// and then the first name is removed (`fromStays` where it cannot be);
// one without links either is looked at and then renamed.
bool renameNew(const SystemCalls& calls, const SystemChar* from, const SystemChar* to,
               bool& fromStays)
{
    fromStays = false;
    if (calls.renameNew(from, to) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM) {
        return false;
    }
    if (calls.link(from, to, false) == 0) {
        fromStays = !removeFile(calls, from);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
        return false;
    }
    FileFacts facts{};
    if (calls.identify(to, false, facts) == 0) {
        errno = EEXIST;
        return false;
    }
    // Only a name that is not there is renamed over: a look that failed
    // otherwise says nothing of what stands.
    if (errno != ENOENT) {
        return false;
    }
    return calls.rename(from, to) == 0;
}

long processId()
{
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<long>(getpid());
#endif
}

// A file made whole with no name and then given its name, never
// replacing one that stands: kRefused where the system cannot, so that the
// file is written the other way.
enum class Unnamed { kNamed, kStood, kFailed, kRefused };

#ifndef _WIN32
// Linux gives a file with no name (O_TMPFILE) its first name by a link,
// which fails on a name that stands: no temporary name stands meanwhile
// for a signal to leave, and nothing is replaced. The file is linked by its
// descriptor, or where the system refuses that (before Linux 6.10, to all
// but a privileged run) by its name in /proc, and `linkRefused` remembers.
// Other systems have no such file and refuse it at once.
Unnamed writeUnnamed(const SystemCalls& calls, const char* name, const std::uint8_t* data,
                     std::size_t length, std::int64_t modified, bool& linkRefused, int& error)
{
    const int fd = calls.createUnnamed();
    if (fd < 0) {
        // A kernel or file system without it.
        error = errno;
        return errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL ? Unnamed::kRefused
                                                                         : Unnamed::kFailed;
    }
    errno = 0;
    bool written = writeAll(calls, fd, data, length);
    error = written ? 0 : errno != 0 ? errno : ENOSPC;
    // A date not set is not the file's fault: it is written all the same.
    if (written && modified != kNoTime) {
        calls.setTimes(fd, modified);
    }
    // What a close says of a full disk (a file system that writes only as
    // the file is closed) is asked before the file has a name: a copy of
    // the descriptor closed says it as the last close would.
    const int copy = written ? calls.dup(fd) : -1;
    if (written && (copy < 0 || calls.close(copy) != 0)) {
        written = false;
        error = errno;
    }
    Unnamed outcome = Unnamed::kFailed;
    if (written) {
        int linked = -1;
        if (!linkRefused) {
            linked = calls.linkDescriptor(fd, name);
            linkRefused = linked != 0 && (errno == ENOENT || errno == EPERM || errno == ENOSYS);
        }
        if (linked != 0 && linkRefused) {
            char self[32];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
            linked = calls.link(self, name, true);
        }
        error = linked == 0 ? 0 : errno;
        outcome = linked == 0                      ? Unnamed::kNamed
                  : errno == EEXIST                ? Unnamed::kStood
                  : linkRefused && errno == ENOENT ? Unnamed::kRefused
                                                   : Unnamed::kFailed;
    }
    calls.close(fd);
    return outcome;
}
#else
Unnamed writeUnnamed(const SystemCalls&, const char*, const std::uint8_t*, std::size_t,
                     std::int64_t, bool&, int&)
{
    return Unnamed::kRefused;
}
#endif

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

namespace {

// The part of `name` that begins its temporary file's name: at most
// kTemporaryStem bytes, cut before a UTF-8 sequence rather than inside it,
// so that the temporary file's name stays within what a file system takes
// for a name however long the name is.
int stemLength(const char* name)
{
    std::size_t length = 0;
    while (length < kTemporaryStem && name[length] != '\0') {
        ++length;
    }
    constexpr unsigned kContinuationMask = 0xC0;
    constexpr unsigned kContinuation = 0x80;
    while (length > 0 && name[length] != '\0' &&
           (static_cast<unsigned char>(name[length]) & kContinuationMask) == kContinuation) {
        --length;
    }
    return static_cast<int>(length);
}

}  // namespace

// A new temporary file for `name`, its descriptor in `fd`; false when none
// can be made. A name that stands already (planted, or another run's) is
// passed over for another.
bool FileWriter::createTemporary(const char* name, int& fd)
{
    if (pid < 0) {
        pid = processId();
    }
    const int stem = stemLength(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t bits{};
        nextPart(bits);
        // A negative count (an error) is past any room too.
        const int used = std::snprintf(temporaryName, sizeof temporaryName, ".%.*s.%ld-%016llx.tmp",
                                       stem, name, pid, static_cast<unsigned long long>(bits));
        if (static_cast<std::size_t>(used) >= sizeof temporaryName ||
            !toSystem(temporaryName, pendingName)) {
            errno = ENAMETOOLONG;
            return false;
        }
        pending = kBusy;
        fd = calls->createNew(pendingName);
        const int created = errno;
        settle(fd >= 0 ? kStands : kNone);
        if (fd >= 0) {
            return true;
        }
        errno = created;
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
                             char (&leftBehind)[kTemporaryNameSize], Existing existing,
                             std::int64_t modified)
{
    leftBehind[0] = '\0';
    error = 0;
    SystemChar target[kTemporaryNameSize];
    if (!toSystem(name, target)) {
        error = ENAMETOOLONG;
        return Replaced::kNo;
    }
    // A name that is left as it stands cannot be the image replaced.
    if (existing == Existing::kReplace && isKept(*calls, kept, target)) {
        return Replaced::kKeptFile;
    }
    if (existing == Existing::kLeave && !unnamedRefused) {
        switch (writeUnnamed(*calls, name, data, length, modified, linkRefused, error)) {
        case Unnamed::kNamed: return Replaced::kYes;
        case Unnamed::kStood: return Replaced::kStood;
        case Unnamed::kFailed: return Replaced::kNo;
        case Unnamed::kRefused: unnamedRefused = true; break;
        }
        error = 0;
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
    // A date not set is not the file's fault: it is written all the same.
    if (written && modified != kNoTime) {
        calls->setTimes(fd, modified);
    }
    // A full disk often shows up only when the file is closed.
    if (calls->close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    pending = kBusy;
    bool stays = false;
    if (written) {
        const bool moved = existing == Existing::kReplace
                               ? calls->rename(pendingName, target) == 0
                               : renameNew(*calls, pendingName, target, stays);
        if (!moved) {
            written = false;
            error = errno;
        }
    }
    if (!written) {
        stays = !removeFile(*calls, pendingName);
    }
    if (stays) {
        std::memcpy(leftBehind, temporaryName, sizeof leftBehind);
    }
    settle(kNone);
    if (!written && existing == Existing::kLeave && error == EEXIST) {
        return Replaced::kStood;
    }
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
