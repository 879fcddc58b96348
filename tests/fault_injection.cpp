#include "fault_injection.h"

#include <fstream>
#include <regex>

#include "d88_builder.h"

namespace d88test {

const std::vector<std::string> kIoCalls = {"openat", "fstat",  "newfstatat", "fcntl",
                                           "lseek",  "read",   "pread64",    "write",
                                           "close",  "rename", "unlink",     "fsync"};

std::string Fault::describe() const
{
    return call + " #" + std::to_string(nth) + (onward ? " and on" : " once");
}

namespace {

ToolCommand traced(const ToolCommand& command, std::vector<std::string> options)
{
    ToolCommand run = command;
    run.launcher = {"strace", "-f", "-qq"};
    run.launcher.insert(run.launcher.end(), options.begin(), options.end());
    return run;
}

std::string joined(const std::vector<std::string>& calls)
{
    std::string list;
    for (const std::string& call : calls) {
        list += (list.empty() ? "" : ",") + call;
    }
    return list;
}

}  // namespace

bool faultsCanBeInjected(const ToolCommand& command)
{
    // LeakSanitizer cannot run under a tracer; the other suites run these.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WEXELCUT_UNDER_ASAN
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(WEXELCUT_UNDER_ASAN)
    (void)command;
    return false;
#else
    if (!command.launcher.empty()) {
        return false;
    }
    // strace itself, which a container may not let trace.
    ToolCommand probe;
    probe.launcher = {"strace", "-qq", "-o", "/dev/null"};
    probe.tool = "true";
    TempDir dir;
    return runTool(probe, {}, dir.path()).status == 0;
#endif
}

std::map<std::string, int> countCalls(const ToolCommand& command,
                                      const std::vector<std::string>& args, const std::string& cwd,
                                      const std::vector<std::string>& calls,
                                      const std::string& onFile)
{
    TempDir log;
    const std::string path = log.file("calls");
    std::vector<std::string> options = {"-o", path, "-e", "trace=" + joined(calls)};
    if (!onFile.empty()) {
        options.insert(options.end(), {"-P", onFile});
    }
    runTool(traced(command, options), args, cwd);
    std::map<std::string, int> counts;
    for (const std::string& call : calls) {
        counts[call] = 0;
    }
    // One line a call: "PID NAME(ARGS) = RESULT", the PID left out when
    // the program never forks.
    const std::regex line(R"(^(?:\d+ +)?([a-z0-9_]+)\()");
    std::ifstream in(path);
    std::smatch match;
    for (std::string text; std::getline(in, text);) {
        if (std::regex_search(text, match, line)) {
            ++counts[match[1].str()];
        }
    }
    return counts;
}

std::vector<Fault> everyFault(const std::map<std::string, int>& counts)
{
    // A call made hundreds of times (a seek for each sector, say) is failed
    // at its first and last uses and at places spread between them, so that
    // a run of the test stays short.
    constexpr int kEnds = 12;
    constexpr int kBetween = 16;
    std::vector<Fault> faults;
    for (const auto& [call, count] : counts) {
        const int step = count > 2 * kEnds + kBetween ? (count - 2 * kEnds) / kBetween : 1;
        for (int nth = 1; nth <= count;
             nth += nth <= kEnds || nth > count - kEnds - step ? 1 : step) {
            faults.push_back({call, nth, false});
            faults.push_back({call, nth, true});
        }
    }
    return faults;
}

std::string writeFaultImage(const TempDir& dir)
{
    std::string image = dir.file("image.d88");
    writeFile(image, spreadOut(wexelDisk().bytes(), 0x20000));
    return image;
}

ToolRun runWithFault(const ToolCommand& command, const std::vector<std::string>& args,
                     const std::string& cwd, const Fault& fault, const std::string& error)
{
    const std::string when = std::to_string(fault.nth) + (fault.onward ? "+" : "");
    return runTool(traced(command, {"-o", "/dev/null", "-e", "trace=" + fault.call, "-e",
                                    "inject=" + fault.call + ":error=" + error + ":when=" + when}),
                   args, cwd);
}

}  // namespace d88test
