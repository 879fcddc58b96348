// d88info: what a D88 image holds, disk by disk and track by track, for a
// look at an image that a cutter does not recognise or cannot read whole.
//   d88info [--json] IMAGE
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "inspect/listing.h"
#include "reader/d88_image.h"
#include "tool/command_line.h"
#include "wexelcut_version.h"

namespace {

// A message of d88info's about its image, the path shown safely.
void sayAboutImage(const char* path, int error)
{
    char shownPath[kShownSize];
    std::fprintf(stderr, "d88info: %s: %s\n", shown(path, shownPath, sizeof shownPath),
                 std::strerror(error));
}

// What the run wrote on standard output is its product: an output that
// could not be written is a failure.
int finishOutput(int status, bool written = true)
{
    // Where the C library writes short texts at once (as on Windows), the
    // error is the stream's and the flush finds nothing left to fail.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || !written) {
        std::fprintf(stderr, "d88info: standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}

}  // namespace

int main(int argc, char* argv[])
{
    char** args = nullptr;
    argc = utf8Arguments(argc, argv, args);
    argv = args;
    const char* kUsage = "usage: d88info [--json] IMAGE\n";
    const bool json = argc == 3 && std::strcmp(argv[1], "--json") == 0;
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsage, stdout);
        return finishOutput(0);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("d88info %s\n", kVersion);
        return finishOutput(0);
    }
    if (argc != 2 && !json) {
        std::fputs(kUsage, stderr);
        return 1;
    }

    // The run's storage, kept for its whole length as the cutter keeps its
    // data buffer: the reader's window onto the image, in which a whole 2D
    // or 2DD image is read from the file once however the walks go back to
    // their tracks' starts, and the survey's, too large for a stack.
    static char streamBuffer[0x100000];
    static Survey survey;
    D88Image image;

    const char* path = argv[argc - 1];
    image.setStreamBuffer(streamBuffer, sizeof streamBuffer);
    if (!image.open(path)) {
        sayAboutImage(path, image.errorNumber());
        return 1;
    }
    const bool written = json ? writeJsonListing(stdout, image, path, survey)
                              : writeTextListing(stdout, image, survey);

    // A listing of what a failed read left is not the image: the reason goes
    // after what was listed before it. The listing is the product: an output
    // that could not be written is a failure too.
    int status = 0;
    if (image.failed()) {
        std::fflush(stdout);
        sayAboutImage(path, image.errorNumber());
        status = 1;
    }
    return finishOutput(status, written);
}
