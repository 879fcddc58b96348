/*
 * Binds one constant table of function pointers to thin wrappers over the platform's file, rename,
 * link, time and random calls, with a Windows set and a POSIX set chosen at compile time. Callers
 * get the table from systemCalls() and go through its members; the wrappers are local to the
 * translation unit and keep no state between calls. Both sets share names and parameters, so the
 * one initializer at the end serves either build. POSIX and C runtime calls set errno themselves,
 * while the Win32 paths have to assign it before returning -1.
 */
#include "reader/system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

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
#else
#include <unistd.h>
#ifdef __linux__
#include <sys/random.h>
#endif
#endif

namespace {

#ifdef _WIN32
int lookAt(const wchar_t* path, FileFacts& facts)
{
    struct _stat64 info {};
    if (_wstat64(path, &info) != 0) {
        return -1;
    }
    // With volume and index both 0, facts from here compare equal for different files, so they
    // cannot tell whether two paths name one file.
    facts = {static_cast<unsigned>(info.st_mode), static_cast<std::int64_t>(info.st_size), 0, 0};
    return 0;
}

int identify(const wchar_t* path, bool follow, FileFacts& facts)
{
    // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // Access 0 asks for attributes only, and sharing everything lets the open succeed beside other
    // users of the file.
    const HANDLE handle =
        CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ENOENT;
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known) {
        errno = EIO;
        return -1;
    }
    const bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Size and index each come as two 32-bit halves: a high half of 1 and a low half of 0 make
    // 4294967296. The high half is widened before the shift, which would otherwise lose it.
    facts = {directory ? static_cast<unsigned>(_S_IFDIR) : static_cast<unsigned>(_S_IFREG),
             (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
             info.dwVolumeSerialNumber,
             (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return 0;
}

int openToRead(const wchar_t* path)
{
    // Without _O_BINARY the runtime would turn CR LF into LF and take a Ctrl-Z byte as the end, so
    // offsets and counts would no longer match the file.
    return _wopen(path, _O_RDONLY | _O_BINARY);
}

int openRandomDevice()
{
    errno = ENOENT;
    return -1;
}

int createNew(const wchar_t* path)
{
    return _wopen(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

int fileFacts(int fd, FileFacts& facts)
{
    struct _stat64 info {};
    if (_fstat64(fd, &info) != 0) {
        return -1;
    }
    facts = {static_cast<unsigned>(info.st_mode), static_cast<std::int64_t>(info.st_size), 0, 0};
    return 0;
}

int getFlags(int)
{
    // Success with no flags lets a caller that gets the flags and then sets them run unchanged
    // here.
    return 0;
}

int setFlags(int, int)
{
    return 0;
}

std::int64_t readAt(int fd, void* dest, std::size_t size, std::int64_t offset)
{
    // Windows reads where the descriptor stands: at most this much a call.
    constexpr std::size_t kMaxStep = 0x40000000;
    // The seek moves the descriptor's own position, so a later readHere on it goes on from where
    // this read stopped; pread in the POSIX set leaves the position alone.
    if (_lseeki64(fd, offset, SEEK_SET) < 0) {
        return -1;
    }
    // _read takes an unsigned count and returns an int, so larger requests are cut: asking for 3
    // GiB gives at most 1 GiB. Callers have to loop on short counts, as D88Image::fetch does.
    return _read(fd, dest, static_cast<unsigned>(size < kMaxStep ? size : kMaxStep));
}

std::int64_t readHere(int fd, void* dest, std::size_t size)
{
    return _read(fd, dest, static_cast<unsigned>(size < 0x10000 ? size : 0x10000));
}

std::int64_t writeHere(int fd, const void* data, std::size_t size)
{
    return _write(fd, data, static_cast<unsigned>(size < 0x10000 ? size : 0x10000));
}

int closeFile(int fd)
{
    return _close(fd);
}

// A move, errno set from its error.
int moveFile(const wchar_t* from, const wchar_t* to, DWORD flags)
{
    if (MoveFileExW(from, to, flags) != 0) {
        return 0;
    }
    // Errors without a case of their own become EIO. EEXIST has to stay distinct, since it is how
    // renameNew reports a name already taken.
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
    return -1;
}

int renameOver(const wchar_t* from, const wchar_t* to)
{
    return moveFile(from, to, MOVEFILE_REPLACE_EXISTING);
}

// Without MOVEFILE_REPLACE_EXISTING a name that stands fails the move.
int renameNew(const wchar_t* from, const wchar_t* to)
{
    return moveFile(from, to, 0);
}

int linkName(const wchar_t*, const wchar_t*, bool)
{
    errno = ENOSYS;
    return -1;
}

int createUnnamed()
{
    errno = EOPNOTSUPP;
    return -1;
}

int linkDescriptor(int, const wchar_t*)
{
    errno = ENOSYS;
    return -1;
}

int duplicate(int fd)
{
    return _dup(fd);
}

int setTimes(int fd, std::int64_t seconds)
{
    // A FILETIME counts 100 ns from 1601.
    constexpr std::int64_t kTicksPerSecond = 10000000;
    // The seconds from 1601 to 1970: an input of 0 becomes 116444736000000000 ticks, which is then
    // split into two 32-bit halves.
    constexpr std::int64_t kSecondsTo1970 = 11644473600;
    const auto ticks = static_cast<std::uint64_t>((seconds + kSecondsTo1970) * kTicksPerSecond);
    FILETIME when{};
    when.dwLowDateTime = static_cast<DWORD>(ticks);
    when.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    // The null argument leaves the creation time as it was.
    if (SetFileTime(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), nullptr, &when, &when) == 0) {
        errno = EACCES;
        return -1;
    }
    return 0;
}

// A delete that Windows (or Wine, which removes the file only as its
// handle closes) takes without removing anything still leaves the file to
// be seen.
int removeName(const wchar_t* path)
{
    // The result is ignored because the look that follows decides: a name that can no longer be
    // found counts as removed, even if it was absent before.
    _wunlink(path);
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
        errno = EACCES;
        return -1;
    }
    return 0;
}

int randomBytes(void* buffer, std::size_t size)
{
    // A null algorithm handle is accepted only together with BCRYPT_USE_SYSTEM_PREFERRED_RNG; the
    // call returns a status where 0 is success, not a byte count.
    if (BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), static_cast<ULONG>(size),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        errno = EIO;
        return -1;
    }
    return 0;
}
#else
FileFacts factsOf(const struct stat& info)
{
    return {static_cast<unsigned>(info.st_mode), static_cast<std::int64_t>(info.st_size),
            static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

int lookAt(const char* path, FileFacts& facts)
{
    struct stat info {};
    if (::stat(path, &info) != 0) {
        return -1;
    }
    facts = factsOf(info);
    return 0;
}

int identify(const char* path, bool follow, FileFacts& facts)
{
    struct stat info {};
    if ((follow ? ::stat(path, &info) : ::lstat(path, &info)) != 0) {
        return -1;
    }
    facts = factsOf(info);
    return 0;
}

int openToRead(const char* path)
{
    return ::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

int openRandomDevice()
{
    return ::open("/dev/urandom", O_RDONLY | O_NOCTTY | O_CLOEXEC);
}

int createNew(const char* path)
{
    // O_EXCL with O_CREAT makes the check and the creation one step, and a symbolic link at the
    // path fails it even when its target does not exist.
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int fileFacts(int fd, FileFacts& facts)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return -1;
    }
    facts = factsOf(info);
    return 0;
}

int getFlags(int fd)
{
    return ::fcntl(fd, F_GETFL);
}

int setFlags(int fd, int flags)
{
    return ::fcntl(fd, F_SETFL, flags);
}

std::int64_t readAt(int fd, void* dest, std::size_t size, std::int64_t offset)
{
    return ::pread(fd, dest, size, static_cast<off_t>(offset));
}

std::int64_t readHere(int fd, void* dest, std::size_t size)
{
    return ::read(fd, dest, size);
}

std::int64_t writeHere(int fd, const void* data, std::size_t size)
{
    return ::write(fd, data, size);
}

int closeFile(int fd)
{
    return ::close(fd);
}

int renameOver(const char* from, const char* to)
{
    return std::rename(from, to);
}

int removeName(const char* path)
{
    return ::unlink(path);
}

int setTimes(int fd, std::int64_t seconds)
{
    // The first entry is the access time, the second the modification time, both on a whole
    // second.
    const timespec times[2] = {{static_cast<time_t>(seconds), 0},
                               {static_cast<time_t>(seconds), 0}};
    return ::futimens(fd, times);
}

int renameNew(const char* from, const char* to)
{
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    // The macro shows only that the headers know the flag; a file system without support for it
    // still fails at run time, with EINVAL.
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    (void)from;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

int linkName(const char* from, const char* to, bool follow)
{
    // POSIX leaves open whether link() follows a symbolic link, and Linux does not, so following
    // one takes linkat with its flag.
    return follow ? ::linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW) : ::link(from, to);
}

int createUnnamed()
{
#if defined(__linux__) && defined(O_TMPFILE)
    // O_EXCL is left out on purpose: with O_TMPFILE it would forbid giving the file a name later,
    // which linkDescriptor does. That name must lie on the same file system as the current
    // directory.
    return ::open(".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
#else
    errno = EOPNOTSUPP;
    return -1;
#endif
}

int linkDescriptor(int fd, const char* name)
{
#if defined(__linux__) && defined(AT_EMPTY_PATH)
    return ::linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH);
#else
    (void)fd;
    (void)name;
    errno = ENOSYS;
    return -1;
#endif
}

int duplicate(int fd)
{
    // Both descriptors share one file position and one set of status flags, so a read or setFlags
    // through either shows in the other.
    return ::dup(fd);
}

int randomBytes(void* buffer, std::size_t size)
{
#ifdef __linux__
    // Up to 256 bytes come whole, and no signal cuts them short.
    if (getrandom(buffer, size, 0) == static_cast<ssize_t>(size)) {
        return 0;
    }
#else
    (void)buffer;
    (void)size;
    errno = ENOSYS;
#endif
    return -1;
}
#endif

// The entries are matched to the members of SystemCalls by position, not by name. Several members
// have the same type, such as openToRead, createNew and unlink, so swapping those would still
// compile and call the wrong function.
constexpr SystemCalls kSystem = {
    lookAt,      identify, openToRead, openRandomDevice, createNew,     fileFacts,      getFlags,
    setFlags,    readAt,   readHere,   writeHere,        closeFile,     renameOver,     removeName,
    randomBytes, setTimes, renameNew,  linkName,         createUnnamed, linkDescriptor, duplicate};

}  // namespace

const SystemCalls& systemCalls()
{
    // The table is a compile-time constant with static storage, so the reference stays valid for
    // the whole program, even during the initialization of other globals.
    return kSystem;
}
