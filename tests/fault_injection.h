// Each system call of a run failing in turn, as SQLite's fault tests fail
// each allocation and each I/O call: strace makes the Nth call of a kind
// fail with EIO, once or from then on, and the test judges what the run
// said and left behind.
#ifndef WEXELCUT_TESTS_FAULT_INJECTION_H
#define WEXELCUT_TESTS_FAULT_INJECTION_H

#include <map>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "run_tool.h"

namespace d88test {

// One fault: the Nth call (from 1) of `call` fails; with `onward`, every
// call of it from the Nth on.
struct Fault {
    std::string call;
    int nth;
    bool onward;

    std::string describe() const;
};

// Whether strace can run the program under test here: a native program
// (no launcher) and a strace that may trace it.
bool faultsCanBeInjected(const ToolCommand& command);

// How many times a clean run makes each of `calls`; with `onFile`, only
// the calls on that file.
std::map<std::string, int> countCalls(const ToolCommand& command,
                                      const std::vector<std::string>& args, const std::string& cwd,
                                      const std::vector<std::string>& calls,
                                      const std::string& onFile = "");

// The faults of `calls` for a run that makes them `counts` times: each
// call failing once, and from then on; of a call made very often, its
// first and last uses and a spread of those between.
std::vector<Fault> everyFault(const std::map<std::string, int>& counts);

// The run with the fault injected: the call fails with `error`.
ToolRun runWithFault(const ToolCommand& command, const std::vector<std::string>& args,
                     const std::string& cwd, const Fault& fault, const std::string& error = "EIO");

// Writes the image the fault tests cut or list into `dir` and returns its
// path: the Wexel disk spread over 10 MiB, so that it is read in pieces.
std::string writeFaultImage(const TempDir& dir);

// The calls through which the programs reach their files and streams.
extern const std::vector<std::string> kIoCalls;

}  // namespace d88test

#endif
