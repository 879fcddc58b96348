#include "run_tool.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
        fd = ::open(path.c_str(), O_RDWR);
        ready = fd >= 0;
    }
}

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
    std::vector<char*> argv(words.size() + 1, nullptr);
    std::transform(words.begin(), words.end(), argv.begin(),
                   [](std::string& word) { return word.data(); });

    ToolRun run;
    // Ignored before the fork, so that a hangup sent at once finds the child
    // ignoring it already.
    struct sigaction hangup {};
    if (options.ignoreHangup) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGHUP, &ignore, &hangup);
    }
    const pid_t pid = fork();
    if (pid != 0 && options.ignoreHangup) {
        sigaction(SIGHUP, &hangup, nullptr);
    }
    if (pid == 0) {
        const int out = options.outPath.empty()
                            ? ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                            : ::open(options.outPath.c_str(), O_WRONLY);
        const int err = merged ? out : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in =
            ::open(options.inPath.empty() ? "/dev/null" : options.inPath.c_str(), O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || chdir(cwd.c_str()) != 0 || dup2(in, 0) < 0 ||
            dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            setenv("LC_ALL", options.locale.c_str(), 1) != 0) {
            _exit(127);
        }
        if (options.closeInput) {
            close(0);
        }
        if (options.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                               static_cast<rlim_t>(options.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                _exit(127);
            }
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) {
        return run;
    }
    if (options.signal != 0) {
        usleep(static_cast<useconds_t>(options.signalAfterMicroseconds));
        kill(pid, options.signal);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return run;
        }
    }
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
            std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
            out += digits;
        }
        return out;
    };
    ToolCommand launched = command;
    launched.tool = command.unicodeLauncher;
    std::vector<std::string> words(args.size() + 1);
    words[0] = hex(command.tool);
    std::transform(args.begin(), args.end(), words.begin() + 1, hex);
    return runTool(launched, words, cwd, options);
}

}  // namespace d88test

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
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
