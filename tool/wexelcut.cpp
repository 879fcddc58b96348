#include "tool/wexelcut.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "reader/d88_image.h"
#include "tool/messages.h"

namespace {

// One image and one buffer serve the whole run. The buffer holds a whole
// 2D disk: 80 tracks of 16 sectors of 256 bytes.
D88Image diskImage;
std::uint8_t dataBuffer[0x50000];

// The image stream's buffer: large enough for a whole 2D or 2DD image,
// which is then read from the file once, however the cut walks its tracks.
char streamBuffer[0x100000];

// Every row's run, read from the first byte of the buffer, fits in it.
template <int Rows>
constexpr bool fitsDataBuffer(const CutEntry (&table)[Rows])
{
    for (const CutEntry& row : table) {
        // cppcheck-suppress useStlAlgorithm ; std::any_of is constexpr only from C++20
        if (row.length < 0 || row.length > static_cast<std::int32_t>(sizeof dataBuffer)) {
            return false;
        }
    }
    return true;
}

// Writes the bytes to a file of that name, created or truncated; a full
// disk often shows up only when the file is closed.
bool writeFile(const char* name, const std::uint8_t* data, int length)
{
    std::FILE* out = std::fopen(name, "wb");
    if (out == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data, 1, static_cast<std::size_t>(length), out) ==
                         static_cast<std::size_t>(length);
    return std::fclose(out) == 0 && written;
}

// Reads offset + length bytes of the run starting at sector (c, h, r, n) of
// `track` into dataBuffer and writes `length` of them, from `offset` on, to
// the file `name`. True when the file was cut whole; every failure is said
// on standard error, after what standard output holds so far.
bool cutFile(const char* name, int track, int c, int h, int r, int n, int offset, int length)
{
    const int wanted = offset + length;
    const int got = diskImage.readSectors(track, c, h, r, n, dataBuffer, wanted);
    if (got == 0) {
        std::fflush(stdout);
        writeText(stderr, &kCannotReadText, name);
        return false;
    }

    std::printf("cutting ... %s\n", name);
    bool whole = true;
    if (got < wanted) {
        // The file keeps its full length, but what the run did not reach is
        // zero, never what an earlier file left in the buffer.
        std::memset(dataBuffer + got, 0, static_cast<std::size_t>(wanted - got));
        std::fflush(stdout);
        writeText(stderr, &kReadOnlyText, name, wanted, got);
        whole = false;
    }
    if (!writeFile(name, dataBuffer + offset, length)) {
        std::fflush(stdout);
        writeText(stderr, &kCannotWriteText, name);
        whole = false;
    }
    return whole;
}

// The disk's files, in the order they are cut. A table: one row to a line.
// clang-format off
constexpr CutEntry kCutTable[] = {
    // name       track  sector  length
    {"PAGE01",    2,     1,      0x7300},
    {"PAGE02",    10,    1,      0x2600},
    {"PAGE03",    13,    1,      0x3700},
    {"PAGE04",    17,    1,      0x5900},  // runs on over all of PAGE05
    {"PAGE05",    19,    1,      0x3900},
    {"PAGE06",    23,    1,      0x4700},
    {"PAGE07",    28,    1,      0x5300},
    {"PAGE08",    34,    1,      0x4400},
    {"PAGE09",    39,    1,      0x3800},
    {"PAGE10",    43,    1,      0x4E00},
    {"ENDING",    48,    1,      0x4600},
    {"",          0,     0,      0},
};
// clang-format on
static_assert(fitsDataBuffer(kCutTable), "a row of the cut table overruns dataBuffer");

}  // namespace

const CutEntry* cutTable()
{
    return kCutTable;
}

int wexelcutMain(int argc, char* argv[])
{
    // Bytes 1 to 16 of the boot sector (track 0, ID 0 0 1 1); no terminator
    // is compared.
    constexpr char kSignature[] = "Wexel X1 diskSys";
    constexpr std::size_t kSignatureSize = sizeof kSignature - 1;
    constexpr int kSignatureOffset = 1;
    constexpr int kBootSectorSize = 256;

    // The one argument is an image's path; an image named like an option
    // is reached as ./-h.
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "wexelcut";
    const char* kUsage = "Usage: %s [d88file]\n";
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf(kUsage, program);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("wexelcut %s\n", WEXELCUT_VERSION);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, kUsage, program);
        return 1;
    }
    chooseTextEncoding();
    diskImage.setStreamBuffer(streamBuffer, sizeof streamBuffer);
    if (!diskImage.open(argv[1])) {
        writeText(stderr, &kCannotOpenText);
        return 1;
    }

    // Only the first disk is examined. When it cannot be selected or its
    // boot sector read, the buffer's start stays zero and the signature
    // cannot match. (It is zero at start; clearing it keeps a second run in
    // the same process, as under a fuzzer, from seeing the first's sector.)
    std::memset(dataBuffer, 0, kBootSectorSize);
    diskImage.selectDisk(0);
    diskImage.setSectorRange(1, 16);
    diskImage.readSector(0, 0, 0, 1, 1, dataBuffer, kBootSectorSize);
    // A read that failed is not a disk of another kind: say so, with the
    // system's reason.
    if (diskImage.failed()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(diskImage.errorNumber()));
        diskImage.open(nullptr);
        return 1;
    }

    int status = 0;
    // Another disk ends the run quietly, so that cutters for other disks
    // can be run over the same image.
    if (std::memcmp(dataBuffer + kSignatureOffset, kSignature, kSignatureSize) == 0) {
        writeText(stdout, &kRecognisedText);
        for (const CutEntry* row = kCutTable; row->sector != 0; ++row) {
            if (!cutFile(row->name, row->track, row->track >> 1, row->track & 1, row->sector, 1, 0,
                         row->length)) {
                status = 2;
            }
        }
    }
    diskImage.open(nullptr);
    return status;
}
