/*
 * Opens built images for the Hu-BASIC tests and runs the file system code on them. found() clears
 * and fills one shared model, and readBack() then picks the reader by that model's type, so
 * found() has to be called first on the same image. A later found() replaces what earlier
 * references to the model show.
 */
#include "hubasic_test.h"

#include <gtest/gtest.h>

#include "files/file_systems.h"
#include "files/host_name.h"

namespace hutest {

OpenImage::OpenImage(const d88test::Bytes& bytes)
{
    // The file must exist before it is opened. `dir` is declared before `d88`, so the image is
    // destroyed before its directory.
    d88test::writeFile(dir.file("disk.d88"), bytes);
    EXPECT_TRUE(d88.open(dir.file("disk.d88").c_str()));
    EXPECT_TRUE(d88.selectDisk(0));
}

FileSystem& model()
{
    static FileSystem fs;
    return fs;
}

FileSystemType found(OpenImage& image)
{
    FileSystem& fs = model();
    return findFileSystem(image.image(), fs) ? fs.type : FileSystemType::kNone;
}

int entryNamed(const FileSystem& fs, const std::string& name)
{
    for (int i = 0; i < fs.entryCount; ++i) {
        if (name == entryName(fs, fs.entries[i])) {
            return i;
        }
    }
    return -1;
}

std::vector<FindingCode> findingCodes(const FileSystem& fs, int entry)
{
    std::vector<FindingCode> out;
    const FileEntry& e = fs.entries[entry];
    out.reserve(static_cast<std::size_t>(e.findingCount));
    for (int i = 0; i < e.findingCount; ++i) {
        // An entry's findings are a consecutive run in the model's common array, starting at
        // firstFinding.
        out.push_back(fs.findings[e.firstFinding + i].finding.code);
    }
    return out;
}

ReadBack readBack(OpenImage& image, int entry)
{
    ReadBack out{0, {}, {}};
    const FileSystemModule* module = fileSystemModule(model().type);
    if (module == nullptr) {
        return out;
    }
    out.returned = module->read(
        image.image(), model(), entry,
        [](void* context, const std::uint8_t* bytes, int size) {
            auto& into = *static_cast<d88test::Bytes*>(context);
            // Appends, so a file handed over in several pieces ends up whole and in order.
            into.insert(into.end(), bytes, bytes + size);
            return true;
        },
        &out.bytes,
        [](void* context, const FileSector& sector) {
            static_cast<std::vector<FileSector>*>(context)->push_back(sector);
            return true;
        },
        &out.sectors);
    return out;
}

}  // namespace hutest
