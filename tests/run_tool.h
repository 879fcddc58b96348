// Runs the program under test as a child process, the way a user would: in
// a directory of its own, with its standard output and error captured.
#ifndef WEXELCUT_TESTS_RUN_TOOL_H
#define WEXELCUT_TESTS_RUN_TOOL_H

#include <string>
#include <utility>
#include <vector>

namespace d88test {

struct ToolRun {
    int status = -1;  // the exit status; -1 when it did not exit normally
    int signal = 0;   // the signal that ended it, if one did
    // For RunOptions::signalAtTemporary: the signal was sent while a
    // temporary file stood.
    bool signalledAtTemporary = false;
    std::string out;
    std::string err;
};

// The command that starts the program: its path, optionally behind a
// launcher (an emulator, say). Set once from the test's own arguments.
struct ToolCommand {
    std::vector<std::string> launcher;
    std::string tool;
    bool crlf = false;  // its text lines end in CR LF, as on Windows
    // A launcher that hands a Windows program Unicode arguments whatever
    // the emulator's locale (tests/unicode_launcher.cpp); empty when none
    // is needed.
    std::string unicodeLauncher;

    // A text of LF-ended lines as the program writes it.
    std::string text(const std::string& lines) const;
};

// The program under test, from the test's arguments: --tool=PATH, any
// number of --launcher=WORD, --crlf, and --unicode-launcher=PATH. The end-to-end tests' main takes
// them out after the test framework has taken its own.
extern ToolCommand toolUnderTest;

// How the child is started, beyond its arguments.
struct RunOptions {
    // Standard error goes where standard output goes, and `out` holds both
    // in the order they were written.
    bool merged = false;
    // The locale it runs under, as LC_ALL (unset when empty): the messages'
    // encoding follows it.
    std::string locale = "C";
    // More of the environment, set after LC_ALL: NAME and value, an empty
    // value unsetting NAME.
    std::vector<std::pair<std::string, std::string>> environment;
    // Names set to the empty string, after the rest: set, but to nothing.
    std::vector<std::string> emptyVariables;
    // The name the program is handed as argv[0]; its path when empty. Only
    // without a launcher, whose own argv[0] it would be.
    std::string argv0;
    // RLIMIT_FSIZE for the child; -1 for none. SIGXFSZ is left as it is:
    // what a write past the limit does is the program's to decide.
    long long fileSizeLimit = -1;
    // A signal sent to the child this many microseconds after it starts;
    // 0 for none.
    int signal = 0;
    int signalAfterMicroseconds = 0;
    // The signal is sent instead while a temporary file of the cut (a dot
    // file ending in .tmp) stands in the directory: the child is stopped as
    // one appears, signalled if the file is still there, and continued; at
    // the next one again, until it was. Linux alone, with inotify.
    bool signalAtTemporary = false;
    // Where standard output goes instead of being captured (/dev/full, say).
    std::string outPath;
    // Standard output is a pipe whose reading end is closed before the
    // program starts, as `| head -n 1` leaves it: every write fails.
    bool closedPipe = false;
    // Where standard input comes from; /dev/null when empty.
    std::string inPath;
    // Standard input closed, so that the program's first open takes fd 0.
    bool closeInput = false;
    // A signal ignored from the start, as nohup starts a program with SIGHUP.
    int ignored = 0;
};

// A FIFO at `path`, held open for writing while the object lives, so that
// a program's open of it does not wait for a writer; `ready` when it is.
struct HeldFifo {
    explicit HeldFifo(const std::string& path);
    ~HeldFifo();
    HeldFifo(const HeldFifo&) = delete;
    HeldFifo& operator=(const HeldFifo&) = delete;

    int fd = -1;
    bool ready = false;
};

// A path whose read fails with an error, not an ending: /proc/self/mem at
// offset 0 gives EIO on Linux. Empty where there is none for the program
// under test (another system, or a launcher whose memory it would be).
std::string readErrorPath(const ToolCommand& command);

// Runs the command with `args` in directory `cwd`.
ToolRun runTool(const ToolCommand& command, const std::vector<std::string>& args,
                const std::string& cwd, const RunOptions& options = {});

// The same with arguments outside ASCII, handed over as Unicode: through
// the command's Unicode launcher when it has one.
ToolRun runToolUnicode(const ToolCommand& command, const std::vector<std::string>& args,
                       const std::string& cwd, const RunOptions& options = {});

// A pseudo-terminal watched for opens, for tests that a program refuses a
// terminal as its image without opening it (its open-time effects never
// happen). On Linux; elsewhere, or where the system has no pseudo-terminal
// or inotify, `path` is empty and `why` says so.
class WatchedTerminal {
public:
    WatchedTerminal();
    ~WatchedTerminal();
    WatchedTerminal(const WatchedTerminal&) = delete;
    WatchedTerminal& operator=(const WatchedTerminal&) = delete;

    // Whether anything opened it since the watch began.
    bool opened() const;

    std::string path;
    std::string why = "no watch of a terminal's opens here";

private:
    int master = -1;
    int watch = -1;
};

}  // namespace d88test

#endif
