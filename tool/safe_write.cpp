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

// The system's reason as errno says it, for the message.
bool renameOver(const wchar_t* from, const wchar_t* to)
{
    if (MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING) != 0) {
        return true;
    }
    switch (GetLastError()) {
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

bool renameOver(const char* from, const char* to)
{
    return rename(from, to) == 0;
}

bool removeFile(const char* name)
{
    return unlink(name) == 0 || errno == ENOENT;
}

long processId()
{
    return static_cast<long>(getpid());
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
        fd = createExclusive(pendingName);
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
                             char (&leftBehind)[kTemporaryNameSize])
{
    leftBehind[0] = '\0';
    error = 0;
    SystemChar target[kTemporaryNameSize];
    if (!toSystem(name, target)) {
        error = ENAMETOOLONG;
        return Replaced::kNo;
    }
    if (isKept(kept, target)) {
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
    bool written = writeAll(fd, data, length);
    if (!written) {
        error = errno != 0 ? errno : ENOSPC;
    }
    // A full disk often shows up only when the file is closed.
    if (!closeFile(fd) && written) {
        written = false;
        error = errno;
    }
    // cppcheck-suppress unusedVariable ; it holds the signals while it lives
    const SignalsHeld held;
    if (written && !renameOver(pendingName, target)) {
        written = false;
        error = errno;
    }
    if (!written && !removeFile(pendingName)) {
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
