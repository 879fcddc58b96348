// The calls a program makes on its files, as strace sees them, beside the
// calls its table of system calls counts for the same run in this process:
// the check that the table the fault tests fail calls through
// (failing_calls.h) is the way to every call the program makes.
#ifndef WEXELCUT_TESTS_FAULT_INJECTION_H
#define WEXELCUT_TESTS_FAULT_INJECTION_H

#include <map>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "failing_calls.h"
#include "run_tool.h"

namespace d88test {

// Whether strace can run the program under test here: a native program
// (no launcher), no AddressSanitizer (its leak check cannot run under a
// tracer), and a strace that may trace.
bool faultsCanBeInjected(const ToolCommand& command);

// How many times a clean run makes each of `calls` (strace's names); with
// `onFile`, only the calls on that file.
std::map<std::string, int> countCalls(const ToolCommand& command,
                                      const std::vector<std::string>& args, const std::string& cwd,
                                      const std::vector<std::string>& calls,
                                      const std::string& onFile = "");

// The calls of a run from its first look at `image` on, by kind ("open",
// "stat", "fcntl", "pread", "read", "write", "close", "rename", "unlink",
// "getrandom", or the call's own name for any other), those on standard
// input, output and error and those that reach no file left out.
std::map<std::string, int> tracedCalls(const ToolCommand& command,
                                       const std::vector<std::string>& args, const std::string& cwd,
                                       const std::string& image);

// The same kinds for what the table counted.
std::map<std::string, int> kindsOf(const CallCounts& counts);

// Writes the Wexel disk spread over 10 MiB into `dir`, so that it is read
// in pieces, and returns its path.
std::string writeSpreadImage(const TempDir& dir);
inline std::string writeFaultImage(const TempDir& dir)
{
    return writeSpreadImage(dir);
}

// From outside, for a program whose calls the table does not reach yet
// (d88get's directories and dates) or a failure only the system's own
// stream shows (standard output's writes): strace makes the Nth call of a
// kind fail, once or from then on.
struct Fault {
    std::string call;
    int nth;
    bool onward;

    std::string describe() const;
};

// The faults of `calls` for a run that makes them `counts` times: each
// call failing once, and from then on; of a call made very often, its
// first and last uses and a spread of those between.
std::vector<Fault> everyFault(const std::map<std::string, int>& counts);

// The run with the fault injected: the call fails with `error`.
ToolRun runWithFault(const ToolCommand& command, const std::vector<std::string>& args,
                     const std::string& cwd, const Fault& fault, const std::string& error = "EIO");

// The calls through which the programs reach their files and streams.
extern const std::vector<std::string> kIoCalls;

}  // namespace d88test

#endif
