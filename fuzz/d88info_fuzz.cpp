// d88info's listings of any image, as text or as JSON by the input's last
// byte: the survey and either face, on whatever the image holds, and a
// listing that stays within a fixed multiple of the image's size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"
#include "inspect/listing.h"

namespace {

Survey survey;

// The ceiling of the listing's bytes for a byte of the image, and for an
// image too short to hold a disk. The records of a track cost some 8 bytes
// of text and of JSON for each of their 16 bytes, their findings a few
// more; the most for a byte comes from a disk header whose 164 entries
// each begin a record of its own, overlapping the others, with a finding
// of every kind: some 290 bytes of JSON, 220 of text, for each of the
// header's bytes.
constexpr std::size_t kTextPerByte = 384;
constexpr std::size_t kJsonPerByte = 512;
constexpr std::size_t kShortest = 4096;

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
    written = 0;
    const bool listed = asJson ? writeJsonListing(sink, image, "image.d88", survey)
                               : writeTextListing(sink, image, survey);
    std::fflush(sink);
    if (!listed || image.failed() ||
        written > (asJson ? kJsonPerByte : kTextPerByte) * size + kShortest) {
        std::abort();
    }
    return 0;
}
