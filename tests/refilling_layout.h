// An image laid out against a reader's windows: the records of each run
// that the cut reads lie so that the run's reads wait for its first sector,
// and then alternate between two far places, each read just past the end
// of what the read before it brought in.
#ifndef WEXELCUT_TESTS_REFILLING_LAYOUT_H
#define WEXELCUT_TESTS_REFILLING_LAYOUT_H

#include <vector>

#include "d88_builder.h"

namespace d88test {

// A run of 256-byte sectors read as one: from sector 1 of `track` on.
struct LaidRun {
    int track;
    int sectors;
};

// The sectors of `disk` (plain tracks of 16 sectors) in one chain that
// every track entry leads to, with records of ID 0 0 0 0 between them:
// first track 0's sector 1, then each run's sectors from its second on,
// two by two, the first of each pair `window` bytes and more away from the
// pair before it and the second just past the first's 4 KiB, and last the
// first sector of every run. A walk meets a run's first sector only at the
// file's end, and the run's reads go back and forth across the file.
Bytes refillingImage(const Disk& disk, const std::vector<LaidRun>& runs, std::size_t window);

}  // namespace d88test

#endif
