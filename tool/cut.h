// The cut as data: whether an image is the Wexel disk's X1 edition, and
// what became of each file the table names. The program prints its lines
// from these outcomes, and the page shows them; neither works them out
// again.
#ifndef WEXELCUT_TOOL_CUT_H
#define WEXELCUT_TOOL_CUT_H

#include <cstdint>

#include "reader/d88_image.h"
#include "tool/messages.h"
#include "tool/safe_write.h"

// Windows' MAX_PATH, the longest name a row could hold.
constexpr int kCutNameSize = 260;

// Where one file lies on the disk. Every file starts on a sector of its
// own and is read in 256-byte sectors; a row with sector 0 ends the table.
struct CutEntry {
    char name[kCutNameSize];
    std::int32_t track;
    std::int32_t sector;
    std::int32_t length;
};

// The table the run cuts by, ended by its row with sector 0.
const CutEntry* cutTable();

// The files' sectors: size code 1, 256 bytes.
constexpr int kCutSizeCode = 1;
constexpr int kCutSectorSize = 128 << kCutSizeCode;
// Room for the sectors of the longest row's run.
constexpr int kMaxRunSectors = 128;

enum class CutState {
    kWhole,       // every byte read and written
    kShort,       // the run broke off; the file keeps its length, the rest zero
    kNotRead,     // its first sector cannot be read: no file
    kNotWritten,  // read, whole or short, but the file cannot be written
    kReadError,   // the image itself failed to read (image.failed()): no file, and the
                  // cut stops, since every later outcome would be false
    kIsImage,     // read, but its name is the image's own file, which is not replaced
};

// One sector the run stepped to, and whether it was read whole.
struct CutSector {
    RunSector at;
    bool read;
};

struct CutOutcome {
    CutState state;
    int wanted;  // the bytes the row asks for
    int got;     // the bytes read: all of them, or the whole sectors before a missing or short one
    int sectorCount;
    CutSector sectors[kMaxRunSectors];
    // A file not written whose temporary file could not be removed: that
    // file's name; "" otherwise.
    char leftBehind[kTemporaryNameSize];
};

// Whether the image is the Wexel disk's X1 edition: the boot sector of its
// first disk (track 0, ID 0 0 1 1) carries the signature at bytes 1 to 16.
// Selects that disk, with tracks of sectors 1 to 16, for cutFile.
bool recognise(D88Image& image);

// Cuts the row's file into the current directory and says how it went;
// true when it was cut whole. A read of the image that fails with an error
// is never taken for a missing or short sector: the file is not written.
bool cutFile(D88Image& image, const CutEntry& entry, CutOutcome& outcome);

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

#endif
