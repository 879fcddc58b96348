/*
 * Keeps one input file and one scratch directory per process, both made on first use and reused by
 * later calls. Whichever is made first registers the cleanup that removes both at normal exit.
 * What is written into the scratch directory stays there from one object to the next.
 */
#include "fuzz_input.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string scratchRoot()
{
    if (access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr ? tmp : "/tmp";
}

std::string inputPath;
std::string scratchDir;

// Nothing of a run is left behind: the input, and the scratch directory
// with what the program wrote into it.
void removeLeftovers()
{
    if (!inputPath.empty()) {
        std::remove(inputPath.c_str());
    }
    if (scratchDir.empty()) {
        return;
    }
    if (DIR* dir = opendir(scratchDir.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                std::string path = scratchDir;
                path += '/';
                path += name;
                std::remove(path.c_str());
            }
        }
        closedir(dir);
    }
    rmdir(scratchDir.c_str());
}

}  // namespace

const char* writeInput(const std::uint8_t* data, std::size_t size)
{
    if (inputPath.empty()) {
        inputPath = scratchRoot() + "/d88fuzz-" + std::to_string(getpid()) + ".d88";
        // An empty scratchDir means the constructor below has not registered the cleanup yet, so
        // it is registered once.
        if (scratchDir.empty()) {
            std::atexit(removeLeftovers);
        }
    }
    const std::string& path = inputPath;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // An empty input passes, as fwrite then returns 0, equal to size; fclose is checked because
    // buffered bytes may fail only when flushed.
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::abort();
    }
    return path.c_str();
}

// Opened before chdir, so that the destructor can go back by descriptor, without a path.
InScratchDirectory::InScratchDirectory() : previous(open(".", O_RDONLY | O_DIRECTORY))
{
    if (scratchDir.empty()) {
        std::string dir = scratchRoot() + "/d88fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so scratchDir takes the name only afterwards.
        if (mkdtemp(dir.data()) == nullptr) {
            std::abort();
        }
        scratchDir = dir;
        if (inputPath.empty()) {
            std::atexit(removeLeftovers);
        }
    }
    if (previous < 0 || chdir(scratchDir.c_str()) != 0) {
        std::abort();
    }
}

InScratchDirectory::~InScratchDirectory()
{
    if (fchdir(previous) != 0) {
        std::abort();
    }
    close(previous);
}
