// Writes the survey's benchmark images into a directory: flood.d88, one
// track of 65,535 records whose headers an open-addressed table of listed
// headers hashed into one band, and plain.d88, the same records evenly
// spaced (4 MiB each); and runs.d88, 164 walks of 65,535 records, each a
// run of track 0's records then one of its own (1 MiB).
//   make_layouts DIR
#include <cstdio>
#include <string>

#include "survey_layouts.h"

namespace {

bool write(const std::string& path, const d88test::Bytes& bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const bool written =
        out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return out != nullptr && std::fclose(out) == 0 && written;
}

}  // namespace

// cppcheck-suppress constParameter ; main's own signature
int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: make_layouts DIR\n", stderr);
        return 1;
    }
    const std::string dir = argv[1];
    constexpr int kRecords = 65535;
    if (!write(dir + "/flood.d88", d88test::floodChain(kRecords)) ||
        !write(dir + "/plain.d88", d88test::plainChain(kRecords)) ||
        !write(dir + "/runs.d88", d88test::runsThenOneNew(kRecords, 0))) {
        std::fputs("make_layouts: cannot write the images\n", stderr);
        return 1;
    }
    return 0;
}
