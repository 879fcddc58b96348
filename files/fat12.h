// FAT12, as MS-DOS writes it on PC-98 and PC/AT disks, and FM Towns,
// MSX-DOS and Human68k (X68000) after it: the layout from the boot
// sector's parameters when they are valid, else from the media byte in
// the FAT's first entry; subdirectories, long names, Human68k's longer
// names. One row of the table in files/file_systems.h.
#ifndef WEXELCUT_FILES_FAT12_H
#define WEXELCUT_FILES_FAT12_H

#include <cstdint>

#include "files/file_system.h"
#include "reader/d88_image.h"

bool identifyFat12(D88Image& image, FileSystem& out);
bool listFat12(D88Image& image, FileSystem& fs);
std::int64_t readFat12(D88Image& image, FileSystem& fs, int index, FileBytes bytes, void* context,
                       FileSectorVisit visit, void* visitContext);

#endif
