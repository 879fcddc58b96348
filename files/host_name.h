// How a listed file gets into the model: its decoded name kept, and a host
// name made from it that is safe and portable, the same on Linux and on
// Windows, unique in its directory; its findings beside it. Every module
// adds its entries through here, so that one rule makes every host name.
//
// The host name of a decoded name (UTF-8, with the %XX escapes of
// files/text_codes.h, which stand as they are):
//   - printable characters are kept, ASCII and not;
//   - / \ : * ? " < > | and % are written %XX (the byte in upper-case hex),
//     and so is each byte of a control character (U+0000-U+001F, U+007F,
//     U+0080-U+009F);
//   - "." and ".." are written with each dot as %2E; a leading space is
//     %20, a trailing dot %2E and a trailing space %20 (Windows drops them);
//   - a name that Windows reserves for a device (CON, PRN, AUX, NUL,
//     COM0-COM9, LPT0-LPT9, COM and LPT with a superscript digit, CONIN$,
//     CONOUT$), in any case, alone or before a dot or spaces, has its
//     first character written %XX;
//   - an empty name is %20, the blank name it was stored as;
//   - a name is cut to kMaxHostName bytes at a character's end;
//   - a name equal to an earlier one of the same directory when the
//     letters of ASCII, Latin-1, Greek and Cyrillic are folded to one case
//     is given ~N before its last dot (after the name when it has none),
//     N from 1 up to the first that is free. Deleted entries, which are
//     never written, take no part.
// The path is the directories' host names and the file's, joined by '/'.
#ifndef WEXELCUT_FILES_HOST_NAME_H
#define WEXELCUT_FILES_HOST_NAME_H

#include <cstdint>
#include <initializer_list>

#include "files/file_system.h"

// A host name's bytes at most, under the 255 both systems take, with room
// for its ~N.
constexpr int kMaxHostName = 240;
// Room for a host name with its terminator.
constexpr int kHostNameSize = kMaxHostName + 1;

// The host name of a decoded name, by the rule above but the ~N, into
// `out` (kHostNameSize bytes); its length.
int hostName(const char* name, char* out);

// Empties the model, for another disk or another system.
void clearFileSystem(FileSystem& fs);

// Adds `entry` (its parent, stored name, type, attributes and the rest as
// the module read them) with its decoded name: copies the name, makes its
// host name and its path, and gives it no finding yet. Returns its index,
// or -1 when the entries or the text are full (fs.full is set, and the
// listing full finding said once).
int addFileEntry(FileSystem& fs, const FileEntry& entry, const char* name);

// A finding of entry `entry`, or of the file system itself for -1. An
// entry's findings are added after it and before the next entry's (they
// are kept together); false when they are full, or out of that order.
bool addFileFinding(FileSystem& fs, int entry, FindingCode code,
                    std::initializer_list<std::int64_t> values = {});

// Evidence for the system, at most kMaxEvidence.
bool addEvidence(FileSystem& fs, FindingCode code, std::initializer_list<std::int64_t> values = {});

// The entry's text: its decoded name, its path, and the last part of the
// path (its host name).
const char* entryName(const FileSystem& fs, const FileEntry& entry);
const char* entryPath(const FileSystem& fs, const FileEntry& entry);
const char* entryHostName(const FileSystem& fs, const FileEntry& entry);

// A FileEntry with nothing set: no parent, no addresses, no date.
FileEntry blankFileEntry();

#endif
