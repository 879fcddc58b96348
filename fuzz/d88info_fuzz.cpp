// d88info's whole run on any image, as text or as JSON by the input's last
// byte: it always ends with status 0.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"
#include "inspect/d88info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    char program[] = "d88info";
    char json[] = "--json";
    char* path = const_cast<char*>(writeInput(data, size));
    char* text[] = {program, path, nullptr};
    char* document[] = {program, json, path, nullptr};
    const bool asJson = size > 0 && (data[size - 1] & 1) != 0;
    if (d88infoMain(asJson ? 3 : 2, asJson ? document : text) != 0) {
        std::abort();
    }
    return 0;
}
