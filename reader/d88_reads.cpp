// The reader's reads of the file: at positions, through its two windows.
#include "reader/d88_image.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

// Up to `size` bytes from `offset`: what the windows hold of them, the rest
// from the file. A read that goes on from where the reads of a window
// stopped, at most kStreamGap bytes on, is a stream's: the main window is
// filled from that window's end, after what it holds while it has room,
// with the bytes asked for and as many after them as it takes. Bytes read
// that no read asked for (those of the gap, and those after) are drawn
// from an allowance of twice the file's size for the whole open; once it is
// spent, and for a read elsewhere, no more is read than is asked for: into
// the side window, or straight into dest when larger. However the records
// lie, the reader then reads at most twice the file and what is asked for.
// Nothing is read once a read has failed, nor at or past where the file was
// found to end.
std::size_t D88Image::readAt(std::int64_t offset, void* dest, std::size_t size)
{
    auto* out = static_cast<char*>(dest);
    std::size_t done = 0;
    while (done < size && !readFailed) {
        const std::int64_t at = offset + static_cast<std::int64_t>(done);
        Window* held = mainWindow.holds(at)   ? &mainWindow
                       : sideWindow.holds(at) ? &sideWindow
                                              : nullptr;
        if (held != nullptr) {
            const std::size_t part =
                std::min(size - done, static_cast<std::size_t>(held->end() - at));
            std::memcpy(out + done, held->bytes + (at - held->start), part);
            done += part;
            held->reached = at + static_cast<std::int64_t>(part);
            continue;
        }
        if (at >= fileEnd) {
            break;
        }
        const std::size_t left = size - done;
        if (streamOn(at, left)) {
            if (!mainWindow.holds(at)) {
                break;
            }
            continue;
        }
        if (left > sideWindow.room) {
            done += fetch(at, out + done, left);
            break;
        }
        // The side window now starts at `at`, or goes on to it.
        if (fill(sideWindow, at, left) == 0) {
            break;
        }
    }
    return readFailed ? 0 : done;
}

// Fills the main window for a read of `size` bytes at `at` that goes on
// from a window's reads, when the allowance pays for what is read past
// them; false when the read is not a stream's or cannot be paid for.
bool D88Image::streamOn(std::int64_t at, std::size_t size)
{
    auto goesOn = [at](const Window& window) {
        return window.held > 0 && at >= window.end() && at - window.reached <= kStreamGap;
    };
    Window& window = mainWindow;
    const Window* stream = goesOn(window) ? &window : goesOn(sideWindow) ? &sideWindow : nullptr;
    if (stream == nullptr) {
        return false;
    }
    const std::int64_t from = stream->end();
    const std::int64_t gap = at - from;
    const std::size_t needed = static_cast<std::size_t>(gap) + size;
    const bool grows = stream == &window && window.held + needed <= window.room;
    const std::size_t room = grows ? window.room - window.held : window.room;
    if (needed > room || gap > allowance) {
        return false;
    }
    const std::int64_t ahead = std::min(static_cast<std::int64_t>(room - needed), allowance - gap);
    const auto got =
        static_cast<std::int64_t>(fill(window, from, needed + static_cast<std::size_t>(ahead)));
    // Only bytes read are paid for: where the file ends first, what it
    // did not hold is left for later reads.
    const auto asked = static_cast<std::int64_t>(needed);
    allowance -= std::min(got, gap) + got - std::min(got, asked);
    return true;
}

// Fills the window with `size` bytes from `from` on, after what it holds
// when that ends there and leaves room; the bytes it read.
std::size_t D88Image::fill(Window& window, std::int64_t from, std::size_t size)
{
    if (window.held == 0 || window.end() != from || window.held + size > window.room) {
        window.start = from;
        window.held = 0;
        window.reached = from;
    }
    const std::size_t got = fetch(from, window.bytes + window.held, size);
    window.held += got;
    return got;
}

// Reads the file at `offset` until `size` bytes or its end, with no seek
// where the system reads at a position (pread). An error is remembered (see
// fail), and so is where the file ends.
std::size_t D88Image::fetch(std::int64_t offset, char* dest, std::size_t size)
{
    ++fetchCalls;
    std::size_t got = 0;
    while (got < size) {
        const std::int64_t step = calls->readAt(descriptor, dest + got, size - got,
                                                offset + static_cast<std::int64_t>(got));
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
    fetched += static_cast<std::int64_t>(got);
    return got;
}

// How many of `size` bytes from `offset` the file holds: their last byte
// tells when it holds them all; where the file ends inside them, reads up
// to its end tell how far.
std::size_t D88Image::heldAt(std::int64_t offset, std::size_t size)
{
    char byte[1];
    if (readAt(offset + static_cast<std::int64_t>(size) - 1, byte, sizeof byte) == sizeof byte) {
        return size;
    }
    std::size_t held{};
    while (held != size) {
        const std::int64_t at = offset + static_cast<std::int64_t>(held);
        if (readAt(at, byte, sizeof byte) == 0) {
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
