// Not read yet: no disk is identified as FAT12 (for now).
#include "files/fat12.h"

bool identifyFat12(D88Image&, FileSystem&)
{
    return false;
}

bool listFat12(D88Image&, FileSystem&)
{
    return false;
}

std::int64_t readFat12(D88Image&, FileSystem&, int, FileBytes, void*, FileSectorVisit, void*)
{
    return 0;
}
