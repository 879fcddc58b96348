// d88info's listings of any image, as text or as JSON by the input's last
// byte: the survey and either face, on whatever the image holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"
#include "inspect/listing.h"

namespace {

Survey survey;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::FILE* const sink = std::fopen("/dev/null", "w");
    D88Image image;
    if (sink == nullptr || !image.open(writeInput(data, size))) {
        std::abort();
    }
    const bool asJson = size > 0 && (data[size - 1] & 1) != 0;
    const bool written = asJson ? writeJsonListing(sink, image, "image.d88", survey)
                                : writeTextListing(sink, image, survey);
    if (!written || image.failed()) {
        std::abort();
    }
    return 0;
}
