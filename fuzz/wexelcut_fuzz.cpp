// wexelcut's whole run on any image, in a scratch directory: whatever the
// image, the run ends with a defined status and every file it leaves has
// exactly its table length.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"
#include "tool/wexelcut.h"

namespace {

struct Output {
    const char* name;
    long length;
};

// A table: one row to a line.
// clang-format off
const Output kOutputs[] = {
    {"PAGE01", 0x7300}, {"PAGE02", 0x2600}, {"PAGE03", 0x3700}, {"PAGE04", 0x5900},
    {"PAGE05", 0x3900}, {"PAGE06", 0x4700}, {"PAGE07", 0x5300}, {"PAGE08", 0x4400},
    {"PAGE09", 0x3800}, {"PAGE10", 0x4E00}, {"ENDING", 0x4600},
};
// clang-format on

}  // namespace

namespace {

bool cutHolds(const std::uint8_t* data, std::size_t size)
{
    const InScratchDirectory scratch;
    for (const Output& output : kOutputs) {
        std::remove(output.name);
    }
    char program[] = "wexelcut";
    char* path = const_cast<char*>(writeInput(data, size));
    char* argv[] = {program, path, nullptr};
    const int status = wexelcutMain(2, argv);
    bool holds = status == 0 || status == 2;
    for (const Output& output : kOutputs) {
        struct stat file {};
        holds = holds && (stat(output.name, &file) != 0 || file.st_size == output.length);
    }
    return holds;
}

}  // namespace

// A failure is raised back in the directory the fuzzer was started in,
// where it writes the input that caused it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!cutHolds(data, size)) {
        std::abort();
    }
    return 0;
}
