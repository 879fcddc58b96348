// Not read yet: no disk is identified as N88-BASIC (NEC PC-8801, PC-9801).
#include "files/n88basic.h"

bool identifyN88Basic(D88Image&, FileSystem&)
{
    return false;
}

bool listN88Basic(D88Image&, FileSystem&)
{
    return false;
}

std::int64_t readN88Basic(D88Image&, FileSystem&, int, FileBytes, void*, FileSectorVisit, void*)
{
    return 0;
}
