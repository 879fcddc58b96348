#include "tool/safe_write.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The temporary file being written, for a signal that ends the run while it
// exists: the one piece of state a signal handler can reach.
constexpr std::size_t kTempNameSize = 512;
#ifdef _WIN32
wchar_t pendingName[kTempNameSize];
#else
char pendingName[kTempNameSize];
#endif
volatile std::sig_atomic_t pending = 0;

extern "C" void removePendingAndEnd(int number)
{
    if (pending != 0) {
#ifdef _WIN32
        _wunlink(pendingName);
#else
        unlink(pendingName);
#endif
        pending = 0;
    }
    std::signal(number, SIG_DFL);
    std::raise(number);
}

#ifdef _WIN32
using Name = wchar_t[kTempNameSize];

// The names are the cut table's, ASCII, whose UTF-16 is the same values.
bool widen(const char* name, Name& wide)
{
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i + 1 >= kTempNameSize) {
            return false;
        }
        wide[i] = static_cast<unsigned char>(name[i]);
    }
    wide[i] = L'\0';
    return true;
}

}  // namespace

bool replaceFile(const char* name, const std::uint8_t* data, std::size_t length)
{
    Name target;
    if (!widen(name, target)) {
        return false;
    }
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char temporary[kTempNameSize];
        const int used =
            std::snprintf(temporary, sizeof temporary, ".%s.%d-%d.tmp", name, _getpid(), attempt);
        if (used < 0 || static_cast<std::size_t>(used) >= sizeof temporary ||
            !widen(temporary, pendingName)) {
            return false;
        }
        fd = _wopen(pendingName, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    pending = 1;
    bool written = true;
    for (std::size_t done = 0; written && done < length;) {
        const unsigned chunk =
            static_cast<unsigned>(length - done < 0x10000 ? length - done : 0x10000);
        const int n = _write(fd, data + done, chunk);
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    written = _close(fd) == 0 && written;
    written = written && MoveFileExW(pendingName, target, MOVEFILE_REPLACE_EXISTING) != 0;
    if (!written) {
        _wunlink(pendingName);
    }
    pending = 0;
    return written;
}
#else
// Signals that would remove the temporary file wait while it is created or
// renamed, so that `pending` always says whether it exists.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGHUP);
        sigprocmask(SIG_BLOCK, &held, &before);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before;
};

// A new file of the temporary name, mode 0666 less the umask; never a link
// followed or a file that was there.
int createTemporary(const char* name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int used = std::snprintf(pendingName, sizeof pendingName, ".%s.%ld-%d.tmp", name,
                                       static_cast<long>(getpid()), attempt);
        if (used < 0 || static_cast<std::size_t>(used) >= sizeof pendingName) {
            return -1;
        }
        const SignalsHeld held;
        const int fd =
            open(pendingName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            pending = 1;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

}  // namespace

bool replaceFile(const char* name, const std::uint8_t* data, std::size_t length)
{
    const int fd = createTemporary(name);
    if (fd < 0) {
        return false;
    }
    bool written = true;
    for (std::size_t done = 0; written && done < length;) {
        const ssize_t n = write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    // A full disk often shows up only when the file is closed.
    written = close(fd) == 0 && written;
    const SignalsHeld held;
    written = written && rename(pendingName, name) == 0;
    if (!written) {
        unlink(pendingName);
    }
    pending = 0;
    return written;
}
#endif

// A signal the run was started with ignored (as nohup leaves SIGHUP) stays
// ignored.
static void guard(int number)
{
    if (std::signal(number, removePendingAndEnd) == SIG_IGN) {
        std::signal(number, SIG_IGN);
    }
}

void guardTemporaryFiles()
{
    guard(SIGINT);
    guard(SIGTERM);
#ifdef SIGHUP
    guard(SIGHUP);
#endif
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
