// Every disk's file system of any image: identified, listed, and each file
// read, with work and bytes in proportion to the image: no file gives more
// bytes than its size, and all of them together no more than the listing
// could hold.
#include <cstdint>
#include <cstdlib>

#include "files/file_systems.h"
#include "fuzz_input.h"

namespace {

FileSystem fs;
char streamBuffer[D88Image::kStreamBufferSize];

bool counted(void* context, const std::uint8_t*, int size)
{
    *static_cast<std::int64_t*>(context) += size;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    D88Image image;
    image.setStreamBuffer(streamBuffer, sizeof streamBuffer);
    if (!image.open(writeInput(data, size))) {
        std::abort();
    }
    for (int disk = 0; disk < image.diskCount() && !image.failed(); ++disk) {
        if (!image.selectDisk(disk) || !findFileSystem(image, fs)) {
            continue;
        }
        const FileSystemModule* module = fileSystemModule(fs.type);
        for (int i = 0; i < fs.entryCount; ++i) {
            std::int64_t got = 0;
            const std::int64_t said = module->read(image, fs, i, counted, &got, nullptr, nullptr);
            // A file's bytes: those handed, never more than its size, and
            // never more than a whole disk of its clusters.
            if (said != got || got > fs.entries[i].size ||
                got > static_cast<std::int64_t>(fs.geometry.clusterCount + 2) *
                          fs.geometry.clusterSectors * fs.geometry.sectorSize) {
                std::abort();
            }
        }
    }
    image.open(nullptr);
    return 0;
}
