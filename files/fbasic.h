// F-BASIC's disks (Fujitsu FM-7 and FM-77), 2D: 40 cylinders of two sides
// of 16 sectors of 256 bytes. Cylinder 0 holds the boot sectors and, in
// side 0's sector 3, the ID sector, which begins with "S"; cylinder 1 the
// FAT (side 0 sector 1) and the directory (side 0 sectors 4 to 16 and side
// 1's 16). The clusters, of 8 sectors, are counted from cylinder 2 side 0
// on: 152 of them.
//
// The FAT is a byte FAT (files/byte_fat.h) whose entries start at its
// byte 5; the system writes 0x00 in byte 0 and 0xFF in bytes 1 to 4. A
// last cluster's mark is 0xC0 plus the sectors of it used less one. A
// directory entry is 32 bytes: an 8-byte name in JIS X 0201 (0x00 in its
// first byte: deleted; 0xFF: never used), 3 unused bytes, the file's type
// (0 BASIC, 1 data, 2 machine language), 0xFF for ASCII (0x00 binary),
// 0xFF for random access (0x00 sequential), the start cluster, and 17
// unused bytes. The directory keeps no length.
#ifndef WEXELCUT_FILES_FBASIC_H
#define WEXELCUT_FILES_FBASIC_H

#include <cstdint>

#include "files/file_system.h"
#include "reader/d88_image.h"

bool identifyFBasic(D88Image& image, FileSystem& out);
bool listFBasic(D88Image& image, FileSystem& fs);
std::int64_t readFBasic(D88Image& image, FileSystem& fs, int entry, FileBytes bytes, void* context,
                        FileSectorVisit visit, void* visitContext);

#endif
