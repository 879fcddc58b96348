// The floor for a cut: the same work as wexelcut on a whole, plain image,
// done the cheapest way. The image comes in with one read; each file's
// sectors are found in memory and the eleven files written from there, the
// same safe way as wexelcut writes them (with its own writer). The
// benchmark compares wexelcut's run with this one.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "reader/d88_image.h"
#include "reader/le_fields.h"
#include "tool/safe_write.h"

namespace {

std::uint8_t image[4 * 1024 * 1024];
std::uint8_t out[0x50000];
long imageSize = 0;

// The data of sector (c, h, r, 1) of a track of disk 0, or null.
const std::uint8_t* findSector(int track, int c, int h, int r)
{
    const std::uint32_t offset =
        readLe32(image + kTrackTableOffset + static_cast<std::size_t>(kTrackOffsetSize) * track);
    long at = offset;
    if (offset == 0) {
        return nullptr;
    }
    for (;;) {
        if (at + kSectorHeaderSize > imageSize) {
            return nullptr;
        }
        const std::uint8_t* header = image + at;
        const int sectors = readLe16(header + kSectorCountOffset);
        const int length = readLe16(header + kDataLengthOffset);
        if (sectors == 0) {
            return nullptr;
        }
        if (header[kCylinderOffset] == c && header[kHeadOffset] == h &&
            header[kRecordOffset] == r && header[kSizeCodeOffset] == 1) {
            return at + kSectorHeaderSize + 256 <= imageSize ? header + kSectorHeaderSize : nullptr;
        }
        at += kSectorHeaderSize + length;
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor IMAGE\n");
        return 1;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        return 1;
    }
    guardTemporaryFiles();
    FileWriter files;
    files.keep(argv[1]);
    std::setvbuf(in, nullptr, _IONBF, 0);
    imageSize = static_cast<long>(std::fread(image, 1, sizeof image, in));
    std::fclose(in);
    const std::uint8_t* boot = findSector(0, 0, 0, 1);
    if (imageSize < kDiskHeaderSize || boot == nullptr ||
        std::memcmp(boot + 1, "Wexel X1 diskSys", 16) != 0) {
        return 0;
    }
    std::printf("WEXEL(X1\x94\xc5)\x82\xf0\x94\x46\x8e\xaf\x82\xb5\x82\xdc\x82\xb5\x82\xbd.\n");

    struct Row {
        const char* name;
        int track;
        int length;
    };
    // A table: one row to a line.
    // clang-format off
    const Row rows[] = {
        {"PAGE01", 2, 0x7300},  {"PAGE02", 10, 0x2600}, {"PAGE03", 13, 0x3700},
        {"PAGE04", 17, 0x5900}, {"PAGE05", 19, 0x3900}, {"PAGE06", 23, 0x4700},
        {"PAGE07", 28, 0x5300}, {"PAGE08", 34, 0x4400}, {"PAGE09", 39, 0x3800},
        {"PAGE10", 43, 0x4E00}, {"ENDING", 48, 0x4600},
    };
    // clang-format on
    for (const Row& row : rows) {
        int track = row.track;
        int c = track >> 1;
        int h = track & 1;
        int r = 1;
        for (int done = 0; done < row.length; done += 256) {
            const std::uint8_t* data = findSector(track, c, h, r);
            if (data == nullptr) {
                return 2;  // the floor is measured on whole images only
            }
            std::memcpy(out + done, data, 256);
            if (r == 16) {
                ++track;
                h ^= 1;
                if (h == 0) {
                    ++c;
                }
                r = 1;
            } else {
                ++r;
            }
        }
        std::printf("cutting ... %s\n", row.name);
        char leftBehind[kTemporaryNameSize];
        if (files.replace(row.name, out, static_cast<std::size_t>(row.length), leftBehind) !=
            Replaced::kYes) {
            return 2;
        }
    }
    return 0;
}
