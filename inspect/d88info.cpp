// d88info: what a D88 image holds, disk by disk and track by track, for a
// look at an image that a cutter does not recognise or cannot read whole.
//   d88info [--json] IMAGE
#include "inspect/d88info.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/output.h"
#include "inspect/listing.h"
#include "reader/d88_image.h"
#include "wexelcut_version.h"

int d88infoMain(int argc, char* argv[], void* (*allocate)(std::size_t count, std::size_t size))
{
    const char* kUsage = "usage: d88info [--json] IMAGE\n";
    const bool json = argc == 3 && std::strcmp(argv[1], "--json") == 0;
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        // What the program does, after its usage line.
        const char* kHelp =
            "List what a D88 disk image holds: the file's size and disks, each disk's\n"
            "header and boot sector, one line per track, and the sectors worth a look.\n"
            "  --json      the same facts as one JSON document\n"
            "  -h, --help  show this help\n"
            "  --version   show the version\n"
            "Exit status: 0 listed (a file with no disk too); 1 a wrong command line,\n"
            "an image that cannot be opened or read, or a listing that cannot be written.\n"
            "See d88info(1).\n";
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return finishOutput("d88info", 0);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("d88info %s\n", kVersion);
        return finishOutput("d88info", 0);
    }
    if (argc != 2 && !json) {
        std::fputs(kUsage, stderr);
        return 1;
    }

    // The run's storage, kept for its whole length as the cutter keeps its
    // data buffer: the reader's window onto the image, in which a whole 2D
    // or 2DD image is read from the file once however the walks go back to
    // their tracks' starts, and the survey's, too large for a stack.
    static char streamBuffer[D88Image::kStreamBufferSize];
    static Survey survey;
    D88Image image;

    const char* path = argv[argc - 1];
    image.setStreamBuffer(streamBuffer, sizeof streamBuffer);
    if (!image.open(path)) {
        sayAboutFile("d88info", path, image.errorNumber());
        return 1;
    }
    // The program's one allocation: the survey's storage, in proportion to
    // the image (4.25 bytes for each of its bytes, and one track's
    // records), which no fixed size fits without taking the most a file can
    // need from every small one. Fresh from the system, it holds zeros, and
    // only the parts a survey uses become memory of the process; it is kept
    // until the process ends.
    if (!takeSurveyStorage(survey, image.fileSize(), allocate)) {
        sayAboutFile("d88info", path, ENOMEM);
        return 1;
    }
    const bool written = json ? writeJsonListing(stdout, image, path, survey)
                              : writeTextListing(stdout, image, survey);

    // A listing of what a failed read left is not the image: the reason goes
    // after what was listed before it. The listing is the product: an output
    // that could not be written is a failure too.
    int status = 0;
    if (image.failed()) {
        sayAboutFile("d88info", path, image.errorNumber());
        status = 1;
    }
    return finishOutput("d88info", status, written);
}
