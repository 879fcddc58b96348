// Runs two cutting programs alternately on one image, each in a directory
// of its own, and prints the median wall time of each, their ratio, the
// peak resident memory of each, and what each read of files in a run
// (bytes and read calls, as Linux counts them in /proc/PID/io). Given one
// program, it times that one alone. A program may be a command of words
// parted by spaces, run as it is with {} standing for the image; a single
// word is given the image as its one argument. Each is started with one
// exec and nothing between. With --fresh each run starts in an empty
// directory: what the run before it wrote is removed first, untimed.
//   run_cut [--fresh] RUNS IMAGE DIR_A PROGRAM_A [DIR_B PROGRAM_B]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

struct Sample {
    double seconds;
    long peakKiB;
    long long readBytes;  // -1 when the system does not say
    long long readCalls;
};

// What a process that has ended but is not yet waited for has read.
void readCounts(pid_t pid, Sample& sample)
{
    sample.readBytes = -1;
    sample.readCalls = -1;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/io", static_cast<long>(pid));
    std::FILE* in = std::fopen(path, "r");
    if (in == nullptr) {
        return;
    }
    char line[64];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        if (std::strncmp(line, "rchar: ", 7) == 0) {
            sample.readBytes = std::strtoll(line + 7, nullptr, 10);
        } else if (std::strncmp(line, "syscr: ", 7) == 0) {
            sample.readCalls = std::strtoll(line + 7, nullptr, 10);
        }
    }
    std::fclose(in);
}

bool fresh = false;

Sample runOnce(const char* program, const char* image, const char* dir)
{
    if (fresh) {
        for (const auto& item : std::filesystem::directory_iterator(dir)) {
            std::filesystem::remove_all(item.path());
        }
    }
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || chdir(dir) != 0 || dup2(null, 1) < 0) {
            _exit(127);
        }
        // The command's words, split in the child: its own copy.
        static char words[4096];
        std::snprintf(words, sizeof words, "%s", program);
        std::vector<char*> argv;
        for (char* word = std::strtok(words, " "); word != nullptr;
             word = std::strtok(nullptr, " ")) {
            argv.push_back(std::strcmp(word, "{}") == 0 ? const_cast<char*>(image) : word);
        }
        if (argv.size() == 1) {
            argv.push_back(const_cast<char*>(image));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // Its end is taken before it is waited for, and what it read is read
    // then, while it can still be looked at.
    siginfo_t ended{};
    const bool waited =
        pid > 0 && waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) == 0;
    clock_gettime(CLOCK_MONOTONIC, &end);
    Sample sample{static_cast<double>(end.tv_sec - start.tv_sec) +
                      static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9,
                  0, -1, -1};
    if (waited) {
        readCounts(pid, sample);
    }
    int status = 0;
    rusage usage{};
    if (!waited || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "run_cut: %s failed\n", program);
        std::exit(1);
    }
    sample.peakKiB = usage.ru_maxrss;
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--fresh") == 0) {
        fresh = true;
        --argc;
        ++argv;
    }
    if (argc != 5 && argc != 7) {
        std::fprintf(stderr,
                     "usage: run_cut [--fresh] RUNS IMAGE DIR_A PROGRAM_A [DIR_B PROGRAM_B]\n");
        return 1;
    }
    const long runs = std::strtol(argv[1], nullptr, 10);
    if (runs <= 0) {
        std::fprintf(stderr, "run_cut: RUNS must be a positive number\n");
        return 1;
    }
    const char* image = argv[2];
    const int count = argc == 7 ? 2 : 1;
    const char* dirs[2] = {argv[3], count == 2 ? argv[5] : nullptr};
    const char* programs[2] = {argv[4], count == 2 ? argv[6] : nullptr};

    for (int i = 0; i < 10; ++i) {  // warm-up: caches, page cache, CPU clock
        runOnce(programs[i % count], image, dirs[i % count]);
    }
    std::vector<double> times[2];
    std::vector<double> pairRatios;
    long peak[2] = {0, 0};
    Sample last[2] = {};
    for (long i = 0; i < runs; ++i) {
        for (int p = 0; p < count; ++p) {
            const Sample sample = runOnce(programs[p], image, dirs[p]);
            times[p].push_back(sample.seconds);
            peak[p] = std::max(peak[p], sample.peakKiB);
            last[p] = sample;
        }
        if (count == 2) {
            pairRatios.push_back(times[0].back() / times[1].back());
        }
    }
    const char* names[2] = {};
    for (int p = 0; p < count; ++p) {
        static char firstWords[2][256];
        std::snprintf(firstWords[p], sizeof firstWords[p], "%.*s",
                      static_cast<int>(std::strcspn(programs[p], " ")), programs[p]);
        const char* slash = std::strrchr(firstWords[p], '/');
        names[p] = slash != nullptr ? slash + 1 : firstWords[p];
    }
    std::printf("runs of each:     %ld, %s after 10 warm-up runs\n", runs,
                count == 2 ? "alternately," : "");
    for (int p = 0; p < count; ++p) {
        std::printf("median wall time: %-16s %8.1f us\n", names[p], median(times[p]) * 1e6);
    }
    if (count == 2) {
        const double a = median(times[0]);
        const double b = median(times[1]);
        std::printf("ratio:            %s / %s = %.3f\n", names[0], names[1], a / b);
        // Load that comes and goes moves both medians; a run and the one
        // just after it see much the same machine.
        std::printf("median of the ratios of neighbouring runs: %.3f\n", median(pairRatios));
    }
    for (int p = 0; p < count; ++p) {
        std::printf("peak resident:    %-16s %8ld KiB\n", names[p], peak[p]);
    }
    for (int p = 0; p < count; ++p) {
        if (last[p].readBytes >= 0) {
            std::printf("read in a run:    %-16s %12lld bytes in %lld calls\n", names[p],
                        last[p].readBytes, last[p].readCalls);
        }
    }
    return 0;
}
