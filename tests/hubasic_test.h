// What the Hu-BASIC tests share: a built disk opened as an image, and its
// file system found, listed and read through the table of systems.
#ifndef WEXELCUT_TESTS_HUBASIC_TEST_H
#define WEXELCUT_TESTS_HUBASIC_TEST_H

#include <string>
#include <vector>

#include "d88_builder.h"
#include "files/file_system.h"
#include "reader/d88_image.h"

namespace hutest {

// An image written to a directory of its own and opened, disk 0 selected.
class OpenImage {
public:
    explicit OpenImage(const d88test::Bytes& bytes);
    D88Image& image() { return d88; }

private:
    d88test::TempDir dir;
    D88Image d88;
};

// The one model the tests fill: too large for a stack.
FileSystem& model();

// The file system findFileSystem names on the image (the model cleared and
// filled); kNone where none.
FileSystemType found(OpenImage& image);

// The listed entry whose decoded name is `name`, -1 where none.
int entryNamed(const FileSystem& fs, const std::string& name);

// The entry's findings' codes, in order.
std::vector<FindingCode> findingCodes(const FileSystem& fs, int entry);

// The bytes a read of the entry hands, and what it returned.
struct ReadBack {
    std::int64_t returned;
    d88test::Bytes bytes;
    std::vector<FileSector> sectors;
};
ReadBack readBack(OpenImage& image, int entry);

}  // namespace hutest

#endif
