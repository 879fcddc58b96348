// The X1's boot record (files/boot_record.h) in d88info's two faces: a
// line after the disk's tracks, and the disk's "bootRecord" key.
#ifndef WEXELCUT_INSPECT_BOOT_LISTING_H
#define WEXELCUT_INSPECT_BOOT_LISTING_H

#include <cstdio>

#include "files/file_system.h"
#include "inspect/json_writer.h"

// The record's line; nothing for none.
void writeBootRecordText(std::FILE* out, const BootRecord& boot);

// "bootRecord": null, or its object.
void writeBootRecordJson(JsonWriter& json, const BootRecord& boot);

#endif
