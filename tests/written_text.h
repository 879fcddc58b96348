// What a writer of a stream gives, read back: through a file of the test's
// own in a fresh directory, since Windows' tmpfile() makes its file in the
// drive's root.
#ifndef WEXELCUT_TESTS_WRITTEN_TEXT_H
#define WEXELCUT_TESTS_WRITTEN_TEXT_H

#include <cstdio>
#include <string>

#include "d88_builder.h"

namespace d88test {

template <class Write>
std::string writtenText(Write write)
{
    TempDir dir;
    std::FILE* file = std::fopen(dir.file("written").c_str(), "w+b");
    if (file == nullptr) {
        return "(no stream)";
    }
    write(file);
    std::string text;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text += static_cast<char>(c);
    }
    std::fclose(file);
    return text;
}

}  // namespace d88test

#endif
