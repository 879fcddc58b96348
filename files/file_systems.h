// The file systems the project reads, one row each: how to identify one on
// a disk, list it, and read a file's bytes. identify only answers (it sets
// out's type, title, evidence and geometry, and nothing of the image but
// the sectors it reads); list fills the entries and findings of a disk
// identify named; read hands a listed file's bytes to `bytes`, and each
// sector it reads to `visit` when given, and returns the bytes handed (the
// file's size unless a finding says why not).
//
// findFileSystem tries the rows in order and names a system only when
// exactly one identifies the disk: never two systems for one disk, and on
// weak evidence none.
#ifndef WEXELCUT_FILES_FILE_SYSTEMS_H
#define WEXELCUT_FILES_FILE_SYSTEMS_H

#include <cstdint>

#include "files/file_system.h"
#include "reader/d88_image.h"

struct FileSystemModule {
    FileSystemType type;
    const char* name;  // the JSON's "type": "hubasic", "n88basic", "fat12", "fbasic"
    bool (*identify)(D88Image& image, FileSystem& out);
    bool (*list)(D88Image& image, FileSystem& fs);
    std::int64_t (*read)(D88Image& image, FileSystem& fs, int entry, FileBytes bytes, void* context,
                         FileSectorVisit visit, void* visitContext);
};

const FileSystemModule* fileSystemModules();
int fileSystemModuleCount();
const FileSystemModule* fileSystemModule(FileSystemType type);

// Identifies and lists the file system of the selected disk of `image`
// into `fs`; false, with fs.type kNone, where none is recognised.
bool findFileSystem(D88Image& image, FileSystem& fs);

#endif
