// Hu-BASIC's listing and reads: the directories walked once each, every
// entry's chain walked once and checked against the image's sectors.
#ifndef WEXELCUT_FILES_HUBASIC_LISTING_H
#define WEXELCUT_FILES_HUBASIC_LISTING_H

#include <cstdint>

#include "files/disk_sectors.h"
#include "files/file_system.h"
#include "files/hubasic_fat.h"

namespace hubasic {

// The root directory's entries in use before its end mark; -1 where one
// of its sectors is not there whole and good, or an entry does not parse.
int rootEntriesInUse(DiskSectors& sectors, const Layout& layout);

bool listDisk(DiskSectors& sectors, const Layout& layout, FileSystem& fs);

std::int64_t readEntry(DiskSectors& sectors, const Layout& layout, FileSystem& fs, int index,
                       FileBytes bytes, void* context, FileSectorVisit visit, void* visitContext);

}  // namespace hubasic

#endif
