#include "tool/safe_write.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/random.h>
#endif
#endif

namespace {

#ifdef _WIN32
using SystemChar = wchar_t;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGBREAK};
#else
using SystemChar = char;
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

#ifndef _WIN32
// The random device, where getrandom is refused (an older kernel, a
// sandbox that answers ENOSYS) or missing.
bool deviceRandom(void* buffer, std::size_t size)
{
    const int fd = open("/dev/urandom", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    return got == size;
}
#endif

// Fills the buffer from the system's random source; false when it has none
// to give.
bool systemRandom(void* buffer, std::size_t size)
{
#ifdef _WIN32
    return BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), static_cast<ULONG>(size),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
#else
#ifdef __linux__
    // Up to 256 bytes come whole, and no signal cuts them short.
    if (getrandom(buffer, size, 0) == static_cast<ssize_t>(size)) {
        return true;
    }
#endif
    return deviceRandom(buffer, size);
#endif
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

#ifdef _WIN32
// The identity of the file the path names; links are followed unless
// `flags` holds FILE_FLAG_OPEN_REPARSE_POINT.
FileIdentity identify(const wchar_t* path, DWORD flags)
{
    FileIdentity id{};
    const HANDLE handle =
        CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return id;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    id.known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    id.volume = info.dwVolumeSerialNumber;
    id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return id;
}

// The name itself, not what a link leads to: that is what a rename replaces.
bool isKept(const FileIdentity& kept, const wchar_t* name)
{
    const FileIdentity id = identify(name, FILE_FLAG_OPEN_REPARSE_POINT);
    return kept.known && id.known && id.volume == kept.volume && id.index == kept.index;
}

int createExclusive(const wchar_t* name)
{
    return _wopen(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t length)
{
    for (std::size_t done = 0; done < length;) {
        const unsigned chunk =
            static_cast<unsigned>(length - done < 0x10000 ? length - done : 0x10000);
        const int n = _write(fd, data + done, chunk);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool closeFile(int fd)
{
    return _close(fd) == 0;
}

void setTime(int fd, std::int64_t seconds)
{
    // A FILETIME counts 100 ns from 1601.
    constexpr std::int64_t kTicksPerSecond = 10000000;
    constexpr std::int64_t kSecondsTo1970 = 11644473600;
    const auto ticks = static_cast<std::uint64_t>((seconds + kSecondsTo1970) * kTicksPerSecond);
    FILETIME when{};
    when.dwLowDateTime = static_cast<DWORD>(ticks);
    when.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SetFileTime(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), nullptr, &when, &when);
}

// The system's reason as errno says it, for the message.
bool moveFile(const wchar_t* from, const wchar_t* to, DWORD flags)
{
    if (MoveFileExW(from, to, flags) != 0) {
        return true;
    }
    switch (GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: errno = EEXIST; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    default: errno = EIO; break;
    }
    return false;
}

bool renameOver(const wchar_t* from, const wchar_t* to)
{
    return moveFile(from, to, MOVEFILE_REPLACE_EXISTING);
}

// Without MOVEFILE_REPLACE_EXISTING a name that stands fails the move.
bool renameNew(const wchar_t* from, const wchar_t* to, bool& fromStays)
{
    fromStays = false;
    return moveFile(from, to, 0);
}

// Whether the name is gone: a delete that Windows (or Wine, which removes
// the file only as its handle closes) takes without removing anything
// still leaves the file to be seen.
bool removeFile(const wchar_t* name)
{
    _wunlink(name);
    return GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES;
}

long processId()
{
    return _getpid();
}
#else
bool isKept(const FileIdentity& kept, const char* name)
{
    struct stat info {};
    return kept.known && lstat(name, &info) == 0 &&
           static_cast<std::uint64_t>(info.st_dev) == kept.volume &&
           static_cast<std::uint64_t>(info.st_ino) == kept.index;
}

// A new file, mode 0666 less the umask; never a link followed or a file
// that was there.
int createExclusive(const char* name)
{
    return open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t length)
{
    for (std::size_t done = 0; done < length;) {
        const ssize_t n = write(fd, data + done, length - done);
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

bool closeFile(int fd)
{
    return close(fd) == 0;
}

void setTime(int fd, std::int64_t seconds)
{
    const timespec times[2] = {{static_cast<time_t>(seconds), 0},
                               {static_cast<time_t>(seconds), 0}};
    futimens(fd, times);
}

bool renameOver(const char* from, const char* to)
{
    return rename(from, to) == 0;
}

bool removeFile(const char* name)
{
    return unlink(name) == 0 || errno == ENOENT;
}

// Renamed only where nothing stands under `to` (EEXIST where anything
// does, a link that leads nowhere too), in one step where the system has
// one. A file system without it takes a second link, which fails alike,
// and then the first name is removed (`fromStays` where it cannot be);
// one without links either is looked at and then renamed.
bool renameNew(const char* from, const char* to, bool& fromStays)
{
    fromStays = false;
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM) {
        return false;
    }
#endif
    if (link(from, to) == 0) {
        fromStays = !removeFile(from);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
        return false;
    }
    struct stat info {};
    if (lstat(to, &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return renameOver(from, to);
}

long processId()
{
    return static_cast<long>(getpid());
}
#endif

// A file made whole with no name and then given its name, never
// replacing one that stands: kRefused where the system cannot, so that the
// file is written the other way.
enum class Unnamed { kNamed, kStood, kFailed, kRefused };

#if defined(__linux__) && defined(O_TMPFILE)
// Linux gives a file with no name (O_TMPFILE) its first name by a link,
// which fails on a name that stands: no temporary name stands meanwhile
// for a signal to leave, and nothing is replaced. The file is linked by its
// descriptor, or where the system refuses that (before Linux 6.10, to all
// but a privileged run) by its name in /proc, and `linkRefused` remembers.
Unnamed writeUnnamed(const char* name, const std::uint8_t* data, std::size_t length,
                     std::int64_t modified, bool& linkRefused, int& error)
{
    const int fd = open(".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A kernel or file system without it.
        error = errno;
        return errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL ? Unnamed::kRefused
                                                                         : Unnamed::kFailed;
    }
    errno = 0;
    bool written = writeAll(fd, data, length);
    error = written ? 0 : errno != 0 ? errno : ENOSPC;
    if (written && modified != kNoTime) {
        setTime(fd, modified);
    }
    // What a close says of a full disk (a file system that writes only as
    // the file is closed) is asked before the file has a name: a copy of
    // the descriptor closed says it as the last close would.
    const int copy = written ? dup(fd) : -1;
    if (written && (copy < 0 || close(copy) != 0)) {
        written = false;
        error = errno;
    }
    Unnamed outcome = Unnamed::kFailed;
    if (written) {
        int linked = -1;
        if (!linkRefused) {
            linked = linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH);
            linkRefused = linked != 0 && (errno == ENOENT || errno == EPERM);
        }
        if (linked != 0 && linkRefused) {
            char self[32];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
            linked = linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW);
        }
        error = linked == 0 ? 0 : errno;
        outcome = linked == 0                      ? Unnamed::kNamed
                  : errno == EEXIST                ? Unnamed::kStood
                  : linkRefused && errno == ENOENT ? Unnamed::kRefused
                                                   : Unnamed::kFailed;
    }
    close(fd);
    return outcome;
}
#else
Unnamed writeUnnamed(const char*, const std::uint8_t*, std::size_t, std::int64_t, bool&, int&)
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
    if (left == 0 && systemRandom(pool, sizeof pool)) {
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
        fd = createExclusive(pendingName);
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
    wchar_t wide[kMaxWidePath];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, kMaxWidePath) != 0) {
        kept = identify(wide, 0);
    }
#else
    struct stat info {};
    if (stat(path, &info) == 0) {
        kept = {true, static_cast<std::uint64_t>(info.st_dev),
                static_cast<std::uint64_t>(info.st_ino)};
    }
#endif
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
    if (existing == Existing::kReplace && isKept(kept, target)) {
        return Replaced::kKeptFile;
    }
    if (existing == Existing::kLeave && !unnamedRefused) {
        switch (writeUnnamed(name, data, length, modified, linkRefused, error)) {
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
    bool written = writeAll(fd, data, length);
    if (!written) {
        error = errno != 0 ? errno : ENOSPC;
    }
    // A date not set is not the file's fault: it is written all the same.
    if (written && modified != kNoTime) {
        setTime(fd, modified);
    }
    // A full disk often shows up only when the file is closed.
    if (!closeFile(fd) && written) {
        written = false;
        error = errno;
    }
    pending = kBusy;
    bool stays = false;
    if (written) {
        const bool moved = existing == Existing::kReplace ? renameOver(pendingName, target)
                                                          : renameNew(pendingName, target, stays);
        if (!moved) {
            written = false;
            error = errno;
        }
    }
    if (!written) {
        stays = !removeFile(pendingName);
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
