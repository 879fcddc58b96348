#include "files/boot_record.h"

#include <cstring>

#include "files/disk_sectors.h"
#include "files/hubasic_entry.h"
#include "files/text_codes.h"
#include "reader/le_fields.h"

namespace {

// The record shares the directory entry's places; its start is a sector.
constexpr int kStartSectorOffset = 0x1E;
constexpr char kSystemExtension[] = "Sys";
constexpr int kBootSizeCode = 1;

}  // namespace

bool readBootRecord(D88Image& image, BootRecord& out)
{
    std::memset(&out, 0, sizeof out);
    std::uint8_t raw[hubasic::kEntrySize];
    // As a file system looks at it: among the track's first records, so
    // that a disk whose track 0 is a chain of thousands costs no more.
    DiskSectors sectors(image);
    if (sectors.read(0, 0, 1, kBootSizeCode, raw, hubasic::kEntrySize).bytes <
            hubasic::kEntrySize ||
        std::memcmp(raw + hubasic::kExtensionOffset, kSystemExtension, hubasic::kExtensionSize) !=
            0) {
        return false;
    }
    out.present = true;
    out.flag = raw[hubasic::kModeOffset];
    std::memcpy(out.stored, raw + hubasic::kNameOffset, kBootNameSize);
    int nameBytes = kBootNameSize;
    // Padded with spaces, or by some tools with NULs.
    while (nameBytes > 0 &&
           (out.stored[nameBytes - 1] == hubasic::kPad || out.stored[nameBytes - 1] == 0)) {
        --nameBytes;
    }
    decodeJisX0201(out.stored, nameBytes, out.name, static_cast<int>(sizeof out.name));
    out.password = raw[hubasic::kPasswordOffset];
    out.size = readLe16(raw + hubasic::kSizeOffset);
    out.loadAddress = readLe16(raw + hubasic::kLoadOffset);
    out.execAddress = readLe16(raw + hubasic::kExecOffset);
    out.date = hubasic::parseDate(raw + hubasic::kDateOffset);
    out.startSector = readLe16(raw + kStartSectorOffset);
    return true;
}
