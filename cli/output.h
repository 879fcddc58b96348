// How both programs end their output and say an error of a file, as GNU
// tools do: "PROGRAM: NAME: REASON" on standard error.
#ifndef WEXELCUT_CLI_OUTPUT_H
#define WEXELCUT_CLI_OUTPUT_H

#include <cstddef>

#include "cli/shown.h"

// Room for a line said about a file: the longest shown path, the program's
// name and a reason.
constexpr std::size_t kAboutFileSize = kShownSize + 512;

// "PROGRAM: PATH: REASON", the path shown safely and the reason the
// system's for the error number, after what standard output holds so far.
void sayAboutFile(const char* program, const char* path, int error);

// The same line into dest (at most `size` bytes, NUL included), for a page
// that shows it; returns what snprintf does.
int formatAboutFile(char* dest, std::size_t size, const char* program, const char* path, int error);

// Writes out what standard output holds, where it is the run's product:
// returns `status`, or 1 after "PROGRAM: standard output: REASON" when it
// could not be written (or when `written` says a write failed before).
int finishOutput(const char* program, int status, bool written = true);

#endif
