// d88info's whole run on any image: it always ends with status 0.
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "inspect/d88info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    char program[] = "d88info";
    char* path = const_cast<char*>(writeInput(data, size));
    char* argv[] = {program, path, nullptr};
    if (d88infoMain(2, argv) != 0) {
        std::abort();
    }
    return 0;
}
