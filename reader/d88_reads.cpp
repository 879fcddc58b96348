// The reader's reads of the file: at positions, through its two windows.
#include "reader/d88_image.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

// Up to `size` bytes from `offset`: what the windows hold of them, the rest
// from the file. A small read that no window holds fills one: the main
// window, all of it, from where a window ends when the read goes on from
// there or starts just past it; the side window, from the read's start,
// elsewhere. A read as large as the main window goes straight to dest.
// Nothing is read once a read has failed, nor at or past where the file
// was found to end.
std::size_t D88Image::readAt(std::int64_t offset, void* dest, std::size_t size)
{
    auto* out = static_cast<char*>(dest);
    std::size_t done = 0;
    while (done < size && !readFailed) {
        const std::int64_t at = offset + static_cast<std::int64_t>(done);
        const Window* held = mainWindow.holds(at)   ? &mainWindow
                             : sideWindow.holds(at) ? &sideWindow
                                                    : nullptr;
        if (held != nullptr) {
            const std::size_t part =
                std::min(size - done, static_cast<std::size_t>(held->end() - at));
            std::memcpy(out + done, held->bytes + (at - held->start), part);
            done += part;
            continue;
        }
        if (at >= fileEnd) {
            break;
        }
        const std::size_t left = size - done;
        if (left >= mainWindow.room) {
            done += fetch(at, out + done, left);
            break;
        }
        auto goesOn = [at](const Window& window) {
            return window.held > 0 && at >= window.end() &&
                   at - window.end() < static_cast<std::int64_t>(kOwnWindowSize);
        };
        const bool filled = goesOn(mainWindow)       ? fill(mainWindow, mainWindow.end(), at)
                            : goesOn(sideWindow)     ? fill(mainWindow, sideWindow.end(), at)
                            : left > sideWindow.room ? fill(mainWindow, at, at)
                                                     : fill(sideWindow, at, at);
        if (!filled) {
            break;
        }
    }
    return readFailed ? 0 : done;
}

// Fills the window from `from` on; false when it then does not hold `at`.
bool D88Image::fill(Window& window, std::int64_t from, std::int64_t at)
{
    window.start = from;
    window.held = fetch(from, window.bytes, window.room);
    return window.holds(at);
}

// Reads the file at `offset` until `size` bytes or its end, with no seek
// where the system reads at a position (pread). An error is remembered (see
// fail), and so is where the file ends.
std::size_t D88Image::fetch(std::int64_t offset, char* dest, std::size_t size)
{
#ifdef _WIN32
    // Windows reads where the descriptor stands: at most this much a call.
    constexpr std::size_t kMaxStep = 0x40000000;
    if (_lseeki64(descriptor, offset, SEEK_SET) < 0) {
        fail(errno);
        return 0;
    }
#endif
    std::size_t got = 0;
    while (got < size) {
#ifdef _WIN32
        const int step = _read(descriptor, dest + got,
                               static_cast<unsigned int>(std::min(size - got, kMaxStep)));
#else
        const ssize_t step = pread(descriptor, dest + got, size - got,
                                   static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
#endif
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step < 0) {
            fail(errno);
            break;
        }
        if (step == 0) {
            const std::int64_t end = offset + static_cast<std::int64_t>(got);
            fileEnd = std::min(fileEnd, end);
            break;
        }
        got += static_cast<std::size_t>(step);
    }
    return got;
}

// How many of `size` bytes from `offset` the file holds: their last byte
// tells when it holds them all; where the file ends inside them, reads up
// to its end tell how far.
std::size_t D88Image::heldAt(std::int64_t offset, std::size_t size)
{
    char byte{};
    if (readAt(offset + static_cast<std::int64_t>(size) - 1, &byte, 1) == 1) {
        return size;
    }
    std::size_t held{};
    while (held != size) {
        const std::int64_t at = offset + static_cast<std::int64_t>(held);
        if (readAt(at, &byte, 1) == 0) {
            break;
        }
        // That byte is in a window now, with whatever follows it there.
        const Window& window = mainWindow.holds(at) ? mainWindow : sideWindow;
        held = std::min(size, static_cast<std::size_t>(window.end() - offset));
    }
    return held;
}

void D88Image::dropWindows()
{
    mainWindow.held = 0;
    sideWindow.held = 0;
    fileEnd = std::numeric_limits<std::int64_t>::max();
}

void D88Image::fail(int number)
{
    if (!readFailed) {
        readFailed = true;
        error = number;
    }
}
