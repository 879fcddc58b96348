// Where d88get writes: the directory given and the directories it makes
// under it. Each directory of a file's path is entered by name from the
// one above it, never through a link (a link, or anything but a directory,
// standing under a directory's name is refused), and made where it is
// missing; the files are then written in the directory entered, by the
// cut's safe writer, which takes names in the current directory.
#ifndef WEXELCUT_EXTRACT_DESTINATION_H
#define WEXELCUT_EXTRACT_DESTINATION_H

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "files/file_system.h"

// The longest host path d88get takes (the terminator included): a disk's
// deepest path by far.
constexpr std::size_t kHostPathSize = 1024;

enum class Entered {
    kYes,
    kNotDirectory,  // a link, a file or anything but a directory stands under a name
    kFailed,        // the system refused (its error number is kept)
};

class Destination {
public:
    Destination() = default;
    ~Destination();
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    // Opens the directory given (which may be reached through links: it is
    // the user's own choice); false with errorNumber() when it cannot be.
    bool open(const char* directory);

    // Makes the current directory the one that `directories` (host names
    // with '/' between, "" for the top) names under the directory given,
    // making those that are missing when `make` says so. On failure
    // `failedAt` holds the path up to the name that failed.
    Entered enter(const char* directories, bool make, char (&failedAt)[kHostPathSize]);

    // The date, as local time, in seconds since 1970 UTC; false when it is
    // not a date a calendar has or the system cannot convert it.
    bool timeOf(const FileDate& date, std::int64_t& seconds);

    int errorNumber() const { return error; }

private:
    bool enterTop();

    int error = 0;
#ifdef _WIN32
    wchar_t top[kHostPathSize] = {};
#else
    int topFd = -1;
#endif
    // What is entered now: its path under the top, so that a file after
    // another of the same directory enters nothing again.
    char current[kHostPathSize] = {};
    bool entered = false;
#ifndef _WIN32
    // The last date converted: a disk's files mostly share a few.
    std::tm lastAsked{};
    std::time_t lastWhen = -1;
#endif
};

#endif
