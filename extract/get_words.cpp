/*
 * Keeps the program's usage, help and message texts in one table and writes messages and outside
 * names to a stream. A message from say goes to standard error in three parts: the program's name,
 * the path through writeName, then the caller's format filled with its arguments. The table is
 * filled by position, so its strings must stand in the order of the GetWords fields.
 */
#include "extract/get_words.h"

#include <cstdarg>

#include "cli/shown.h"
#include "tool/messages.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#endif

// clang-format off
const GetWords kGetWords = {
    "usage: d88get [-d N] [-C DIR] [-f] [-l] IMAGE [PATH...]\n",
    "Take the files of a disk's own file system (Hu-BASIC, N88-BASIC, FAT12,\n"
    "F-BASIC) out of a D88 image, each under its host name, making directories.\n"
    "  -d N        the image's disk N, counted from 0 (0 unless given)\n"
    "  -C DIR      write into DIR (the current directory unless given)\n"
    "  -f          replace a file that exists (left as it is unless given)\n"
    "  -l          list the files (size, type, path) and write nothing\n"
    "  PATH        only these files, and the files of these directories\n"
    "  -h, --help  show this help\n"
    "  --version   show the version\n"
    "Exit status: 0 every file written whole; 1 a wrong command line, an image\n"
    "that cannot be opened or read, or no file system recognised; 2 a file\n"
    "incomplete (written with what its chain holds), left as it was, or not\n"
    "written. See d88get(1).\n",
    ": no disk %d: the image holds %d\n",
    ": disk %d: no file system recognised\n",
    ": exists: left as it is (-f replaces it)\n",
    ": incomplete: %lld of %lld bytes written",
    "; ",
    ": cannot be written: %s\n",
    ": the image being read: not replaced\n",
    ": the temporary file cannot be removed\n",
    ": not a directory (a link or a file stands there): nothing written under it\n",
    ": cannot be made or entered: %s\n",
    ": not a path a host takes: not written\n",
    ": %lld bytes, more than d88get holds: not written\n",
    ": no such file or directory on the disk\n",
    ": more entries than d88get holds: those past them are not taken\n",
    "%10lld  %-4s  ",
    "%10s  %-4s  ",
    "  incomplete",
};
// clang-format on

namespace {

#ifdef _WIN32
// The console behind a stream, or null for a file or a pipe.
HANDLE consoleOf(std::FILE* stream)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    // GetConsoleMode fails on a file or a pipe, so redirected output gives null here and takes the
    // stdio path.
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0 ? handle : nullptr;
}
#endif

}  // namespace

void writeName(std::FILE* stream, const char* text)
{
    // Static, so each call overwrites the last one's text, and two threads must not be in here
    // together.
    static char escaped[kShownSize];
#ifdef _WIN32
    if (const HANDLE console = consoleOf(stream)) {
        static wchar_t wide[kShownSize];
        shown(text, escaped, sizeof escaped);
        const int length = MultiByteToWideChar(CP_UTF8, 0, escaped, -1, wide, kShownSize);
        // WriteConsoleW bypasses the stream's buffer: without this flush the name could appear
        // before text written earlier.
        std::fflush(stream);
        DWORD written = 0;
        // The converted length counts the terminator: "abc" gives 4 and 3 are written; a failed
        // conversion gives 0 and writes nothing.
        WriteConsoleW(console, wide, length > 0 ? static_cast<DWORD>(length - 1) : 0, &written,
                      nullptr);
        return;
    }
#endif
    // Asked once, at the first call that gets here, and kept for the run.
    static const bool utf8 = terminalTextForm() == TextForm::kUtf8;
    std::fputs(shown(text, escaped, sizeof escaped, utf8 ? ShownAs::kText : ShownAs::kQuoted),
               stream);
}

// NOLINTNEXTLINE(cert-dcl50-cpp)
void say(const char* path, const char* format, ...)
{
    std::fflush(stdout);
    std::fputs("d88get: ", stderr);
    // Written apart from the format, so a % in a path is never read as a conversion.
    writeName(stderr, path);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}
