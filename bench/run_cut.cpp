// Runs two cutting programs alternately on one image, each in a directory
// of its own, and prints the median wall time of each, their ratio, and the
// peak resident memory of each.
//   run_cut RUNS IMAGE DIR_A PROGRAM_A DIR_B PROGRAM_B
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Sample {
    double seconds;
    long peakKiB;
};

Sample runOnce(const char* program, const char* image, const char* dir)
{
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || chdir(dir) != 0 || dup2(null, 1) < 0) {
            _exit(127);
        }
        execl(program, program, image, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "run_cut: %s failed\n", program);
        std::exit(1);
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    return {static_cast<double>(end.tv_sec - start.tv_sec) +
                static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9,
            usage.ru_maxrss};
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
    if (argc != 7) {
        std::fprintf(stderr, "usage: run_cut RUNS IMAGE DIR_A PROGRAM_A DIR_B PROGRAM_B\n");
        return 1;
    }
    const long runs = std::strtol(argv[1], nullptr, 10);
    if (runs <= 0) {
        std::fprintf(stderr, "run_cut: RUNS must be a positive number\n");
        return 1;
    }
    const char* image = argv[2];
    const char* dirs[2] = {argv[3], argv[5]};
    const char* programs[2] = {argv[4], argv[6]};

    for (int i = 0; i < 10; ++i) {  // warm-up: caches, page cache, CPU clock
        runOnce(programs[i % 2], image, dirs[i % 2]);
    }
    std::vector<double> times[2];
    std::vector<double> pairRatios;
    long peak[2] = {0, 0};
    for (long i = 0; i < runs; ++i) {
        for (int p = 0; p < 2; ++p) {
            const Sample sample = runOnce(programs[p], image, dirs[p]);
            times[p].push_back(sample.seconds);
            peak[p] = std::max(peak[p], sample.peakKiB);
        }
        pairRatios.push_back(times[0].back() / times[1].back());
    }
    const double a = median(times[0]);
    const double b = median(times[1]);
    const char* names[2];
    for (int p = 0; p < 2; ++p) {
        const char* slash = std::strrchr(programs[p], '/');
        names[p] = slash != nullptr ? slash + 1 : programs[p];
    }
    std::printf("runs of each:     %ld, alternately, after 10 warm-up runs\n", runs);
    for (int p = 0; p < 2; ++p) {
        std::printf("median wall time: %-16s %8.1f us\n", names[p], (p == 0 ? a : b) * 1e6);
    }
    std::printf("ratio:            %s / %s = %.3f\n", names[0], names[1], a / b);
    // Load that comes and goes moves both medians; a run and the one just
    // after it see much the same machine.
    std::printf("median of the ratios of neighbouring runs: %.3f\n", median(pairRatios));
    for (int p = 0; p < 2; ++p) {
        std::printf("peak resident:    %-16s %8ld KiB\n", names[p], peak[p]);
    }
    return 0;
}
