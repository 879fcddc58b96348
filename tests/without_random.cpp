// Starts a program where the system has no random source to give, as a
// sandbox leaves it: getrandom answers ENOSYS, and with "none" the open of
// a random device (read only, never a terminal, closed on exec: the flags
// a program opens it with) fails with ENOENT too. With "plant", the names
// a count would give the first temporary files (.PAGE01.PID-N.tmp for N 0
// to 2, PID this process's, which the program keeps) stand first in the
// current directory, each a link to the file "victim".
//   without_random getrandom|none|plant PROGRAM ARGS...
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#elif defined(__i386__)
constexpr unsigned kArch = AUDIT_ARCH_I386;
#endif

bool refuseRandom(bool device)
{
    constexpr unsigned kDeviceFlags = O_RDONLY | O_NOCTTY | O_CLOEXEC;
    const auto kErrno = [](int error) {
        return static_cast<unsigned>(SECCOMP_RET_ERRNO | (error & SECCOMP_RET_DATA));
    };
    // The low half of openat's flags argument.
    constexpr unsigned kFlagsArg = offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, kErrno(ENOSYS)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsArg),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, device ? kDeviceFlags : ~0u, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, kErrno(ENOENT)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: without_random getrandom|none|plant PROGRAM ARGS...\n");
        return 127;
    }
    const bool getrandomOnly = std::strcmp(argv[1], "getrandom") == 0;
    if (std::strcmp(argv[1], "plant") == 0) {
        for (int count = 0; count < 3; ++count) {
            char name[64];
            std::snprintf(name, sizeof name, ".PAGE01.%ld-%016x.tmp", static_cast<long>(getpid()),
                          count);
            if (symlink("victim", name) != 0) {
                std::perror(name);
                return 127;
            }
        }
    }
    if (!refuseRandom(!getrandomOnly)) {
        std::perror("seccomp");
        return 127;
    }
    execv(argv[2], argv + 2);
    std::perror(argv[2]);
    return 127;
}
