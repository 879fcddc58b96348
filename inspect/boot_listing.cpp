/*
 * Prints one boot record as a line of text or as a JSON member, both from the same BootRecord and
 * with the date left to the helpers the file listing uses. A record that is not present leaves the
 * text empty, but the JSON still gets its key, with null, so its reader finds the key in either
 * case.
 */
#include "inspect/boot_listing.h"

#include "cli/shown.h"
#include "inspect/files_listing.h"
#include "inspect/text_out.h"

namespace {

constexpr std::uint8_t kBootable = 0x01;

}  // namespace

// In the files' style: the name as stored, decoded, then its extension,
// the flag byte, the size and the addresses, the first sector.
void writeBootRecordText(std::FILE* out, const BootRecord& boot)
{
    if (!boot.present) {
        return;
    }
    texts(out, "  boot record: \"");
    textShown(out, boot.name);
    textf(out, "\" Sys, flag 0x%02x%s, %d byte%s, load 0x%04x, exec 0x%04x, start sector %d",
          boot.flag, boot.flag == kBootable ? " bootable" : "", static_cast<int>(boot.size),
          boot.size == 1 ? "" : "s", static_cast<unsigned>(boot.loadAddress),
          static_cast<unsigned>(boot.execAddress), static_cast<int>(boot.startSector));
    writeDateText(out, boot.date);
    textc(out, '\n');
}

void writeBootRecordJson(JsonWriter& json, const BootRecord& boot)
{
    json.key("bootRecord");
    if (!boot.present) {
        json.null();
        return;
    }
    json.open('{');
    json.field("flag", boot.flag);
    // True only for a flag byte of exactly 0x01; 0x81, say, gives false, and its value stays
    // visible in "flag".
    json.flag("bootable", boot.flag == kBootable);
    json.key("name");
    json.utf8(boot.name);
    json.key("nameBytes");
    json.hex(boot.stored, sizeof boot.stored);
    json.field("password", boot.password);
    json.field("size", boot.size);
    json.field("loadAddress", boot.loadAddress);
    json.field("execAddress", boot.execAddress);
    json.field("startSector", boot.startSector);
    writeDateField(json, boot.date);
    json.close('}');
}
