// The lines the run prints for each file's outcome, as texts of the
// message table; the cut itself knows nothing of them.
#ifndef WEXELCUT_TOOL_CUT_LINES_H
#define WEXELCUT_TOOL_CUT_LINES_H

#include <cstddef>

#include "tool/cut.h"
#include "tool/messages.h"

// A line the run prints for one file, in order: its text, and whether it
// goes to standard error. Each text takes the file's name, then the bytes
// wanted and the bytes read; one about the temporary file takes its name,
// the outcome's leftBehind, in place of the file's.
struct CutLine {
    const Text* text;
    bool error;
    bool aboutTemporary;
};
constexpr int kMaxCutLines = 4;

// The lines for an outcome; returns how many. A read error has none of
// its own: it is the image's error, said once for the run.
int cutLines(const CutOutcome& outcome, CutLine (&lines)[kMaxCutLines]);

// The line with its arguments in, as UTF-8, into dest (at most size bytes,
// NUL included), for a page that shows it; returns what snprintf does.
int formatCutLine(char* dest, std::size_t size, const CutLine& line, const CutEntry& row,
                  const CutOutcome& outcome);

#endif
