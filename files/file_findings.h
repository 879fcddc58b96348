// What the byte-FAT modules add to a file system's model: its evidence,
// its entries with their names, and their findings, each entry's findings
// kept together after it. Past the model's room the listing is marked
// full and cut there.
#ifndef WEXELCUT_FILES_FILE_FINDINGS_H
#define WEXELCUT_FILES_FILE_FINDINGS_H

#include <cstdint>

#include "files/byte_fat.h"
#include "files/disk_sectors.h"
#include "files/file_system.h"

void addEvidence(FileSystem& fs, FindingCode code, const std::int64_t* values, int count);

// Empties the entries, findings and text before a listing.
void startListing(FileSystem& fs);
// A new entry, its fields cleared, its findings to come; -1 when full.
int addEntry(FileSystem& fs);
// Ends an entry's findings.
void endEntry(FileSystem& fs, int entry);
void addEntryFinding(FileSystem& fs, int entry, FindingCode code, const std::int64_t* values,
                     int count);
void addSystemFinding(FileSystem& fs, FindingCode code, const std::int64_t* values, int count);

// The entry's name and host path from its stored name and extension, in
// JIS X 0201, spaces at their ends not kept.
void nameEntry(FileSystem& fs, int entry, const std::uint8_t* name, int nameSize,
               const std::uint8_t* extension, int extensionSize);

// Where a chain ended short: `cluster` the cluster it met, `offset` the
// file's bytes before.
void addChainFinding(FileSystem& fs, int entry, ChainEnd end, int cluster, std::int64_t offset);
// Sectors of a file the image lacks or stores damaged: `bytes` bytes from
// `offset` on, the first of them at (c, h, r).
void addSectorFinding(FileSystem& fs, int entry, SectorState state, std::uint8_t status,
                      std::int64_t offset, std::int64_t bytes, int c, int h, int r);

#endif
