// An image file on disk, opened with the reader and its first disk selected.
#ifndef WEXELCUT_TESTS_TEST_IMAGE_H
#define WEXELCUT_TESTS_TEST_IMAGE_H

#include <string>

#include "d88_builder.h"
#include "reader/d88_image.h"

namespace d88test {

struct TestImage {
    explicit TestImage(const Bytes& bytes, bool select = true)
    {
        writeFile(path, bytes);
        opened = image.open(path.c_str());
        if (select) {
            selected = image.selectDisk(0);
        }
    }
    ~TestImage() { image.open(nullptr); }

    TempDir dir;
    std::string path = dir.file("image.d88");
    D88Image image;
    bool opened = false;
    bool selected = false;
};

}  // namespace d88test

#endif
