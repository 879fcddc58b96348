// d88info's listings of any image, as text or as JSON by the input's last
// byte: the survey and either face, on whatever the image holds, and a
// listing that stays within a fixed multiple of the image's size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <vector>

#include "fuzz_input.h"
#include "inspect/listing.h"

namespace {

Survey survey;

std::size_t written = 0;

ssize_t count(void*, const char*, std::size_t size)
{
    written += size;
    return static_cast<ssize_t>(size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::FILE* const sink = fopencookie(nullptr, "w", {nullptr, count, nullptr, nullptr});
    D88Image image;
    if (sink == nullptr || !image.open(writeInput(data, size))) {
        std::abort();
    }
    const bool asJson = size > 0 && (data[size - 1] & 1) != 0;
    std::vector<std::uint64_t> storage(surveyWords(image.fileSize()));
    survey.storage = storage.data();
    survey.storageWords = storage.size();
    written = 0;
    const bool listed = asJson ? writeJsonListing(sink, image, "image.d88", survey)
                               : writeTextListing(sink, image, survey);
    std::fflush(sink);
    if (!listed || image.failed() ||
        written > static_cast<std::size_t>(asJson ? kJsonPerByte : kTextPerByte) * size +
                      static_cast<std::size_t>(kListingShortest)) {
        std::abort();
    }
    return 0;
}
