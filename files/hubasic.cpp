// Not read yet: no disk is identified as Hu-BASIC (Sharp X1).
#include "files/hubasic.h"

bool identifyHuBasic(D88Image&, FileSystem&)
{
    return false;
}

bool listHuBasic(D88Image&, FileSystem&)
{
    return false;
}

std::int64_t readHuBasic(D88Image&, FileSystem&, int, FileBytes, void*, FileSectorVisit, void*)
{
    return 0;
}
