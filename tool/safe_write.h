// Files made safely: each is written to a new temporary file beside its
// name, created exclusively (so that no link, FIFO or device standing under
// any name is opened or written through), and then renamed over the name.
// A name holds the whole of what this run wrote, or what it held before.
// A temporary file is named .NAME.PID-RANDOM.tmp: the process's ID and 16
// hex digits from the system's random source, so that no other user can
// foresee it and stand something in its way.
#ifndef WEXELCUT_TOOL_SAFE_WRITE_H
#define WEXELCUT_TOOL_SAFE_WRITE_H

#include <cstddef>
#include <cstdint>

// Room for a temporary file's name, the terminator included.
constexpr std::size_t kTemporaryNameSize = 512;

// From now on every signal that would end the run and can be caught
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
// SIGPROF and SIGXCPU; on Windows SIGINT, SIGTERM and SIGBREAK) removes the
// temporary file being written, if any, and then ends the run with that
// signal as before. One that the run was started with ignored (as nohup
// leaves SIGHUP) stays ignored, and one already handled (by a program that
// runs the cut inside itself) keeps its handler. SIGXFSZ no longer ends the run, so that a
// write past the file-size limit fails and is said like any other, and
// neither does SIGPIPE, so that a closed standard output fails its writes.
// Called once at the start of a run.
void guardTemporaryFiles();

// The file at `path`, the image being read, is never replaced by the run:
// a name that is this file (the same file, by any of its names) is refused
// as it stands. Windows cannot replace the name of a file that is open,
// and elsewhere the replaced name would be the user's image lost. One file
// at a time; a path that cannot be looked at keeps none.
void keepFile(const char* path);

enum class Replaced {
    kYes,       // the name holds what was written
    kNo,        // it could not be written (a full disk, a directory under the name...)
    kKeptFile,  // the name is the file keepFile named
};

// Writes `length` bytes to the file `name` (UTF-8) in the current
// directory, as above. What cannot be written leaves nothing behind but, where the system
// refuses to remove it (an append-only directory), its temporary file,
// whose name is then in `leftBehind`; that is "" otherwise.
Replaced replaceFile(const char* name, const std::uint8_t* data, std::size_t length,
                     char (&leftBehind)[kTemporaryNameSize]);

#endif
