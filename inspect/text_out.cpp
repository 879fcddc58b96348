/*
 * Each function checks the stream's own error flag, then makes one write; no state is kept here
 * and no result returned, so callers learn of failure through ferror.
 */
#include "inspect/text_out.h"

#include <cstdarg>

void textf(std::FILE* out, const char* format, ...)  // NOLINT(cert-dcl50-cpp)
{
    if (std::ferror(out) != 0) {
        return;
    }
    va_list args;
    va_start(args, format);
    // The result can be dropped because a failed write sets the stream's error flag, which stays
    // set until cleared and stops later calls.
    std::vfprintf(out, format, args);
    va_end(args);
}

void texts(std::FILE* out, const char* text)
{
    if (std::ferror(out) == 0) {
        std::fputs(text, out);
    }
}

void textc(std::FILE* out, int c)
{
    if (std::ferror(out) == 0) {
        std::fputc(c, out);
    }
}

void textShown(std::FILE* out, const char* text, ShownAs as)
{
    if (std::ferror(out) == 0) {
        writeShown(out, text, as);
    }
}
