// The Hu-BASIC (Sharp X1) file system: identify, list and read, one row of the table
// in files/file_systems.h.
#ifndef WEXELCUT_FILES_HUBASIC_H
#define WEXELCUT_FILES_HUBASIC_H

#include <cstdint>

#include "files/file_system.h"
#include "reader/d88_image.h"

bool identifyHuBasic(D88Image& image, FileSystem& out);
bool listHuBasic(D88Image& image, FileSystem& fs);
std::int64_t readHuBasic(D88Image& image, FileSystem& fs, int entry, FileBytes bytes, void* context,
                         FileSectorVisit visit, void* visitContext);

#endif
