// Not read yet: no disk is identified as F-BASIC (Fujitsu FM-7/77).
#include "files/fbasic.h"

bool identifyFBasic(D88Image&, FileSystem&)
{
    return false;
}

bool listFBasic(D88Image&, FileSystem&)
{
    return false;
}

std::int64_t readFBasic(D88Image&, FileSystem&, int, FileBytes, void*, FileSectorVisit, void*)
{
    return 0;
}
