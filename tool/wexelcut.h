// The wexelcut program: recognises the X1 edition of the Wexel disk in a D88
// image and cuts its eleven data files into the current directory.
#ifndef WEXELCUT_TOOL_WEXELCUT_H
#define WEXELCUT_TOOL_WEXELCUT_H

#include <cstdint>

// The whole run, from the argument vector to the exit status.
int wexelcutMain(int argc, char* argv[]);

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

// The table the run cuts by, for those who show where the files lie.
const CutEntry* cutTable();

#endif
