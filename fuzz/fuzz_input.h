// The fuzzers hand the programs their input as a file, as a user would.
#ifndef WEXELCUT_FUZZ_FUZZ_INPUT_H
#define WEXELCUT_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>

// Writes the input to one file of this process's (on a RAM disk where there
// is one) and returns its path; aborts when it cannot.
const char* writeInput(const std::uint8_t* data, std::size_t size);

// Makes a directory of this process's, for programs that write files, the
// current directory while an object of this class lives; the fuzzer's own
// files (crash inputs, logs) stay where it was started.
class InScratchDirectory {
public:
    InScratchDirectory();
    ~InScratchDirectory();
    InScratchDirectory(const InScratchDirectory&) = delete;
    InScratchDirectory& operator=(const InScratchDirectory&) = delete;

private:
    int previous;
};

#endif
