#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/shown.h"

void sayAboutFile(const char* program, const char* path, int error)
{
    static char shownPath[kShownSize];
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s: %s\n", program, shown(path, shownPath, sizeof shownPath),
                 std::strerror(error));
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
