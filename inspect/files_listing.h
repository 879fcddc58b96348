// A disk's file system in d88info's two faces: the block of lines after
// its tracks, and the "fileSystem" object of its JSON. Both print the model
// that files/ made (files/file_system.h); neither works out anything of a
// file system.
#ifndef WEXELCUT_INSPECT_FILES_LISTING_H
#define WEXELCUT_INSPECT_FILES_LISTING_H

#include <cstdio>

#include "files/file_system.h"
#include "inspect/json_writer.h"

// ", 1986-01-02 03:04:05", or the day alone, after a line's other facts;
// nothing for no date.
void writeDateText(std::FILE* out, const FileDate& date);
// "date": its text, or nothing for no date.
void writeDateField(JsonWriter& json, const FileDate& date);

// The lines of a recognised file system; nothing for none.
void writeFilesText(std::FILE* out, const FileSystem& fs);

// "fileSystem": null, or its object.
void writeFilesJson(JsonWriter& json, const FileSystem& fs);

// A finding's "code", "message" (its English words) and "params".
void writeFindingFields(JsonWriter& json, const Finding& finding);

#endif
