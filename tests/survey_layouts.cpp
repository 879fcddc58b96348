/*
 * Builds disk images in memory whose sector records are shared, overlapped or packed in long
 * chains, so that a walk from one track entry can run into another's records. Some images only
 * redirect an entry of a Disk; the others write raw headers, then fill in the track table from
 * 0x20 and the size at 0x1C, which needs the finished length.
 */
#include "survey_layouts.h"

#include <cstdint>

namespace d88test {

namespace {

// 0x20 bytes, then 164 track entries of 4 bytes: 32 + 656 = 688.
constexpr std::uint32_t kHeader = 0x2B0;

// Writes the low byte first; `out` must already reach the last byte, or at() throws.
void put(Bytes& out, std::size_t at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) {
        out.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A header of C H R N, a count and a data length at `at`.
void header(Bytes& out, std::size_t at, int c, int h, int r, int n, int count, int length)
{
    out.at(at) = static_cast<std::uint8_t>(c);
    out.at(at + 1) = static_cast<std::uint8_t>(h);
    out.at(at + 2) = static_cast<std::uint8_t>(r);
    out.at(at + 3) = static_cast<std::uint8_t>(n);
    put(out, at + 4, static_cast<std::uint32_t>(count), 2);
    put(out, at + 14, static_cast<std::uint32_t>(length), 2);
}

// A chain of `records` headers with no data whose gaps (the data lengths)
// come from `gap`, in one track of a disk.
template <class Gap>
Bytes chain(int records, Gap gap)
{
    Bytes out(kHeader, 0);
    std::size_t at = kHeader;
    for (int i = 0; i < records; ++i) {
        // A gap must stay below 65536: the header keeps its low 16 bits, while `at` moves on by
        // all of it.
        const std::size_t length = gap(at);
        out.resize(at + 16 + length, 0);
        header(out, at, 0, 0, 1 + i % 2, 1, 0xFFFF, static_cast<int>(length));
        at += 16 + length;
    }
    put(out, 0x20, kHeader, 4);
    put(out, 0x1C, static_cast<std::uint32_t>(out.size()), 4);
    return out;
}

}  // namespace

Bytes entryIntoAnotherTrack()
{
    Disk disk;
    for (int track = 0; track < 4; ++track) {
        disk.tracks[track] = plainTrack(track);
    }
    const std::uint32_t record = 16 + 256;
    // Counts on 16 records of 256 bytes a track: 40 records of 272 bytes on lies track 2's ninth.
    disk.trackOffsets[3] = kHeader + 2 * 16 * record + 8 * record;
    return disk.bytes();
}

Bytes headersAByteApart()
{
    Disk disk;
    disk.tracks[0] = plainTrack(0);
    Bytes out = disk.bytes();
    constexpr std::size_t kStep = 16 + 257;
    const std::size_t first = out.size();
    // The extra byte ends the last record of track 2, which lies one byte after track 1's.
    out.resize(first + 16 * kStep + 1, 0);
    for (std::size_t i = 0; i < 16; ++i) {
        // Read a byte later, C 0 H 1 R 0 N i+1 with count 0x1001 becomes C 1 H 0 R i+1 N 1 with
        // count 0x0010, 16.
        const std::size_t at = first + i * kStep;
        // Track 1's header; track 2's is its bytes from the second on, with
        // the first byte of track 1's data: its length is 0x0101 too.
        header(out, at, 0, 1, 0, static_cast<int>(i + 1), 0x1001, 0x0101);
        out[at + 16] = 0x01;
        for (std::size_t k = 17; k < kStep; ++k) {
            out[at + k] = static_cast<std::uint8_t>(i * 7 + k);
        }
    }
    put(out, 0x24, static_cast<std::uint32_t>(first), 4);
    put(out, 0x28, static_cast<std::uint32_t>(first + 1), 4);
    put(out, 0x1C, static_cast<std::uint32_t>(out.size()), 4);
    return out;
}

Bytes entryOnePlaceLater()
{
    Disk disk;
    Track track = plainTrack(0, 5);
    for (Sector& sector : track) {
        // With a count of 4, a walk from the first record stops at the fourth, and one from the
        // second goes on to the fifth.
        sector.count = 4;
    }
    disk.tracks[0] = track;
    disk.trackOffsets[1] = kHeader + 16 + 256;
    return disk.bytes();
}

Bytes floodChain(int records)
{
    return chain(records, [](std::size_t at) {
        std::size_t next = at + 16;
        // Moves on to the next offset whose 32-bit product, wrapping, falls in the lowest 64th of
        // its range (2^14 of 2^20 after the shift), so the headers crowd together under such a
        // hash.
        while (((static_cast<std::uint32_t>(next) * 2654435769u) >> 12) >= (1u << 14)) {
            ++next;
        }
        return next - at - 16;
    });
}

Bytes plainChain(int records)
{
    return chain(records, [](std::size_t) { return std::size_t{48}; });
}

Bytes runsThenOneNew(int records, int length)
{
    constexpr int kTracks = 164;
    const std::size_t step = 16 + static_cast<std::size_t>(length);
    // Track t reads records t to t + records - 1, so each track after the first adds one record to
    // those of the track before; the last track needs 163 more than `records`.
    const int total = records + kTracks - 1;
    Bytes out(kHeader + static_cast<std::size_t>(total) * step, 0);
    for (int i = 0; i < total; ++i) {
        header(out, kHeader + static_cast<std::size_t>(i) * step, i / 256, 0, i % 256, 1, records,
               length);
    }
    for (int track = 0; track < kTracks; ++track) {
        put(out, 0x20 + 4 * static_cast<std::size_t>(track),
            static_cast<std::uint32_t>(kHeader + static_cast<std::size_t>(track) * step), 4);
    }
    put(out, 0x1C, static_cast<std::uint32_t>(out.size()), 4);
    return out;
}

}  // namespace d88test
