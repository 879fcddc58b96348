/*
 * Turns field-level descriptions of disks into raw image bytes. Disk::bytes lays out a header and
 * then the tracks, getting each record from sectorRecord, and writes the overriding table entries
 * and size last. The data come from randomBytes under seeds fixed by track and sector, so plainRun
 * can give the bytes a read should deliver from a second Disk built with the same seed.
 * writeChainedImage writes straight to a file, while spreadOut rearranges a finished image. A
 * chained image or a temporary directory that cannot be made aborts the test program.
 */
#include "d88_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "reader/d88_image.h"

namespace d88test {

namespace {

// Overwrites bytes that must already be there; it does not append. Bits above the low 16 are
// dropped, which putLe32 relies on: 0x000102B0 goes in as B0 02, then 01 00.
void putLe16(Bytes& out, std::size_t at, std::uint32_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putLe32(Bytes& out, std::size_t at, std::uint32_t value)
{
    putLe16(out, at, value);
    putLe16(out, at + 2, value >> 16);
}

}  // namespace

// The extern declaration in the header gives this array external linkage; a const array is
// otherwise local to its source file. It holds 17 bytes with the closing zero, so users copy 16.
const char kWexelSignature[] = "Wexel X1 diskSys";

Bytes randomBytes(std::size_t size, std::uint32_t seed)
{
    // xorshift32: a fixed sequence for a seed, on every system.
    std::uint32_t state = seed * 2654435761u + 1;
    Bytes out(size);
    for (std::uint8_t& byte : out) {
        // A state of 0 would stay 0 through these shifts; the + 1 above makes seed 0 start from 1.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return out;
}

// The record takes up the header plus data.size() bytes whatever its fields claim, so a count or
// length set by hand can contradict the layout. Both fields keep 16 bits only.
Bytes sectorRecord(const Sector& sector, int sectorsInTrack)
{
    Bytes out(kSectorHeaderSize + sector.data.size());
    out[kCylinderOffset] = sector.c;
    out[kHeadOffset] = sector.h;
    out[kRecordOffset] = sector.r;
    out[kSizeCodeOffset] = sector.n;
    putLe16(out, kSectorCountOffset,
            static_cast<std::uint32_t>(sector.count < 0 ? sectorsInTrack : sector.count));
    out[kDensityOffset] = sector.density;
    out[kDeletedOffset] = sector.deleted;
    out[kStatusOffset] = sector.status;
    putLe16(out, kDataLengthOffset,
            static_cast<std::uint32_t>(sector.lengthField < 0 ? static_cast<int>(sector.data.size())
                                                              : sector.lengthField));
    std::copy(sector.data.begin(), sector.data.end(), out.begin() + kSectorHeaderSize);
    return out;
}

Bytes Disk::bytes() const
{
    // The header starts zeroed, so a track absent from the map keeps a table entry of 0.
    Bytes out(kDiskHeaderSize);
    for (std::size_t i = 0; i < name.size() && i < static_cast<std::size_t>(kNameSize); ++i) {
        out[kNameOffset + i] = static_cast<std::uint8_t>(name[i]);
    }
    out[kMediaOffset] = media;
    out[kWriteProtectOffset] = writeProtect;
    for (const auto& [index, track] : tracks) {
        // Must come before the track's records are appended, while the size of out is still the
        // track's start. A track with no sectors gets an entry too, leading to whatever follows
        // it.
        putLe32(out, kTrackTableOffset + kTrackOffsetSize * index,
                static_cast<std::uint32_t>(out.size()));
        for (const Sector& sector : track) {
            const Bytes record = sectorRecord(sector, static_cast<int>(track.size()));
            out.insert(out.end(), record.begin(), record.end());
        }
    }
    // Runs after the loop so that these entries win over the real offsets; the tracks' data stay
    // where they were laid.
    for (const auto& [index, offset] : trackOffsets) {
        putLe32(out, kTrackTableOffset + kTrackOffsetSize * index, offset);
    }
    putLe32(out, kDiskSizeOffset, size ? *size : static_cast<std::uint32_t>(out.size()));
    return out;
}

Track plainTrack(int track, int sectors, int n, std::uint32_t seed)
{
    Track out;
    for (int r = 1; r <= sectors; ++r) {
        Sector sector;
        sector.c = static_cast<std::uint8_t>(track >> 1);
        sector.h = static_cast<std::uint8_t>(track & 1);
        sector.r = static_cast<std::uint8_t>(r);
        sector.n = static_cast<std::uint8_t>(n);
        // A sector holds 128 << n bytes, 256 for n = 1. Its seed mixes in track * 256 + r, so with
        // R up to 255 no two sectors of a disk share a seed, and data read from the wrong sector
        // show up in a comparison.
        sector.data = randomBytes(static_cast<std::size_t>(128) << n,
                                  seed * 100003u + static_cast<std::uint32_t>(track * 256 + r));
        out.push_back(sector);
    }
    return out;
}

Disk wexelDisk(std::uint32_t seed)
{
    Disk disk;
    disk.name = "WEXEL";
    disk.media = 0x00;
    for (int track = 0; track < 80; ++track) {
        disk.tracks[track] = plainTrack(track, 16, 1, seed);
    }
    // A reference into the disk, so the signature lands in the sector itself. Byte 0 and the bytes
    // from 17 on keep their random values.
    Bytes& boot = disk.tracks[0][0].data;
    for (int i = 0; i < 16; ++i) {
        boot[1 + i] = static_cast<std::uint8_t>(kWexelSignature[i]);
    }
    return disk;
}

// Takes sectors by position in the track, not by their R, and expects 16 to a track; at() throws
// if one is missing. A length of 0x2600 from track 10 takes 38 sectors: 16 of track 10, 16 of
// track 11 and 6 of track 12.
Bytes plainRun(const Disk& disk, int track, int length)
{
    Bytes out;
    for (int r = 1; static_cast<int>(out.size()) < length; ++r) {
        if (r > 16) {
            r = 1;
            ++track;
        }
        const Bytes& data = disk.tracks.at(track).at(static_cast<std::size_t>(r - 1)).data;
        out.insert(out.end(), data.begin(), data.end());
    }
    // Cuts the last sector when the length is not a multiple of 256.
    out.resize(static_cast<std::size_t>(length));
    return out;
}

Bytes concat(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

std::int64_t writeChainedImage(const std::string& path, const Disk& disk, int junk, int junkLength,
                               int step)
{
    constexpr int kNoEnd = 0xFFFF;
    Disk head = disk;
    // Leaves the name and flags for the header; the table entries and the size are overwritten
    // below.
    head.tracks.clear();
    Bytes header = head.bytes();
    Bytes records;
    for (const auto& entry : disk.tracks) {
        // A copy, since the count is changed and the disk is const.
        for (Sector sector : entry.second) {
            sector.count = kNoEnd;
            const Bytes record = sectorRecord(sector, kNoEnd);
            records.insert(records.end(), record.begin(), record.end());
        }
    }
    const std::int64_t junkRecord = kSectorHeaderSize + junkLength;
    const std::int64_t size =
        kDiskHeaderSize + junk * junkRecord + static_cast<std::int64_t>(records.size());
    for (int track = 0; track < kTrackCount; ++track) {
        // Evaluated left to right: with step 3 and 100 junk records, track 40 leads to record 120
        // % 100 = 20. With no junk the modulo is skipped, and the entries lead to the first real
        // record.
        const std::int64_t entry =
            kDiskHeaderSize + (junk > 0 ? track * step % junk * junkRecord : 0);
        putLe32(header, kTrackTableOffset + kTrackOffsetSize * track,
                static_cast<std::uint32_t>(entry));
    }
    putLe32(header, kDiskSizeOffset, static_cast<std::uint32_t>(size));

    Sector filler;
    filler.r = 0;
    filler.n = 0;
    filler.count = kNoEnd;
    // The filler has no data, so its record is a bare header that claims junkLength bytes; the
    // seeks below leave room for them.
    filler.lengthField = junkLength;
    const Bytes junkHeader = sectorRecord(filler, kNoEnd);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    bool written =
        out != nullptr && std::fwrite(header.data(), 1, header.size(), out) == header.size();
    for (int i = 0; i < junk && written; ++i) {
        written =
            std::fseek(out, static_cast<long>(kDiskHeaderSize + i * junkRecord), SEEK_SET) == 0 &&
            std::fwrite(junkHeader.data(), 1, junkHeader.size(), out) == junkHeader.size();
    }
    written =
        written &&
        std::fseek(out, static_cast<long>(kDiskHeaderSize + junk * junkRecord), SEEK_SET) == 0 &&
        std::fwrite(records.data(), 1, records.size(), out) == records.size();
    // fclose comes before the test of written so that an opened file is closed even after a failed
    // write; its own result catches buffered data that could not be flushed.
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        std::abort();  // the image cannot be made: nothing can be tested
    }
    return size;
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, as an empty file does.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TempDir::TempDir()
{
    namespace fs = std::filesystem;
    static unsigned serial = 0;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("d88test-" + std::to_string(stamp) +
                                                                "-" + std::to_string(++serial));
        std::error_code error;
        // False for a name already taken as well as for an error, so only a directory made here is
        // kept, and later removed. The serial tells apart objects of one process, the clock value
        // separate runs.
        if (fs::create_directory(candidate, error)) {
            dir = candidate.string();
            return;
        }
    }
    std::abort();  // no temporary directory can be made: nothing can be tested
}

TempDir::~TempDir()
{
    std::error_code error;
    // The error_code form reports a failed removal without throwing out of the destructor.
    std::filesystem::remove_all(dir, error);
}

std::string TempDir::file(const std::string& name) const
{
    return (std::filesystem::path(dir) / name).string();
}

// Needs a full header in the image: 164 entries of 4 bytes from 0x20 end exactly at 0x2B0.
Bytes spreadOut(const Bytes& image, std::size_t gap)
{
    constexpr std::size_t kTable = 0x20;
    constexpr std::size_t kHeader = 0x2B0;
    auto get32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                                          static_cast<std::uint32_t>(image[at + 3]) << 24);
    };
    Bytes out(image.begin(), image.begin() + kHeader);
    auto put32 = [&](std::size_t at, std::uint64_t value) {
        for (int i = 0; i < 4; ++i) {
            out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    // The tracks lie in table order, each up to the next one's start.
    std::vector<std::pair<std::uint32_t, int>> starts;
    for (int track = 0; track < 164; ++track) {
        const std::uint32_t offset = get32(kTable + 4 * static_cast<std::size_t>(track));
        if (offset != 0) {
            starts.emplace_back(offset, track);
        }
    }
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t from = starts[i].first;
        // The last track runs to the end of the image, which is why the image may hold one disk
        // only.
        const std::size_t to = i + 1 < starts.size() ? starts[i + 1].first : image.size();
        out.resize(out.size() + gap);
        // Taken after the gap is added and before the data are. With a gap of 1000 and tracks of
        // 4352 bytes, the first track moves from 688 to 1688 and the second from 5040 to 7040.
        put32(kTable + 4 * static_cast<std::size_t>(starts[i].second), out.size());
        out.insert(out.end(), image.begin() + static_cast<long>(from),
                   image.begin() + static_cast<long>(to));
    }
    put32(0x1C, out.size());
    return out;
}

}  // namespace d88test
