// The text listing's writes, each made only while its stream has not
// failed. A write the system refuses loses the bytes the stream held, and
// whatever the listing wrote after them would reach the output with that
// gap before it: once a write has failed, the listing so far is all there
// is, and nothing more is written.
#ifndef WEXELCUT_INSPECT_TEXT_OUT_H
#define WEXELCUT_INSPECT_TEXT_OUT_H

#include <cstdio>

#include "cli/shown.h"

#if defined(__GNUC__) && !defined(_WIN32)
#define WEXELCUT_PRINTF_LIKE __attribute__((format(printf, 2, 3)))
#else
#define WEXELCUT_PRINTF_LIKE
#endif

void textf(std::FILE* out, const char* format, ...) WEXELCUT_PRINTF_LIKE;
void texts(std::FILE* out, const char* text);
void textc(std::FILE* out, int c);
// Text from outside the program, shown safely (cli/shown.h).
void textShown(std::FILE* out, const char* text, ShownAs as = ShownAs::kText);

#endif
