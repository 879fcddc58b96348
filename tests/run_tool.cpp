/*
 * Starts a program in a forked child with a prepared environment, waits for it to end, and returns
 * its exit status, ending signal and captured output. The main function fills toolUnderTest from
 * the command line before the tests run. runToolUnicode only rewrites the words of a command and
 * passes them on to runTool, which does the forking, with signalAtTemporary timing a signal on
 * Linux. HeldFifo and WatchedTerminal give tests special files and hold their descriptors for as
 * long as the objects live.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "d88_builder.h"

namespace d88test {

ToolCommand toolUnderTest;

namespace {

// Launcher words add up in the order given, while a repeated --tool or --unicode-launcher replaces
// the earlier one. Arguments it does not know are passed over, and only an empty tool path makes
// it fail.
bool parseToolCommand(int argc, char** argv, ToolCommand& command)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--tool=", 0) == 0) {
            command.tool = arg.substr(7);
        } else if (arg.rfind("--launcher=", 0) == 0) {
            command.launcher.push_back(arg.substr(11));
        } else if (arg == "--crlf") {
            command.crlf = true;
        } else if (arg.rfind("--unicode-launcher=", 0) == 0) {
            command.unicodeLauncher = arg.substr(19);
        }
    }
    return !command.tool.empty();
}

}  // namespace

// With crlf set, "a\nb\n" becomes "a\r\nb\r\n". The input must have bare LF endings: a CR already
// there would be doubled.
std::string ToolCommand::text(const std::string& lines) const
{
    if (!crlf) {
        return lines;
    }
    std::string out;
    for (const char c : lines) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

HeldFifo::HeldFifo(const std::string& path)
{
    if (mkfifo(path.c_str(), 0600) == 0) {
        // Opening for reading and writing does not wait for a peer on Linux, where a write-only
        // open would block until a reader came.
        fd = ::open(path.c_str(), O_RDWR);
        ready = fd >= 0;
    }
}

// Only the descriptor is released; the FIFO's name stays in its directory.
HeldFifo::~HeldFifo()
{
    if (fd >= 0) {
        close(fd);
    }
}

std::string readErrorPath(const ToolCommand& command)
{
#ifdef __linux__
    return command.launcher.empty() ? "/proc/self/mem" : "";
#else
    (void)command;
    return "";
#endif
}

namespace {

#ifdef __linux__
bool isTemporaryName(const char* name)
{
    const std::string text = name;
    // The shortest name that passes has six characters, such as ".a.tmp"; ".tmp" alone does not.
    return text.size() > 5 && text[0] == '.' && text.compare(text.size() - 4, 4, ".tmp") == 0;
}

// Until the child ends or has been signalled: at each temporary file that
// appears in `watch`'s directory, the child stopped, and signal `number` sent
// while the file still stands. True when it ended; `status` holds how.
bool signalAtTemporary(int watch, pid_t pid, const std::string& cwd, int number, ToolRun& run,
                       int& status)
{
    alignas(inotify_event) char events[4096];
    while (!run.signalledAtTemporary) {
        pollfd ready{watch, POLLIN, 0};
        // The wait is cut at 10 ms so that a child ending without creating a file is still
        // noticed.
        poll(&ready, 1, 10);
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return true;
        }
        // The descriptor does not block: with no event waiting, read gives -1 and the loop below
        // is skipped.
        const ssize_t got = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got && !run.signalledAtTemporary;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // Records vary in length with the name that follows them, so the step is taken before
            // any `continue` can skip it.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0 || !isTemporaryName(event->name)) {
                continue;
            }
            kill(pid, SIGSTOP);
            // SIGSTOP takes effect at its own time, so the stop is confirmed before the file is
            // looked at. A child that ended first is reaped here, its status already filled in.
            if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) {
                return true;
            }
            struct stat file {};
            // The child may have renamed or removed the file between the event and the stop; then
            // it is only continued, and the next one is tried.
            if (stat((cwd + "/" + event->name).c_str(), &file) == 0) {
                kill(pid, number);
                run.signalledAtTemporary = true;
            }
            kill(pid, SIGCONT);
        }
    }
    // Signalled but not yet reaped: the caller still has to wait for the child.
    return false;
}
#endif

}  // namespace

// A failure before or at the fork returns the default ToolRun, status -1 and signal 0. A failure
// in the child's own setup, or in starting the program, shows as status 127.
ToolRun runTool(const ToolCommand& command, const std::vector<std::string>& args,
                const std::string& cwd, const RunOptions& options)
{
    const bool merged = options.merged;
    // Output goes to files, not pipes: nothing is left waiting on a reader,
    // whatever the program or its launcher starts in the background.
    TempDir capture;
    const std::string outPath = capture.file("out");
    const std::string errPath = capture.file("err");

    std::vector<std::string> words = command.launcher;
    words.push_back(command.tool);
    words.insert(words.end(), args.begin(), args.end());
    // Taken before argv0 may replace the first word, so the real path is still what gets executed.
    const std::string program = words[0];
    if (!options.argv0.empty() && command.launcher.empty()) {
        words[0] = options.argv0;
    }
    // The extra null ends the list for execvp. The pointers lead into `words`, which must not
    // change from here on.
    std::vector<char*> argv(words.size() + 1, nullptr);
    std::transform(words.begin(), words.end(), argv.begin(),
                   [](std::string& word) { return word.data(); });

    ToolRun run;
    // A closed pipe: its reading end is gone before the child starts.
    int pipeEnds[2] = {-1, -1};
    if (options.closedPipe) {
        if (pipe(pipeEnds) != 0) {
            return run;
        }
        close(pipeEnds[0]);
    }
#ifdef __linux__
    const int watch = options.signalAtTemporary ? inotify_init1(IN_CLOEXEC | IN_NONBLOCK) : -1;
    // The watch stands before the fork, so even a file created at once is seen.
    if (watch >= 0 && inotify_add_watch(watch, cwd.c_str(), IN_CREATE) < 0) {
        close(watch);
        return run;
    }
#endif
    // Ignored before the fork, so that a signal sent at once finds the child
    // ignoring it already.
    struct sigaction before {};
    if (options.ignored != 0) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(options.ignored, &ignore, &before);
    }
    const pid_t pid = fork();
    // The parent takes its own handling back, also when the fork failed; the child keeps the
    // signal ignored through execvp.
    if (pid != 0 && options.ignored != 0) {
        sigaction(options.ignored, &before, nullptr);
    }
    if (pid == 0) {
        const int out = options.closedPipe ? pipeEnds[1]
                        : options.outPath.empty()
                            ? ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                            : ::open(options.outPath.c_str(), O_WRONLY);
        // Sharing one descriptor means sharing one file offset, so merged output neither
        // overwrites itself nor loses its order.
        const int err = merged ? out : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in =
            ::open(options.inPath.empty() ? "/dev/null" : options.inPath.c_str(), O_RDONLY);
        // The files are opened before chdir, so their relative paths start from the parent's
        // directory; a relative program path is looked up from `cwd`.
        if (out < 0 || err < 0 || in < 0 || chdir(cwd.c_str()) != 0 || dup2(in, 0) < 0 ||
            dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            // _exit skips the exit handlers and stream buffers copied from the test process.
            _exit(127);
        }
        auto put = [](const std::string& name, const std::string& value) {
            return value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
        };
        if (put("LC_ALL", options.locale) != 0) {
            _exit(127);
        }
        for (const auto& [name, value] : options.environment) {
            if (put(name, value) != 0) {
                _exit(127);
            }
        }
        for (const std::string& name : options.emptyVariables) {
            if (setenv(name.c_str(), "", 1) != 0) {
                _exit(127);
            }
        }
        if (options.closeInput) {
            // Has to follow the dup2 calls, which put the input on descriptor 0.
            close(0);
        }
        // A signal that dumps core (SIGQUIT, say) leaves no core file in
        // the directory under test.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        if (options.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                               static_cast<rlim_t>(options.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(127);
            }
        }
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    if (options.closedPipe) {
        close(pipeEnds[1]);
    }
    if (pid < 0) {
        return run;
    }
    int status = 0;
    bool ended = false;
#ifdef __linux__
    if (watch >= 0) {
        ended = signalAtTemporary(watch, pid, cwd, options.signal, run, status);
        close(watch);
    }
#endif
    if (options.signal != 0 && !options.signalAtTemporary) {
        usleep(static_cast<useconds_t>(options.signalAfterMicroseconds));
        kill(pid, options.signal);
    }
    // A child already reaped must not be waited for again: waitpid would fail and the status would
    // be lost.
    while (!ended && waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return run;
        }
    }
    // An exit with 2 gives status 2 and signal 0; an end by SIGTERM gives -1 and 15.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const Bytes out = readFile(outPath);
    const Bytes err = readFile(errPath);
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

ToolRun runToolUnicode(const ToolCommand& command, const std::vector<std::string>& args,
                       const std::string& cwd, const RunOptions& options)
{
    if (command.unicodeLauncher.empty()) {
        return runTool(command, args, cwd, options);
    }
    auto hex = [](const std::string& text) {
        std::string out;
        char digits[3];
        for (const char c : text) {
            // Without the cast, a byte such as 0xc3 could be negative and print as "ffffffc3", cut
            // to "ff" by the buffer.
            std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
            out += digits;
        }
        return out;
    };
    ToolCommand launched = command;
    // The child's words become the launcher's, the Unicode launcher, then the tool's path and the
    // arguments in hex, "A" as "41".
    launched.tool = command.unicodeLauncher;
    std::vector<std::string> words(args.size() + 1);
    words[0] = hex(command.tool);
    std::transform(args.begin(), args.end(), words.begin() + 1, hex);
    return runTool(launched, words, cwd, options);
}

WatchedTerminal::WatchedTerminal()
{
#ifdef __linux__
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        why = "no pseudo-terminal here";
        return;
    }
    const std::string terminal = ptsname(master);
    watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, terminal.c_str(), IN_OPEN) < 0) {
        why = "no inotify watch of " + terminal + " here";
        return;
    }
    // Set only once the watch is in place, so a non-empty path means that opens are being
    // recorded.
    path = terminal;
    why.clear();
#endif
}

WatchedTerminal::~WatchedTerminal()
{
    if (watch >= 0) {
        close(watch);
    }
    if (master >= 0) {
        close(master);
    }
}

bool WatchedTerminal::opened() const
{
#ifdef __linux__
    alignas(inotify_event) char events[256];
    // Reading uses the events up: after a true answer, the next call can be false until the
    // terminal is opened again.
    return watch >= 0 && read(watch, events, sizeof events) > 0;
#else
    return false;
#endif
}

}  // namespace d88test

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests runs none of them, so it is allowed without a tool.
    if (!d88test::parseToolCommand(argc, argv, d88test::toolUnderTest) &&
        !GTEST_FLAG_GET(list_tests)) {
        std::fprintf(
            stderr,
            "usage: %s --tool=PATH [--launcher=WORD]... [--crlf] [--unicode-launcher=PATH]\n",
            argv[0]);
        return 2;
    }
    return RUN_ALL_TESTS();
}
