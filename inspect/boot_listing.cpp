#include "inspect/boot_listing.h"

namespace {

constexpr std::uint8_t kBootable = 0x01;

void dateText(const FileDate& d, char* text, int size)
{
    std::snprintf(text, static_cast<std::size_t>(size), "%04d-%02d-%02dT%02d:%02d:%02d", d.year,
                  d.month, d.day, d.hour, d.minute, d.second);
}

}  // namespace

void writeBootRecordJson(JsonWriter& json, const BootRecord& boot)
{
    json.key("bootRecord");
    if (!boot.present) {
        json.null();
        return;
    }
    json.open('{');
    json.field("flag", boot.flag);
    json.flag("bootable", boot.flag == kBootable);
    json.key("name");
    json.utf8(boot.name);
    char hex[2 * kBootNameSize + 1];
    static const char kHex[] = "0123456789abcdef";
    char* at = hex;
    for (const std::uint8_t byte : boot.stored) {
        *at++ = kHex[byte >> 4];
        *at++ = kHex[byte & 15];
    }
    *at = '\0';
    json.field("nameBytes", hex);
    json.field("password", boot.password);
    json.field("size", boot.size);
    json.field("loadAddress", boot.loadAddress);
    json.field("execAddress", boot.execAddress);
    json.field("startSector", boot.startSector);
    if (boot.date.year >= 0) {
        char text[32];
        dateText(boot.date, text, static_cast<int>(sizeof text));
        json.field("date", text);
    }
    json.close('}');
}
