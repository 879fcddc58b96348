// What d88info's end-to-end tests share: the table of runs that the text
// listing and the JSON document are both checked on, and a few images.
#ifndef WEXELCUT_TESTS_D88INFO_E2E_H
#define WEXELCUT_TESTS_D88INFO_E2E_H

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "d88_builder.h"

namespace d88test {

struct InfoCase {
    const char* name;
    std::function<Bytes()> image;   // written as the image; null: no file
    std::vector<std::string> args;  // "IMAGE" stands for the image's path
    int status;
    std::function<std::string(const std::string& image)> out;
    std::function<std::string(const std::string& image)> err;
};

inline void PrintTo(const InfoCase& c, std::ostream* os)
{
    *os << c.name;
}

inline std::function<std::string(const std::string&)> text(const std::string& t)
{
    return [t](const std::string&) { return t; };
}

class Info : public testing::TestWithParam<InfoCase> {};
class Json : public testing::TestWithParam<InfoCase> {};

// A disk with something odd on most of its tracks.
Disk oddDisk();
// The dump of the first 32 bytes of a boot sector.
std::string bootDump(const Bytes& boot);
// Images of the layouts people have.
Bytes layoutsImage();
Bytes olderHeaderImage();
Bytes emptyBootImage();

}  // namespace d88test

#endif
