// The X1's IPL record in the boot sector of the disk selected, read by
// sector ID; the record's layout in files/file_system.h.
#ifndef WEXELCUT_FILES_BOOT_RECORD_H
#define WEXELCUT_FILES_BOOT_RECORD_H

#include "files/file_system.h"
#include "reader/d88_image.h"

// Fills `out` from the boot sector of the disk selected in `image`; false,
// with out.present false, where there is no such sector or no record.
bool readBootRecord(D88Image& image, BootRecord& out);

#endif
