// The cut as data: whether an image is the Wexel disk's X1 edition, and
// what became of each file the table names. The program prints its lines
// from these outcomes, and the page shows them; neither works them out
// again.
#ifndef WEXELCUT_TOOL_CUT_H
#define WEXELCUT_TOOL_CUT_H

#include <cstdint>

#include "reader/d88_image.h"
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

// One sector the run stepped to, whether it was read whole, and for one
// read what the image says of the dump's read of it: its status byte (0
// for a good read) and whether it carries the deleted-data mark. A sector
// with either was cut as stored, but the disk may not have held it so.
struct CutSector {
    RunSector at;
    bool read;
    std::uint8_t status;
    bool deleted;

    bool storedWithError() const { return read && (status != 0 || deleted); }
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
    // For a file not written, the system's error number (errno) of why; 0
    // otherwise.
    int error;
};

// The disk of the image that is recognised and cut: the first (0-based).
constexpr int kCutDisk = 0;

// Whether the image is the Wexel disk's X1 edition: the boot sector of its
// disk kCutDisk (track 0, ID 0 0 1 1) carries the signature at bytes 1 to
// 16. Only an answer: the cut needs nothing of it.
bool recognise(D88Image& image);

// Cuts the row's file out of disk kCutDisk into the current directory,
// written by `files` (which keeps the image from being replaced), and says
// how it went; true when it was cut whole. A read of the image that fails
// with an error is never taken for a missing or short sector: the file is
// not written.
bool cutFile(D88Image& image, const CutEntry& entry, FileWriter& files, CutOutcome& outcome);

#endif
