// The lines the run prints for each file's outcome, as texts of the
// message table; the cut itself knows nothing of them.
#ifndef WEXELCUT_TOOL_CUT_LINES_H
#define WEXELCUT_TOOL_CUT_LINES_H

#include <cstddef>
#include <cstdio>

#include "tool/cut.h"
#include "tool/messages.h"

// What a line is about, which says the arguments its text takes.
enum class LineAbout {
    kFile,       // the file's name, then the bytes wanted and the bytes read
    kTemporary,  // the temporary file's name, the outcome's leftBehind
    kSector,     // the file's name, then the C, H, R and N of its sector
                 // `sector` and that sector's status byte (two hex digits)
    kReason,     // no text: "wexelcut: NAME: REASON", the system's words for
                 // the outcome's error
};

// A line the run prints for one file, in order: its text, whether it goes
// to standard error, and what it is about.
struct CutLine {
    const Text* text;
    bool error;
    LineAbout about;
    int sector = 0;  // for kSector, the sector's place in the outcome
};
// The file's own lines, and one for each sector it was cut from.
constexpr int kMaxCutLines = 5 + kMaxRunSectors;

// The lines for an outcome; returns how many. A read error has none of
// its own: it is the image's error, said once for the run.
int cutLines(const CutOutcome& outcome, CutLine (&lines)[kMaxCutLines]);

// Writes the line, its arguments in, to the stream in `form` (a Windows
// console as UTF-16); one that goes to standard error after what standard
// output holds so far.
void writeCutLine(std::FILE* stream, TextForm form, const CutLine& line, const CutEntry& row,
                  const CutOutcome& outcome);

// The line with its arguments in, as UTF-8, into dest (at most size bytes,
// NUL included), for a page that shows it; returns what snprintf does.
int formatCutLine(char* dest, std::size_t size, const CutLine& line, const CutEntry& row,
                  const CutOutcome& outcome);

#endif
