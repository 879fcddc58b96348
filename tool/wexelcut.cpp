#include "tool/wexelcut.h"

#include <cstdio>
#include <cstring>

#include "cli/output.h"
#include "cli/shown.h"
#include "reader/d88_image.h"
#include "tool/cut.h"
#include "tool/cut_lines.h"
#include "tool/messages.h"
#include "tool/safe_write.h"
#include "wexelcut_version.h"

namespace {

// The reader's window onto the image: large enough for a whole 2D or 2DD
// image, which is then read from the file once, however the cut walks its
// tracks.
char streamBuffer[D88Image::kStreamBufferSize];

// The lines of one file's outcome; every failure and warning goes to
// standard error after what standard output holds so far.
void printOutcome(TextForm form, const CutEntry& row, const CutOutcome& outcome)
{
    CutLine lines[kMaxCutLines];
    const int count = cutLines(outcome, lines);
    for (int i = 0; i < count; ++i) {
        writeCutLine(lines[i].error ? stderr : stdout, form, lines[i], row, outcome);
    }
}

// "wexelcut: IMAGE: REASON", after what standard output holds so far.
int sayReadError(const char* image, const D88Image& diskImage)
{
    sayAboutFile("wexelcut", image, diskImage.errorNumber());
    return 1;
}

}  // namespace

int wexelcutMain(int argc, char* argv[], const SystemCalls& calls)
{
    // The one argument is an image's path; an image named like an option
    // is reached as ./-h. The name the program was started by is shown
    // safely, as a path is; argv[argc] is null, so with no arguments at
    // all argv[0] is too.
    char program[kShownSize];
    shown(argv[0] != nullptr ? argv[0] : "wexelcut", program, sizeof program);
    const char* kUsage = "Usage: %s [d88file]\n";
    const TextForm form = terminalTextForm();
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf(kUsage, program);
        writeText(stdout, form, &kHelpText);
        return finishOutput("wexelcut", 0);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("wexelcut %s\n", kVersion);
        return finishOutput("wexelcut", 0);
    }
    if (argc != 2) {
        std::fprintf(stderr, kUsage, program);
        return 1;
    }
    guardTemporaryFiles();
    // One image serves the whole run; it is closed on every way out.
    D88Image diskImage;
    diskImage.setStreamBuffer(streamBuffer, sizeof streamBuffer);
    diskImage.setSystemCalls(calls);
    // The open's failure in the disk's own words, then the system's reason.
    if (!diskImage.open(argv[1])) {
        writeText(stderr, form, &kCannotOpenText);
        sayAboutFile("wexelcut", argv[1], diskImage.errorNumber());
        return 1;
    }
    FileWriter files(calls);
    files.keep(argv[1]);

    // A read or seek of the image that failed is not a disk of another
    // kind, nor a missing sector: it is said as the image's error, with the
    // system's reason, and ends the run. Files already cut stay; a failing
    // drive seldom recovers, and every later line would be false.
    const bool recognised = recognise(diskImage);
    if (diskImage.failed()) {
        return sayReadError(argv[1], diskImage);
    }

    // Another disk ends the run quietly, so that cutters for other disks
    // can be run over the same image. The progress lines are not the
    // product: where standard output cannot be written (a closed pipe, a
    // full disk) they are lost, and the cut and its status are as they
    // would have been.
    int status = 0;
    if (recognised) {
        writeText(stdout, form, &kRecognisedText);
        for (const CutEntry* row = cutTable(); row->sector != 0; ++row) {
            CutOutcome outcome;
            if (!cutFile(diskImage, *row, files, outcome)) {
                status = 2;
            }
            if (outcome.state == CutState::kReadError) {
                return sayReadError(argv[1], diskImage);
            }
            printOutcome(form, *row, outcome);
        }
    }
    return status;
}
