#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/shown.h"

namespace {

// The line being said, the path shown safely in it: a run says one at a
// time.
char shownPath[kShownSize];
char line[kAboutFileSize];

}  // namespace

int formatAboutFile(char* dest, std::size_t size, const char* program, const char* path, int error)
{
    return std::snprintf(dest, size, "%s: %s: %s\n", program,
                         shown(path, shownPath, sizeof shownPath), std::strerror(error));
}

void sayAboutFile(const char* program, const char* path, int error)
{
    std::fflush(stdout);
    formatAboutFile(line, sizeof line, program, path, error);
    std::fputs(line, stderr);
}

int finishOutput(const char* program, int status, bool written)
{
    // Where the C library writes short texts at once (as on Windows), the
    // error is the stream's and the flush finds nothing left to fail.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || !written) {
        std::fprintf(stderr, "%s: standard output: %s\n", program, std::strerror(errno));
        std::clearerr(stdout);
        return 1;
    }
    return status;
}
