// The system calls through which the reader reaches its image and the
// cutter its files: one table of plain functions, each one call of the
// system (or on Windows the few calls that do its work), so that a test
// can hand an image or a file writer a table of its own that fails any of
// them. Each answers as the call it stands for does: -1 (or false) with
// errno set when it fails. The programs use systemCalls(), which makes
// the calls and nothing more.
#ifndef WEXELCUT_READER_SYSTEM_CALLS_H
#define WEXELCUT_READER_SYSTEM_CALLS_H

#include <cstddef>
#include <cstdint>

// A path as the system takes it: UTF-16 on Windows, bytes elsewhere.
#ifdef _WIN32
using SystemChar = wchar_t;
#else
using SystemChar = char;
#endif

// What a look at a file says of it: its kind (the st_mode bits), its size
// and what it is beside its names (device and file numbers; on Windows the
// volume's serial number and the file's index, which only identify()
// gives).
struct FileFacts {
    unsigned mode;
    std::int64_t size;
    std::uint64_t volume;
    std::uint64_t index;
};

// What a call that opens a file gives where it fails, and the descriptor
// of no file.
constexpr int kNoDescriptor = -1;

struct SystemCalls {
    // The file the path names, links followed (stat; _wstat64).
    int (*stat)(const SystemChar* path, FileFacts& facts);
    // The file the path names, a link itself when `follow` is false (stat
    // or lstat; on Windows its handle's information).
    int (*identify)(const SystemChar* path, bool follow, FileFacts& facts);
    // A descriptor for reading, never as the controlling terminal and
    // without waiting for a FIFO's writer (O_NONBLOCK, which stays until
    // clearBlocking; Windows has nothing to wait for).
    int (*openToRead)(const SystemChar* path);
    // The random device, for reading (never as the controlling terminal);
    // -1 on Windows, which has no such device.
    int (*openRandomDevice)();
    // A new file for writing, created exclusively, mode 0666 less the
    // umask; never a link followed or a file that was there.
    int (*createNew)(const SystemChar* path);
    int (*fstat)(int fd, FileFacts& facts);
    // Reads wait for their bytes again (fcntl F_GETFL, then F_SETFL; 0 at
    // once on Windows).
    int (*getFlags)(int fd);
    int (*setFlags)(int fd, int flags);
    // Up to `size` bytes at `offset` (pread; on Windows a seek and a read,
    // at most 1 GiB).
    std::int64_t (*readAt)(int fd, void* dest, std::size_t size, std::int64_t offset);
    // Up to `size` bytes where the descriptor stands (read).
    std::int64_t (*read)(int fd, void* dest, std::size_t size);
    // Up to `size` bytes (write; on Windows at most 64 KiB).
    std::int64_t (*write)(int fd, const void* data, std::size_t size);
    int (*close)(int fd);
    // Replaces `to` with `from` (rename; MoveFileExW, with errno set from
    // its error).
    int (*rename)(const SystemChar* from, const SystemChar* to);
    // Removes the name (unlink); on Windows 0 only once the name is gone,
    // which a delete that waits for the file's handles to close is not.
    int (*unlink)(const SystemChar* path);
    // Fills the buffer from the system's random source (getrandom, up to
    // 256 bytes; BCryptGenRandom); -1 where it has none to give.
    int (*random)(void* buffer, std::size_t size);
    // Sets the file's modification and access times to `seconds` since
    // 1970 UTC (futimens; SetFileTime).
    int (*setTimes)(int fd, std::int64_t seconds);
    // Gives `from` the name `to` only where nothing stands under it,
    // EEXIST where anything does (renameat2 RENAME_NOREPLACE; MoveFileExW
    // without MOVEFILE_REPLACE_EXISTING); ENOSYS where the system has no
    // such call.
    int (*renameNew)(const SystemChar* from, const SystemChar* to);
    // A second name for the file, failing on one that stands (link; where
    // `follow` says, linkat following a link `from`); ENOSYS on Windows.
    int (*link)(const SystemChar* from, const SystemChar* to, bool follow);
    // A new file with no name in the current directory, for writing, mode
    // 0666 less the umask (O_TMPFILE); EOPNOTSUPP where the system has none.
    int (*createUnnamed)();
    // The file open as `fd` takes its first name (linkat AT_EMPTY_PATH);
    // ENOSYS where the system has no such call.
    int (*linkDescriptor)(int fd, const SystemChar* name);
    // A second descriptor of the same open file (dup).
    int (*dup)(int fd);
};

// The system's own calls.
const SystemCalls& systemCalls();

#endif
