// Files made safely: each is written to a new temporary file beside its
// name, created exclusively (so that no link, FIFO or device standing under
// any name is opened or written through), and then renamed over the name.
// A name holds the whole of what this run wrote, or what it held before.
#ifndef WEXELCUT_TOOL_SAFE_WRITE_H
#define WEXELCUT_TOOL_SAFE_WRITE_H

#include <cstddef>
#include <cstdint>

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary file being
// written, if any, and then end the run with the signal as before; SIGXFSZ
// no longer ends it, so that a write past the file-size limit fails and is
// said like any other. Called once at the start of a run.
void guardTemporaryFiles();

// Writes `length` bytes to the file `name` in the current directory, as
// above; false, with nothing left behind, when it cannot (a full disk, a
// directory standing under the name, a directory that cannot be written).
bool replaceFile(const char* name, const std::uint8_t* data, std::size_t length);

#endif
