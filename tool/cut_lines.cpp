/*
 * Turns a file's outcome into printable lines: cutLines picks the texts, formatCutLine fills one
 * in. A read error gives none, an unread file only its own line, and other outcomes start with the
 * cutting line.
 */
#include "tool/cut_lines.h"

int cutLines(const CutOutcome& outcome, CutLine (&lines)[kMaxCutLines])
{
    int count = 0;
    if (outcome.state == CutState::kReadError) {
        return count;
    }
    if (outcome.state == CutState::kNotRead) {
        lines[0] = {&kCannotReadText, true, false};
        return 1;
    }
    lines[count++] = {&kCuttingText, false, false};
    if (outcome.got < outcome.wanted) {
        lines[count++] = {&kReadOnlyText, true, false};
    }
    if (outcome.state == CutState::kNotWritten) {
        lines[count++] = {&kCannotWriteText, true, false};
    }
    if (outcome.state == CutState::kIsImage) {
        lines[count++] = {&kIsImageText, true, false};
    }
    // A short read whose write fails and leaves its temporary file gives four lines, the most
    // possible.
    if (*outcome.leftBehind != '\0') {
        lines[count++] = {&kLeftBehindText, true, true};
    }
    return count;
}

int formatCutLine(char* dest, std::size_t size, const CutLine& line, const CutEntry& row,
                  const CutOutcome& outcome)
{
    // Texts without %d ignore the two numbers.
    return formatText(dest, size, line.text, line.aboutTemporary ? outcome.leftBehind : row.name,
                      outcome.wanted, outcome.got);
}
