#include "extract/destination.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr char kSeparator = '/';

// The name of the path's directory that starts at `from`, as a string of
// its own in `out`; its end in the path. False for a name that no host
// path holds ("", "." and ".."), whatever the disk said.
bool nextName(const char* from, char (&out)[kHostPathSize], const char*& end)
{
    end = std::strchr(from, kSeparator);
    if (end == nullptr) {
        end = from + std::strlen(from);
    }
    const std::size_t length = static_cast<std::size_t>(end - from);
    if (length == 0 || length >= kHostPathSize) {
        return false;
    }
    std::memcpy(out, from, length);
    out[length] = '\0';
#ifdef _WIN32
    // Windows takes these as separators or streams, never as part of a name.
    if (std::strpbrk(out, "\\:") != nullptr) {
        return false;
    }
#endif
    return std::strcmp(out, ".") != 0 && std::strcmp(out, "..") != 0;
}

// The path up to `end`, as far as `out` holds it.
void copyPrefix(const char* path, const char* end, char (&out)[kHostPathSize])
{
    std::size_t length = static_cast<std::size_t>(end - path);
    length = length < kHostPathSize ? length : kHostPathSize - 1;
    std::memcpy(out, path, length);
    out[length] = '\0';
}

// A path too long for d88get's room is refused as a whole, before any of
// it is entered.
bool fits(const char* directories, char (&failedAt)[kHostPathSize], int& error)
{
    if (std::strlen(directories) < kHostPathSize) {
        return true;
    }
    copyPrefix(directories, directories + kHostPathSize, failedAt);
    error = ENAMETOOLONG;
    return false;
}

// Whether the date is one a calendar has, the time of day included.
bool validDate(const FileDate& date)
{
    constexpr int kFirstYear = 1970;
    constexpr int kLastYear = 2107;
    constexpr int kMonths = 12;
    constexpr int kDays = 31;
    constexpr int kHours = 24;
    constexpr int kMinutes = 60;
    constexpr int kSeconds = 60;
    const bool day = date.year >= kFirstYear && date.year <= kLastYear && date.month >= 1 &&
                     date.month <= kMonths && date.day >= 1 && date.day <= kDays;
    const bool time =
        date.hour < 0 || (date.hour < kHours && date.minute >= 0 && date.minute < kMinutes &&
                          date.second >= 0 && date.second < kSeconds);
    return day && time;
}

#ifdef _WIN32
// A UTF-8 name as Windows takes it; false when it is not UTF-8 or too long.
bool wide(const char* name, wchar_t (&out)[kHostPathSize])
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, out,
                               static_cast<int>(kHostPathSize)) != 0;
}
#endif

}  // namespace

#ifdef _WIN32

Destination::~Destination() = default;

bool Destination::open(const char* directory)
{
    wchar_t given[kHostPathSize];
    if (!wide(directory, given)) {
        error = ENAMETOOLONG;
        return false;
    }
    const DWORD length = GetFullPathNameW(given, kHostPathSize, top, nullptr);
    const DWORD attributes =
        length == 0 || length >= kHostPathSize ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(top);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = ENOENT;
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = ENOTDIR;
        return false;
    }
    return true;
}

Entered Destination::enter(const char* directories, bool make, char (&failedAt)[kHostPathSize])
{
    if (entered && std::strcmp(current, directories) == 0) {
        return Entered::kYes;
    }
    entered = false;
    if (!fits(directories, failedAt, error)) {
        return Entered::kFailed;
    }
    wchar_t path[kHostPathSize];
    std::size_t used = wcslen(top);
    std::memcpy(path, top, (used + 1) * sizeof(wchar_t));
    for (const char* at = directories; *at != '\0';) {
        char name[kHostPathSize];
        const char* end = nullptr;
        const bool valid = nextName(at, name, end);
        copyPrefix(directories, end, failedAt);
        wchar_t wideName[kHostPathSize];
        if (!valid || !wide(name, wideName) || used + 1 + wcslen(wideName) + 1 > kHostPathSize) {
            error = EINVAL;
            return Entered::kFailed;
        }
        // Windows makes a directory, and takes one as the current
        // directory, only within MAX_PATH less room for a file's 8.3 name.
        constexpr std::size_t kLongestDirectory = MAX_PATH - 12;
        if (used + 1 + wcslen(wideName) > kLongestDirectory) {
            error = ENAMETOOLONG;
            return Entered::kFailed;
        }
        if (used > 0 && path[used - 1] != L'\\') {
            path[used++] = L'\\';
        }
        std::memcpy(path + used, wideName, (wcslen(wideName) + 1) * sizeof(wchar_t));
        used += wcslen(wideName);
        DWORD attributes = GetFileAttributesW(path);
        if (attributes == INVALID_FILE_ATTRIBUTES && make) {
            CreateDirectoryW(path, nullptr);
            attributes = GetFileAttributesW(path);
        }
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            error = make ? EACCES : ENOENT;
            return Entered::kFailed;
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            error = ENOTDIR;
            return Entered::kNotDirectory;
        }
        at = *end == kSeparator ? end + 1 : end;
    }
    if (SetCurrentDirectoryW(path) == 0) {
        error = EACCES;
        return Entered::kFailed;
    }
    std::strncpy(current, directories, sizeof current - 1);
    entered = true;
    return Entered::kYes;
}

bool Destination::timeOf(const FileDate& date, std::int64_t& seconds)
{
    if (!validDate(date)) {
        return false;
    }
    const bool timed = date.hour >= 0;
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(date.year);
    local.wMonth = static_cast<WORD>(date.month);
    local.wDay = static_cast<WORD>(date.day);
    local.wHour = static_cast<WORD>(timed ? date.hour : 0);
    local.wMinute = static_cast<WORD>(timed ? date.minute : 0);
    local.wSecond = static_cast<WORD>(timed ? date.second : 0);
    SYSTEMTIME universal{};
    FILETIME when{};
    if (TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) == 0 ||
        SystemTimeToFileTime(&universal, &when) == 0) {
        return false;
    }
    // A FILETIME counts 100 ns from 1601.
    constexpr std::int64_t kTicksPerSecond = 10000000;
    constexpr std::int64_t kSecondsTo1970 = 11644473600;
    const auto ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(when.dwHighDateTime) << 32) | when.dwLowDateTime);
    seconds = ticks / kTicksPerSecond - kSecondsTo1970;
    return true;
}

#else

Destination::~Destination()
{
    if (topFd >= 0) {
        close(topFd);
    }
}

bool Destination::open(const char* directory)
{
    topFd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    error = errno;
    return topFd >= 0;
}

Entered Destination::enter(const char* directories, bool make, char (&failedAt)[kHostPathSize])
{
    if (entered && std::strcmp(current, directories) == 0) {
        return Entered::kYes;
    }
    entered = false;
    if (!fits(directories, failedAt, error)) {
        return Entered::kFailed;
    }
    // Each directory is opened from the one above it, never through a
    // link; only the last is kept, as the current directory.
    int at = topFd;
    Entered outcome = Entered::kYes;
    for (const char* from = directories; *from != '\0' && outcome == Entered::kYes;) {
        char name[kHostPathSize];
        const char* end = nullptr;
        const bool valid = nextName(from, name, end);
        copyPrefix(directories, end, failedAt);
        constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = valid ? openat(at, name, kFlags) : -1;
        error = valid ? errno : EINVAL;
        if (next < 0 && error == ENOENT && make) {
            // Another run's directory made meanwhile is as good as this one.
            if (mkdirat(at, name, 0777) == 0 || errno == EEXIST) {
                next = openat(at, name, kFlags);
            }
            error = errno;
        }
        if (next < 0) {
            outcome =
                error == ELOOP || error == ENOTDIR ? Entered::kNotDirectory : Entered::kFailed;
        }
        if (at != topFd) {
            close(at);
        }
        at = next;
        from = *end == kSeparator ? end + 1 : end;
    }
    if (outcome == Entered::kYes && fchdir(at) != 0) {
        error = errno;
        outcome = Entered::kFailed;
    }
    if (at != topFd && at >= 0) {
        close(at);
    }
    if (outcome == Entered::kYes) {
        std::strncpy(current, directories, sizeof current - 1);
        entered = true;
    }
    return outcome;
}

bool Destination::timeOf(const FileDate& date, std::int64_t& seconds)
{
    if (!validDate(date)) {
        return false;
    }
    const bool timed = date.hour >= 0;
    std::tm local{};
    constexpr int kTmYearBase = 1900;
    local.tm_year = date.year - kTmYearBase;
    local.tm_mon = date.month - 1;
    // NOLINTNEXTLINE(bugprone-signed-char-misuse,cert-str34-c): a number, not a character
    local.tm_mday = date.day;
    local.tm_hour = timed ? date.hour : 0;
    local.tm_min = timed ? date.minute : 0;
    local.tm_sec = timed ? date.second : 0;
    local.tm_isdst = -1;
    // mktime looks at the system's time zone file at every call: a disk's
    // files mostly share a few dates, each converted once.
    const bool same = lastWhen != -1 && lastAsked.tm_year == local.tm_year &&
                      lastAsked.tm_mon == local.tm_mon && lastAsked.tm_mday == local.tm_mday &&
                      lastAsked.tm_hour == local.tm_hour && lastAsked.tm_min == local.tm_min &&
                      lastAsked.tm_sec == local.tm_sec;
    if (!same) {
        lastAsked = local;
        lastWhen = std::mktime(&local);
    }
    if (lastWhen == static_cast<std::time_t>(-1)) {
        return false;
    }
    seconds = static_cast<std::int64_t>(lastWhen);
    return true;
}

#endif
