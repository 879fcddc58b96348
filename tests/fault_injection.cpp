/*
 * Runs a program under strace to see which system calls it makes and to make a chosen one fail.
 * The counts from countCalls go into everyFault, which turns them into a list of faults, and
 * runWithFault runs the program once with one of these injected. Apart from that path, tracedCalls
 * and kindsOf bring two views of a run, strace's log and the call table's own counts, to shared
 * kind names so that they can be compared.
 */
#include "fault_injection.h"

#include <fstream>
#include <regex>
#include <set>

namespace d88test {

namespace {

// Each system call's kind; a call not named here that reaches no file is
// in kNoFile.
const std::map<std::string, std::string> kKinds = {
    {"open", "open"},           {"openat", "open"},     {"openat2", "open"},
    {"creat", "open"},          {"stat", "stat"},       {"lstat", "stat"},
    {"fstat", "stat"},          {"newfstatat", "stat"}, {"statx", "stat"},
    {"stat64", "stat"},         {"lstat64", "stat"},    {"fstat64", "stat"},
    {"fstatat64", "stat"},      {"fcntl", "fcntl"},     {"fcntl64", "fcntl"},
    {"pread64", "pread"},       {"read", "read"},       {"write", "write"},
    {"close", "close"},         {"rename", "rename"},   {"renameat", "rename"},
    {"renameat2", "rename"},    {"unlink", "unlink"},   {"unlinkat", "unlink"},
    {"getrandom", "getrandom"},
};

const std::set<std::string> kNoFile = {
    "rt_sigprocmask", "rt_sigaction", "getpid", "exit_group", "brk",  "mmap",
    "munmap",         "mprotect",     "mremap", "madvise",    "futex"};

}  // namespace

bool faultsCanBeInjected(const ToolCommand& command)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WEXELCUT_UNDER_ASAN
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(WEXELCUT_UNDER_ASAN)
    (void)command;
    return false;
#else
    // The functions below put strace in the launcher's place, so a program that needs its own
    // launcher would be started without it.
    if (!command.launcher.empty()) {
        return false;
    }
    // strace passes on the exit status of what it traces, so 0 from `true` shows both that strace
    // started and that it was allowed to trace.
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
    std::string list;
    for (const std::string& call : calls) {
        list += (list.empty() ? "" : ",") + call;
    }
    std::vector<std::string> options = {"-o", path, "-e", "trace=" + list};
    if (!onFile.empty()) {
        options.insert(options.end(), {"-P", onFile});
    }
    ToolCommand traced = command;
    traced.launcher = {"strace", "-qq"};
    traced.launcher.insert(traced.launcher.end(), options.begin(), options.end());
    // The run's status is not looked at: if no log gets written, the reading loop finds no lines
    // and each count stays 0.
    runTool(traced, args, cwd);
    std::map<std::string, int> counts;
    // A call the program never makes still gets an entry, with 0, for which everyFault makes no
    // fault.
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

std::map<std::string, int> tracedCalls(const ToolCommand& command,
                                       const std::vector<std::string>& args, const std::string& cwd,
                                       const std::string& image)
{
    TempDir log;
    const std::string path = log.file("calls");
    ToolCommand traced = command;
    traced.launcher = {"strace", "-qq", "-o", path};
    runTool(traced, args, cwd);
    // One line a call: "NAME(ARGS) = RESULT"; the start of the program
    // (its execve, the loader's calls) ends before the image is looked at.
    const std::regex line(R"(^([a-z0-9_]+)\((\d+)?)");
    // strace prints paths in quotes; with both of them in the search, a longer path such as the
    // image's name plus a suffix does not match.
    const std::string quoted = "\"" + image + "\"";
    std::map<std::string, int> counts;
    std::ifstream in(path);
    std::smatch match;
    bool started = false;
    for (std::string text; std::getline(in, text);) {
        if (!std::regex_search(text, match, line)) {
            continue;
        }
        const std::string name = match[1].str();
        // The execve line holds the image's path too, as an argument, so it must not start the
        // count. Once set, the flag stays set, and the line that sets it is itself counted.
        started = started || (name != "execve" && text.find(quoted) != std::string::npos);
        // The second group is the digits that open the first argument: "read(3, " gives 3 and is
        // kept, "write(1, " gives 1 and is dropped. A path or AT_FDCWD gives no match, so the call
        // is kept.
        const bool standard = match[2].matched && std::stoi(match[2].str()) <= 2;
        if (!started || standard || kNoFile.count(name) == 1) {
            continue;
        }
        ++counts[kKinds.count(name) == 1 ? kKinds.at(name) : name];
    }
    return counts;
}

std::map<std::string, int> kindsOf(const CallCounts& counts)
{
    const std::pair<Call, const char*> kinds[] = {
        {Call::kStat, "stat"},
        {Call::kIdentify, "stat"},
        {Call::kFstat, "stat"},
        {Call::kOpenToRead, "open"},
        {Call::kOpenRandomDevice, "open"},
        {Call::kCreateNew, "open"},
        {Call::kGetFlags, "fcntl"},
        {Call::kSetFlags, "fcntl"},
        {Call::kReadAt, "pread"},
        {Call::kRead, "read"},
        {Call::kWrite, "write"},
        {Call::kClose, "close"},
        {Call::kRename, "rename"},
        {Call::kUnlink, "unlink"},
        {Call::kRandom, "getrandom"},
        {Call::kSetTimes, "utimensat"},
        {Call::kRenameNew, "renameat2"},
        {Call::kLink, "link"},
        {Call::kCreateUnnamed, "open"},
        {Call::kLinkDescriptor, "linkat"},
        {Call::kDup, "dup"},
    };
    std::map<std::string, int> byKind;
    for (const auto& [call, kind] : kinds) {
        // Kinds with no calls are left out because tracedCalls has no entry for them either; a 0
        // here would make two equal runs compare as different.
        if (counts.of(call) > 0) {
            byKind[kind] += counts.of(call);
        }
    }
    return byKind;
}

std::string writeSpreadImage(const TempDir& dir)
{
    std::string image = dir.file("image.d88");
    writeFile(image, spreadOut(wexelDisk().bytes(), 0x20000));
    return image;
}

const std::vector<std::string> kIoCalls = {"openat", "fstat",  "newfstatat", "fcntl",
                                           "lseek",  "read",   "pread64",    "write",
                                           "close",  "rename", "unlink",     "fsync"};

std::string Fault::describe() const
{
    return call + " #" + std::to_string(nth) + (onward ? " and on" : " once");
}

std::vector<Fault> everyFault(const std::map<std::string, int>& counts)
{
    // A call made hundreds of times (a read for each sector, say) is failed
    // at its first and last uses and at places spread between them, so that
    // a run of the test stays short.
    constexpr int kEnds = 12;
    constexpr int kBetween = 16;
    std::vector<Fault> faults;
    for (const auto& [call, count] : counts) {
        // Up to 40 uses (12 + 12 + 16) are each failed. Above that the division gives at least 1,
        // so the loop below always moves on; 100 uses give (100 - 24) / 16 = 4.
        const int step = count > 2 * kEnds + kBetween ? (count - 2 * kEnds) / kBetween : 1;
        // For 100 uses this visits 1 to 13, then every fourth up to 85, then each one to 100.
        // Single steps begin above 100 - 12 - 4 = 84, one step early, so that a stride taken from
        // 84 or below lands on 88 at most and cannot jump over any of the last 12.
        for (int nth = 1; nth <= count;
             nth += nth <= kEnds || nth > count - kEnds - step ? 1 : step) {
            faults.push_back({call, nth, false});
            faults.push_back({call, nth, true});
        }
    }
    return faults;
}

ToolRun runWithFault(const ToolCommand& command, const std::vector<std::string>& args,
                     const std::string& cwd, const Fault& fault, const std::string& error)
{
    // strace counts from 1: "3" fails the third call alone, "3+" the third and those after it. It
    // counts the call over the whole run, with no filter by file like countCalls' `onFile`.
    const std::string when = std::to_string(fault.nth) + (fault.onward ? "+" : "");
    ToolCommand traced = command;
    traced.launcher = {"strace",
                       "-f",
                       "-qq",
                       "-o",
                       "/dev/null",
                       "-e",
                       "trace=" + fault.call,
                       "-e",
                       "inject=" + fault.call + ":error=" + error + ":when=" + when};
    return runTool(traced, args, cwd);
}

}  // namespace d88test
