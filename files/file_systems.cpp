/*
 * Picks the one file system a disk holds. Each row of a constant table is asked in turn, and a
 * sole claimant is run again to fill the caller's model and then list the disk. The model is
 * cleared before each attempt, so nothing from one module reaches the next.
 */
#include "files/file_systems.h"

#include <algorithm>

#include "files/fat12.h"
#include "files/fbasic.h"
#include "files/host_name.h"
#include "files/hubasic.h"
#include "files/n88basic.h"

namespace {

const FileSystemModule kModules[] = {
    {FileSystemType::kHuBasic, "hubasic", identifyHuBasic, listHuBasic, readHuBasic},
    {FileSystemType::kN88Basic, "n88basic", identifyN88Basic, listN88Basic, readN88Basic},
    {FileSystemType::kFat12, "fat12", identifyFat12, listFat12, readFat12},
    {FileSystemType::kFBasic, "fbasic", identifyFBasic, listFBasic, readFBasic},
};
constexpr int kModuleCount = sizeof kModules / sizeof kModules[0];

}  // namespace

const FileSystemModule* fileSystemModules()
{
    return kModules;
}

int fileSystemModuleCount()
{
    return kModuleCount;
}

const FileSystemModule* fileSystemModule(FileSystemType type)
{
    const FileSystemModule* end = kModules + kModuleCount;
    // No row has kNone, so asking for it gives null.
    const FileSystemModule* found = std::find_if(
        kModules, end, [type](const FileSystemModule& module) { return module.type == type; });
    return found != end ? found : nullptr;
}

bool findFileSystem(D88Image& image, FileSystem& fs)
{
    // Every module asked, each on a model of its own: a disk two of them
    // claim is named as neither.
    int found = -1;
    int yes = 0;
    for (int i = 0; i < kModuleCount && !image.failed(); ++i) {
        clearFileSystem(fs);
        if (kModules[i].identify(image, fs)) {
            found = i;
            ++yes;
        }
    }
    clearFileSystem(fs);
    // Later rows have overwritten what the claimant wrote, so it must identify again before list
    // can use its geometry. Testing the count first keeps found from indexing the table at -1.
    if (yes != 1 || image.failed() || !kModules[found].identify(image, fs)) {
        clearFileSystem(fs);
        return false;
    }
    fs.type = kModules[found].type;
    kModules[found].list(image, fs);
    return true;
}
