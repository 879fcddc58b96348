// N88-BASIC's disks (NEC PC-8801 and PC-9801). One track, the system
// track near the middle of the disk, holds the directory, the ID sector
// and three copies of a byte FAT (files/byte_fat.h); the rest is clusters,
// counted from cylinder 0 side 0 on, the system track's among them kept
// reserved.
//
//   medium  cylinders  sectors  cluster     system track  directory  ID  FAT
//   2D      40 x 2     16       8 sectors   C 18 H 1      R 1-12     13  14-16
//   2DD     80 x 2     16       a track     C 40 H 0      R 1-12     13  14-16
//   2HD     77 x 2     26       a track     C 35 H 0      R 1-22     23  24-26
//
// Sectors of 256 bytes (on 2HD all but cylinder 0 side 0's). A directory
// entry is 16 bytes: a 6-byte name and a 3-byte extension in JIS X 0201
// (0x00 in its first byte: deleted; 0xFF: never used), the attribute byte
// (0x01 machine language, 0x10 write-protected, 0x20 protected against
// listing, 0x40 read after write, 0x80 tokenised BASIC, else ASCII), the
// start cluster and 5 unused bytes. A last cluster's mark is 0xC0 plus the
// sectors of it used; the directory keeps no length.
#ifndef WEXELCUT_FILES_N88BASIC_H
#define WEXELCUT_FILES_N88BASIC_H

#include <cstdint>

#include "files/file_system.h"
#include "reader/d88_image.h"

bool identifyN88Basic(D88Image& image, FileSystem& out);
bool listN88Basic(D88Image& image, FileSystem& fs);
std::int64_t readN88Basic(D88Image& image, FileSystem& fs, int entry, FileBytes bytes,
                          void* context, FileSectorVisit visit, void* visitContext);

#endif
