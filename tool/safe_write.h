// Files made safely: each is written to a new temporary file beside its
// name, created exclusively (so that no link, FIFO or device standing under
// any name is opened or written through), and then renamed over the name.
// A name holds the whole of what this run wrote, or what it held before.
// A temporary file is named .STEM.PID-RANDOM.tmp, STEM the name's first
// kTemporaryStem bytes (so that it is as short as a file system takes
// whatever the name's length): the process's ID and 16
// hex digits from the system's random source, so that no other user can
// foresee it and stand something in its way. Where the system has no
// random source to give (getrandom refused by a sandbox, no /dev/urandom),
// the 16 digits count up instead: the name is then foreseeable, but it is
// still created exclusively, so nothing standing under it is written
// through; one that stands is passed over for the next.
#ifndef WEXELCUT_TOOL_SAFE_WRITE_H
#define WEXELCUT_TOOL_SAFE_WRITE_H

#include <cstddef>
#include <cstdint>

#include "reader/system_calls.h"

// Room for a temporary file's name, the terminator included.
constexpr std::size_t kTemporaryNameSize = 512;
// The most of a name that begins its temporary file's name.
constexpr std::size_t kTemporaryStem = 32;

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

enum class Replaced {
    kYes,       // the name holds what was written
    kNo,        // it could not be written (a full disk, a directory under the name...)
    kKeptFile,  // the name is the file keep() named
    kStood,     // something stood under the name and was left (Existing::kLeave)
};

// A file's time left as the system sets it.
constexpr std::int64_t kNoTime = INT64_MIN;

// What becomes of a name that stands already.
enum class Existing {
    kReplace,  // replaced by what was written
    kLeave,    // left (kStood), in the same step as the rename where the system allows
};

// What a file is, beside its names: the device and file numbers (on
// Windows the volume's serial number and the file's index).
struct FileIdentity {
    bool known;
    std::uint64_t volume;
    std::uint64_t index;
};

// The files of one cut: each written as above, none of them the image
// being read. One object for a run; separate objects share nothing.
class FileWriter {
public:
    // Its files are made through `calls`, which must outlive it.
    explicit FileWriter(const SystemCalls& calls = systemCalls()) : calls(&calls) {}

    // The file at `path`, the image being read, is never replaced: a name
    // that is this file (the same file, by any of its names) is refused as
    // it stands. Windows cannot replace the name of a file that is open,
    // and elsewhere the replaced name would be the user's image lost. One
    // file at a time; a path that cannot be looked at keeps none.
    void keep(const char* path);

    // Writes `length` bytes to the file `name` (UTF-8) in the current
    // directory.
    // What cannot be written leaves nothing behind but, where the system
    // refuses to remove it (an append-only directory), its temporary file,
    // whose name is then in `leftBehind`; that is "" otherwise.
    // Where the name stands already, it is replaced or left as `existing`
    // says; a name left is never the image, so it is not looked at first.
    // The file's modification and access times are `modified` (seconds
    // since 1970 UTC) before it takes its name, unless that is kNoTime.
    Replaced replace(const char* name, const std::uint8_t* data, std::size_t length,
                     char (&leftBehind)[kTemporaryNameSize], Existing existing = Existing::kReplace,
                     std::int64_t modified = kNoTime);

    // The system's error number (errno) of the call that failed the last
    // replace that gave kNo; 0 after any other.
    int errorNumber() const { return error; }

private:
    void nextPart(std::uint64_t& bits);
    bool createTemporary(const char* name, int& fd);

    const SystemCalls* calls;
    FileIdentity kept{};
    // Random bits drawn 16 at a time, so that a run makes one call for all
    // of its names, and the count that stands in for them where the system
    // gives none.
    std::uint64_t pool[16]{};
    int left = 0;
    std::uint64_t counted = 0;
    long pid = -1;  // asked of the system once
    // What the system refused once, not asked again: a file with no name,
    // and a link made by its descriptor.
    bool unnamedRefused = false;
    bool linkRefused = false;
    int error = 0;
};

#endif
