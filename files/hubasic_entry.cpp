/*
 * Turns one raw Hu-BASIC directory record into a FileEntry and a decoded name, working on bytes
 * already in memory. entryParses tells whether the mode byte makes sense as an entry; parseEntry
 * then starts from a blank entry and fills it, taking the date from parseDate. The caller supplies
 * the name buffer, which must hold kDecodedNameSize bytes. No state is kept between records.
 */
#include "files/hubasic_entry.h"

#include <cstring>

#include "files/host_name.h"
#include "files/text_codes.h"
#include "reader/le_fields.h"

namespace hubasic {

namespace {

constexpr int kDateFields = 5;
constexpr int kCenturyTurn = 80;  // a two-digit year before it is 20xx
constexpr int kMonthShift = 4;
constexpr int kMonths = 12;
constexpr int kDays = 31;
constexpr int kHours = 23;
constexpr int kMinutes = 59;

// A BCD byte's value, or -1 where a digit is past 9.
int bcd(std::uint8_t byte)
{
    // Each nibble is one decimal digit: 0x59 gives 59, while 0x5A gives -1.
    const int high = byte >> 4;
    const int low = byte & 0x0F;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

// The stored bytes without their padding.
int unpadded(const std::uint8_t* bytes, int size)
{
    // Only the padding at the end goes; a pad byte between other characters stays, and a field of
    // nothing but padding gives 0.
    while (size > 0 && bytes[size - 1] == kPad) {
        --size;
    }
    return size;
}

// The order of the tests settles a mode with several type bits set: directory wins over binary,
// binary over BASIC, and BASIC over ASCII.
const char* typeOf(std::uint8_t mode)
{
    if ((mode & kModeDirectory) != 0) {
        return "DIR";
    }
    if ((mode & kModeBinary) != 0) {
        return "BIN";
    }
    if ((mode & kModeBasic) != 0) {
        return "BAS";
    }
    return (mode & kModeAscii) != 0 ? "ASC" : "";
}

}  // namespace

bool entryParses(const std::uint8_t* raw)
{
    const std::uint8_t mode = raw[kModeOffset];
    // A deleted entry is known by the whole byte, a live one by having at least one type bit.
    return mode == kModeDeleted || (mode & kModeTypes) != 0;
}

FileDate parseDate(const std::uint8_t* bytes)
{
    FileDate none{-1, -1, -1, -1, -1, -1};
    const int year = bcd(bytes[0]);
    // The month is a plain number in the high four bits, not BCD: 0xC0 gives 12.
    const int month = bytes[1] >> kMonthShift;
    const int day = bcd(bytes[2]);
    const int hour = bcd(bytes[3]);
    const int minute = bcd(bytes[4]);
    bool zero = true;
    for (int i = 0; i < kDateFields; ++i) {
        zero = zero && bytes[i] == 0;
    }
    // A bad digit arrives as -1 and fails the lower bounds. One bad field drops the whole date, so
    // callers never get half of one.
    if (zero || year < 0 || month < 1 || month > kMonths || day < 1 || day > kDays || hour < 0 ||
        hour > kHours || minute < 0 || minute > kMinutes) {
        return none;
    }
    FileDate out = none;
    // 79 becomes 2079 and 80 becomes 1980.
    out.year = static_cast<std::int16_t>(year < kCenturyTurn ? 2000 + year : 1900 + year);
    out.month = static_cast<std::int8_t>(month);
    out.day = static_cast<std::int8_t>(day);
    out.hour = static_cast<std::int8_t>(hour);
    out.minute = static_cast<std::int8_t>(minute);
    out.second = 0;  // not kept: the minute's start
    return out;
}

FileEntry parseEntry(const std::uint8_t* raw, int parent, char* name)
{
    FileEntry entry = blankFileEntry();
    const std::uint8_t mode = raw[kModeOffset];
    entry.parent = parent;
    // One copy takes both fields, so the extension must lie straight after the name in the record.
    std::memcpy(entry.stored, raw + kNameOffset, kNameSize + kExtensionSize);
    entry.storedSize = kNameSize + kExtensionSize;
    // The blank entry is zeroed, so the last byte left uncopied ends the string.
    std::strncpy(entry.type, typeOf(mode), kFileTypeSize - 1);
    entry.attributes = mode;
    entry.flags =
        static_cast<std::uint16_t>(((mode & kModeReadOnly) != 0 ? kFlagReadOnly : 0) |
                                   ((mode & kModeHidden) != 0 ? kFlagHidden : 0) |
                                   (raw[kPasswordOffset] != kNoPassword ? kFlagProtected : 0));
    entry.deleted = mode == kModeDeleted;
    entry.directory = !entry.deleted && (mode & kModeDirectory) != 0;
    entry.size = readLe16(raw + kSizeOffset);
    // An ASCII file may keep no size: its chain's used sectors give it.
    entry.sizeFrom = entry.size == 0 && !entry.directory && (mode & kModeAscii) != 0
                         ? SizeFrom::kSectors
                         : SizeFrom::kDirectory;
    if (entry.directory) {
        entry.sizeFrom = SizeFrom::kSectors;
    } else {
        // Directories skip this and keep the blank entry's -1, meaning no address.
        entry.loadAddress = readLe16(raw + kLoadOffset);
        entry.execAddress = readLe16(raw + kExecOffset);
    }
    entry.date = parseDate(raw + kDateOffset);
    // The first cluster is split over two bytes: the low one gives its kLowBits, the high one is
    // shifted above them.
    entry.first = (raw[kStartLowOffset] & kLowBits) | (raw[kStartHighOffset] << kHighShift);
    entry.complete = !entry.deleted;

    const int nameBytes = unpadded(raw + kNameOffset, kNameSize);
    const int extensionBytes = unpadded(raw + kExtensionOffset, kExtensionSize);
    int at = decodeJisX0201(raw + kNameOffset, nameBytes, name, kDecodedNameSize);
    // The dot overwrites the terminator at the name's end, so there must be room for it and a new
    // one. A blank extension adds no dot.
    if (extensionBytes > 0 && at + 1 < kDecodedNameSize) {
        name[at++] = '.';
        decodeJisX0201(raw + kExtensionOffset, extensionBytes, name + at, kDecodedNameSize - at);
    }
    return entry;
}

}  // namespace hubasic
