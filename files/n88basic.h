// The N88-BASIC (NEC PC-8801, PC-9801) file system: identify, list and read, one row of the table
// in files/file_systems.h.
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
