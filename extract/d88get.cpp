#include "extract/d88get.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/output.h"
#include "extract/destination.h"
#include "extract/get_words.h"
#include "files/file_systems.h"
#include "reader/d88_image.h"
#include "tool/safe_write.h"
#include "wexelcut_version.h"

namespace {

const char kProgram[] = "d88get";

// The run's storage, static as every program's here: the model of the
// disk's file system is large, and a file is held whole before it is
// written under its name, so that nothing short ever stands there. Every
// medium's disk fits the reader's window (2 MiB) and any file of one fits
// the file's buffer (4 MiB), even a hostile disk's whose FAT names more
// clusters than a floppy holds.
constexpr std::size_t kStreamSize = 2 * D88Image::kStreamBufferSize;
constexpr std::size_t kFileBytesSize = 4 << 20;
constexpr int kMaxPaths = 4096;
char streamBuffer[kStreamSize];
FileSystem fileSystem;
std::uint8_t fileBytes[kFileBytesSize];
bool pathFound[kMaxPaths];

struct Options {
    int disk = 0;
    const char* directory = ".";
    bool force = false;
    bool list = false;
    const char* image = nullptr;
    char* paths[kMaxPaths];
    int pathCount = 0;
};

enum class Parsed { kRun, kHelp, kShowVersion, kWrong };

// The disk's number: decimal digits, below the count an image can hold.
bool parseDisk(const char* text, int& disk)
{
    if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text) ||
        std::strlen(text) > 2) {
        return false;
    }
    disk = static_cast<int>(std::strtol(text, nullptr, 10));
    return disk < kMaxDisks;
}

// A PATH as the model writes host paths: no leading "./" or "/", no
// trailing "/"; "" for the whole disk.
char* normalised(char* path)
{
    for (;;) {
        if (path[0] == '/') {
            ++path;
        } else if (path[0] == '.' && path[1] == '/') {
            path += 2;
        } else {
            break;
        }
    }
    std::size_t length = std::strlen(path);
    while (length > 0 && path[length - 1] == '/') {
        path[--length] = '\0';
    }
    if (std::strcmp(path, ".") == 0) {
        path[0] = '\0';
    }
    return path;
}

// Options in any place before "--", as GNU tools take them: -f and -l,
// -d N and -C DIR (their values also joined, -d1), grouped too (-fl).
Parsed parse(int argc, char* argv[], Options& options)
{
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        if (!optionsEnd && std::strcmp(arg, "--") == 0) {
            optionsEnd = true;
            continue;
        }
        if (!optionsEnd && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
            return Parsed::kHelp;
        }
        if (!optionsEnd && std::strcmp(arg, "--version") == 0) {
            return Parsed::kShowVersion;
        }
        if (optionsEnd || arg[0] != '-' || arg[1] == '\0') {
            if (options.image == nullptr) {
                options.image = arg;
            } else if (options.pathCount < kMaxPaths) {
                options.paths[options.pathCount++] = normalised(arg);
            } else {
                return Parsed::kWrong;
            }
            continue;
        }
        for (const char* flag = arg + 1; *flag != '\0'; ++flag) {
            if (*flag == 'f') {
                options.force = true;
            } else if (*flag == 'l') {
                options.list = true;
            } else if (*flag == 'd' || *flag == 'C') {
                const char* value = flag[1] != '\0' ? flag + 1 : i + 1 < argc ? argv[++i] : nullptr;
                if (value == nullptr || (*flag == 'd' && !parseDisk(value, options.disk)) ||
                    (*flag == 'C' && *value == '\0')) {
                    return Parsed::kWrong;
                }
                if (*flag == 'C') {
                    options.directory = value;
                }
                break;
            } else {
                return Parsed::kWrong;
            }
        }
    }
    return options.image != nullptr ? Parsed::kRun : Parsed::kWrong;
}

bool sameLetters(char a, char b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

// Whether the PATH names the host path, or a directory above it. Host
// names never differ by case alone, so the letters of ASCII are matched in
// either case, as the disks' own systems match them.
bool names(const char* pathArg, const char* hostPath)
{
    std::size_t i = 0;
    for (; pathArg[i] != '\0'; ++i) {
        if (!sameLetters(pathArg[i], hostPath[i])) {
            return false;
        }
    }
    return i == 0 || hostPath[i] == '\0' || hostPath[i] == '/';
}

// The entries the run takes: not deleted and no volume's label, and named
// by a PATH where any are given.
bool chosen(const FileEntry& entry, Options& options)
{
    if (entry.deleted || (entry.flags & kFlagVolumeLabel) != 0) {
        return false;
    }
    if (options.pathCount == 0) {
        return true;
    }
    bool any = false;
    for (int i = 0; i < options.pathCount; ++i) {
        if (names(options.paths[i], fileSystem.text + entry.path)) {
            pathFound[i] = true;
            any = true;
        }
    }
    return any;
}

void writeFindings(std::FILE* out, const FileEntry& entry)
{
    for (int i = 0; i < entry.findingCount; ++i) {
        char words[kFindingWordsSize];
        renderFinding(fileSystem.findings[entry.firstFinding + i].finding, Language::kEnglish,
                      words, sizeof words);
        std::fputs(kGetWords.findingSeparator, out);
        std::fputs(words, out);
    }
}

void listEntry(const FileEntry& entry)
{
    if (entry.directory) {
        std::printf(kGetWords.listDirectory, "-", entry.type);
    } else {
        std::printf(kGetWords.listFile, static_cast<long long>(entry.size), entry.type);
    }
    writeName(stdout, fileSystem.text + entry.path);
    if (entry.directory) {
        std::fputc('/', stdout);
    }
    if (!entry.complete) {
        std::fputs(kGetWords.listIncomplete, stdout);
        writeFindings(stdout, entry);
    }
    std::fputc('\n', stdout);
}

// The file's bytes gathered in order into the file's buffer.
struct Gathered {
    std::size_t used;
    bool tooLarge;
};

bool gather(void* context, const std::uint8_t* bytes, int size)
{
    auto& gathered = *static_cast<Gathered*>(context);
    if (size < 0 || static_cast<std::size_t>(size) > kFileBytesSize - gathered.used) {
        gathered.tooLarge = true;
        return false;
    }
    std::memcpy(fileBytes + gathered.used, bytes, static_cast<std::size_t>(size));
    gathered.used += static_cast<std::size_t>(size);
    return true;
}

// The host path split at its last '/': its directories, and its name.
bool splitPath(const char* path, char (&directories)[kHostPathSize], const char*& name)
{
    if (std::strlen(path) >= kHostPathSize) {
        return false;
    }
    const char* slash = std::strrchr(path, '/');
    const std::size_t length = slash == nullptr ? 0 : static_cast<std::size_t>(slash - path);
    std::memcpy(directories, path, length);
    directories[length] = '\0';
    name = slash == nullptr ? path : slash + 1;
    return *name != '\0' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
           std::strpbrk(name, "\\:") == nullptr;
}

// Enters the directories, saying why where it cannot be.
bool entered(Destination& destination, const char* directories)
{
    char failedAt[kHostPathSize];
    const Entered outcome = destination.enter(directories, true, failedAt);
    if (outcome == Entered::kNotDirectory) {
        say(failedAt, kGetWords.notDirectory);
    } else if (outcome == Entered::kFailed) {
        say(failedAt, kGetWords.cannotEnter, std::strerror(destination.errorNumber()));
    }
    return outcome == Entered::kYes;
}

enum class Taken { kWhole, kNot, kReadError };

// Writes one file under its host path; kWhole when all of it was.
Taken takeFile(D88Image& image, FileWriter& files, const FileSystemModule& module,
               Destination& destination, int index, bool force)
{
    const FileEntry& entry = fileSystem.entries[index];
    const char* path = fileSystem.text + entry.path;
    char directories[kHostPathSize];
    const char* name = nullptr;
    if (!splitPath(path, directories, name)) {
        say(path, kGetWords.unsafePath);
        return Taken::kNot;
    }
    if (!entered(destination, directories)) {
        return Taken::kNot;
    }
    Gathered gathered{0, false};
    module.read(image, fileSystem, index, gather, &gathered, nullptr, nullptr);
    if (image.failed()) {
        return Taken::kReadError;
    }
    if (gathered.tooLarge) {
        say(path, kGetWords.tooLarge, static_cast<long long>(entry.size));
        return Taken::kNot;
    }
    char leftBehind[kTemporaryNameSize];
    // Without -f a name that stands is left, in the one step that puts the
    // file in place: one made meanwhile too.
    std::int64_t modified = kNoTime;
    if (entry.date.year >= 0 && !destination.timeOf(entry.date, modified)) {
        modified = kNoTime;
    }
    const Replaced replaced =
        files.replace(name, fileBytes, gathered.used, leftBehind,
                      force ? Existing::kReplace : Existing::kLeave, modified);
    const int error = files.errorNumber();
    if (leftBehind[0] != '\0') {
        say(leftBehind, kGetWords.leftBehind);
    }
    if (replaced == Replaced::kStood) {
        say(path, kGetWords.exists);
        return Taken::kNot;
    }
    if (replaced == Replaced::kKeptFile) {
        say(path, kGetWords.isImage);
        return Taken::kNot;
    }
    if (replaced == Replaced::kNo) {
        say(path, kGetWords.cannotWrite, std::strerror(error != 0 ? error : EIO));
        return Taken::kNot;
    }
    const auto written = static_cast<std::int64_t>(gathered.used);
    if (!entry.complete || written < entry.size) {
        say(path, kGetWords.incomplete, static_cast<long long>(written),
            static_cast<long long>(entry.size));
        writeFindings(stderr, entry);
        std::fputc('\n', stderr);
        return Taken::kNot;
    }
    return Taken::kWhole;
}

// Every chosen entry listed, or written: its directories made (an empty
// one too) and its files taken. Returns the run's status.
int takeAll(D88Image& image, FileWriter& files, Options& options)
{
    const FileSystemModule* module = fileSystemModule(fileSystem.type);
    Destination destination;
    if (!options.list && !destination.open(options.directory)) {
        sayAboutFile(kProgram, options.directory, destination.errorNumber());
        return 1;
    }
    int status = 0;
    if (fileSystem.full) {
        say(options.image, kGetWords.cutShort);
        status = 2;
    }
    for (int i = 0; i < fileSystem.entryCount; ++i) {
        const FileEntry& entry = fileSystem.entries[i];
        if (!chosen(entry, options)) {
            continue;
        }
        if (options.list) {
            listEntry(entry);
            continue;
        }
        if (entry.directory) {
            const char* path = fileSystem.text + entry.path;
            if (std::strlen(path) >= kHostPathSize) {
                say(path, kGetWords.unsafePath);
                status = 2;
                continue;
            }
            status = entered(destination, path) ? status : 2;
            continue;
        }
        const Taken taken = takeFile(image, files, *module, destination, i, options.force);
        if (taken == Taken::kReadError) {
            sayAboutFile(kProgram, options.image, image.errorNumber());
            return 1;
        }
        status = taken == Taken::kWhole ? status : 2;
    }
    for (int i = 0; i < options.pathCount; ++i) {
        if (!pathFound[i]) {
            say(options.paths[i], kGetWords.notOnDisk);
            status = 2;
        }
    }
    return status;
}

}  // namespace

int d88getMain(int argc, char* argv[])
{
    static Options options;
    const Parsed parsed = parse(argc, argv, options);
    if (parsed == Parsed::kHelp) {
        std::fputs(kGetWords.usage, stdout);
        std::fputs(kGetWords.help, stdout);
        return finishOutput(kProgram, 0);
    }
    if (parsed == Parsed::kShowVersion) {
        std::printf("d88get %s\n", kVersion);
        return finishOutput(kProgram, 0);
    }
    if (parsed == Parsed::kWrong) {
        std::fputs(kGetWords.usage, stderr);
        return 1;
    }
    guardTemporaryFiles();
    D88Image image;
    image.setStreamBuffer(streamBuffer, sizeof streamBuffer);
    if (!image.open(options.image)) {
        sayAboutFile(kProgram, options.image, image.errorNumber());
        return 1;
    }
    // The image's own names are never replaced by a file taken out.
    FileWriter files;
    files.keep(options.image);
    if (options.disk >= image.diskCount()) {
        say(options.image, kGetWords.noDisk, options.disk, image.diskCount());
        return 1;
    }
    const bool found = image.selectDisk(options.disk) && findFileSystem(image, fileSystem);
    if (image.failed()) {
        sayAboutFile(kProgram, options.image, image.errorNumber());
        return 1;
    }
    if (!found) {
        say(options.image, kGetWords.noFileSystem, options.disk);
        return 1;
    }
    const int status = takeAll(image, files, options);
    // The listing is the product of -l: an output that cannot be written
    // fails the run. The files are that of a run that writes them.
    return options.list ? finishOutput(kProgram, status) : status;
}
