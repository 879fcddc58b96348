/*
 * Turns the outcome of one cut file into an ordered list of lines, then writes or formats each
 * line on request. cutLines picks the texts and stores no arguments, only what each line is about.
 * writeCutLine and formatCutLine look the arguments up again, so they need the same row and
 * outcome the lines were made from.
 */
#include "tool/cut_lines.h"

#include "cli/output.h"

namespace {

// The sector's status byte as its text shows it: two hex digits.
struct StatusDigits {
    char digits[3];
};

// The high four bits index the first digit and the low four the second: 0xB0 gives "B0".
StatusDigits statusDigits(std::uint8_t status)
{
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    return {{kHexDigits[status >> 4], kHexDigits[status & 0xF], '\0'}};
}

// The text for a sector stored with an error: its status, its
// deleted-data mark, or both.
const Text* storedText(const CutSector& sector)
{
    // Called only for sectors where storedWithError() holds, so a zero status here means the
    // deleted-data mark is set.
    if (sector.status == 0) {
        return &kDeletedDataText;
    }
    return sector.deleted ? &kStatusDeletedText : &kStatusText;
}

// Hands the line's text and its arguments, in the order the text takes
// them, to `say`: the one place that knows them.
template <typename Say>
int withArguments(const CutLine& line, const CutEntry& row, const CutOutcome& outcome, Say say)
{
    if (line.about == LineAbout::kSector) {
        const CutSector& sector = outcome.sectors[line.sector];
        const StatusDigits status = statusDigits(sector.status);
        // `status` is local, so `say` must be done with the digits before it returns. A text that
        // shows no status leaves that last argument unused, which printf-style formatting allows.
        return say(line.text, row.name, sector.at.c, sector.at.h, sector.at.r, sector.at.n,
                   status.digits);
    }
    return say(line.text, line.about == LineAbout::kTemporary ? outcome.leftBehind : row.name,
               outcome.wanted, outcome.got);
}

}  // namespace

int cutLines(const CutOutcome& outcome, CutLine (&lines)[kMaxCutLines])
{
    int count = 0;
    if (outcome.state == CutState::kReadError) {
        return count;
    }
    if (outcome.state == CutState::kNotRead) {
        lines[0] = {&kCannotReadText, true, LineAbout::kFile};
        return 1;
    }
    // At most 133 lines follow, exactly kMaxCutLines: this one, 128 sectors, the short read, two
    // for a failed write and the leftover temporary file.
    lines[count++] = {&kCuttingText, false, LineAbout::kFile};
    for (int i = 0; i < outcome.sectorCount; ++i) {
        if (outcome.sectors[i].storedWithError()) {
            lines[count++] = {storedText(outcome.sectors[i]), true, LineAbout::kSector, i};
        }
    }
    // Tested apart from the state, since a short run may also have failed to be written or have
    // named the image.
    if (outcome.got < outcome.wanted) {
        lines[count++] = {&kReadOnlyText, true, LineAbout::kFile};
    }
    if (outcome.state == CutState::kNotWritten) {
        lines[count++] = {&kCannotWriteText, true, LineAbout::kFile};
        lines[count++] = {nullptr, true, LineAbout::kReason};
    }
    if (outcome.state == CutState::kIsImage) {
        lines[count++] = {&kIsImageText, true, LineAbout::kFile};
    }
    if (*outcome.leftBehind != '\0') {
        lines[count++] = {&kLeftBehindText, true, LineAbout::kTemporary};
    }
    return count;
}

void writeCutLine(std::FILE* stream, TextForm form, const CutLine& line, const CutEntry& row,
                  const CutOutcome& outcome)
{
    if (line.error) {
        std::fflush(stdout);
    }
    // A reason line has a null text, so it must be handled before withArguments.
    if (line.about == LineAbout::kReason) {
        sayAboutFile("wexelcut", row.name, outcome.error);
        return;
    }
    withArguments(line, row, outcome, [&](const Text* text, auto... arguments) {
        writeText(stream, form, text, arguments...);
        return 0;
    });
}

int formatCutLine(char* dest, std::size_t size, const CutLine& line, const CutEntry& row,
                  const CutOutcome& outcome)
{
    if (line.about == LineAbout::kReason) {
        return formatAboutFile(dest, size, "wexelcut", row.name, outcome.error);
    }
    return withArguments(line, row, outcome, [&](const Text* text, auto... arguments) {
        return formatText(dest, size, text, arguments...);
    });
}
