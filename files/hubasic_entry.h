// One Hu-BASIC directory entry read into the model (the layout in
// files/hubasic.cpp).
#ifndef WEXELCUT_FILES_HUBASIC_ENTRY_H
#define WEXELCUT_FILES_HUBASIC_ENTRY_H

#include <cstdint>

#include "files/file_system.h"
#include "files/hubasic_fat.h"

namespace hubasic {

constexpr int kEntrySize = 32;
constexpr int kEntriesPerSector = kSectorSize / kEntrySize;
constexpr int kModeOffset = 0x00;
constexpr int kNameOffset = 0x01;
constexpr int kNameSize = 13;
constexpr int kExtensionOffset = 0x0E;
constexpr int kExtensionSize = 3;
constexpr int kPasswordOffset = 0x11;
constexpr int kSizeOffset = 0x12;
constexpr int kLoadOffset = 0x14;
constexpr int kExecOffset = 0x16;
constexpr int kDateOffset = 0x18;
constexpr int kStartLowOffset = 0x1E;
constexpr int kStartHighOffset = 0x1F;

constexpr std::uint8_t kModeDeleted = 0x00;
constexpr std::uint8_t kModeEnd = 0xFF;
constexpr std::uint8_t kModeBinary = 0x01;
constexpr std::uint8_t kModeBasic = 0x02;
constexpr std::uint8_t kModeAscii = 0x04 | 0x08;
constexpr std::uint8_t kModeHidden = 0x10;
constexpr std::uint8_t kModeReadOnly = 0x40;
constexpr std::uint8_t kModeDirectory = 0x80;
constexpr std::uint8_t kModeTypes = kModeBinary | kModeBasic | kModeAscii | kModeDirectory;
constexpr std::uint8_t kNoPassword = 0x20;
constexpr std::uint8_t kPad = 0x20;

// Room for a decoded name: each of the 16 stored bytes as at most three
// bytes of UTF-8, the dot and the terminator.
constexpr int kDecodedNameSize = (kNameSize + kExtensionSize) * 3 + 2;

// A deleted entry, or one whose mode names a type; its start cluster is
// not looked at (a chain's damage is the listing's to say).
bool entryParses(const std::uint8_t* raw);

// The entry of `raw` under `parent`, and its decoded name into `name`
// (kDecodedNameSize bytes): the name and the extension without their
// padding, a dot between them where there is an extension.
FileEntry parseEntry(const std::uint8_t* raw, int parent, char* name);

// A date of the directory's: BCD year (from 1980 to 2079), month, day,
// hour and minute; none where a field is not a date's.
FileDate parseDate(const std::uint8_t* bytes);

}  // namespace hubasic

#endif
