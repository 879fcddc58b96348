// The F-BASIC (Fujitsu FM-7/77) file system: identify, list and read, one row of the table
// in files/file_systems.h.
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
