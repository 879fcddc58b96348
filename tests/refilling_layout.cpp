/*
 * Builds a disk image in which reading the given runs in turn jumps back and forth across the
 * file. Offsets are first chosen for the sectors the runs need, then one unbroken chain of records
 * is written through them in file order, with zeros filling the distances. The track table entries
 * all point at the head of that chain, so walks for different tracks pass the same records.
 */
#include "refilling_layout.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace d88test {
namespace {

constexpr std::size_t kHeader = 0x2B0;
constexpr std::size_t kRecordHeader = 16;
constexpr std::size_t kMaxLength = 0xFFFF;
constexpr int kNoEnd = 0xFFFF;  // a sector count that no walk reaches first

void put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A record of ID 0 0 0 0 holding `length` bytes of zeros.
Bytes junk(std::size_t length)
{
    Sector s;
    s.r = 0;
    s.n = 0;
    s.data.assign(length, 0);
    return sectorRecord(s, kNoEnd);
}

}  // namespace

Bytes refillingImage(const Disk& disk, const std::vector<LaidRun>& runs, std::size_t window)
{
    // Where each record's header lies, by (track, R).
    std::map<std::size_t, std::pair<int, int>> at;
    // A sector keeps the first offset it is given, so one that runs share is laid once.
    std::set<std::pair<int, int>> placed;
    auto place = [&](std::size_t offset, int track, int r) {
        if (placed.insert({track, r}).second) {
            at[offset] = {track, r};
        }
    };
    // The chain is written from kHeader on, so a record must stand exactly there.
    place(kHeader, 0, 1);
    // The pairs, alternately in two regions `window` and more apart.
    constexpr std::size_t kPairStride = 2 * 0x1000 + 0x200;
    std::vector<std::pair<int, int>> firsts;
    std::vector<std::pair<int, int>> pairs;
    for (const LaidRun& run : runs) {
        int track = run.track;
        int r = 1;
        for (int i = 0; i < run.sectors; ++i) {
            if (i == 0) {
                firsts.push_back({track, r});
            } else {
                pairs.push_back({track, r});
            }
            if (++r > 16) {
                r = 1;
                ++track;
            }
        }
        // Repeating the last sector makes the next run start a fresh pair; place() ignores the
        // repeat.
        if (pairs.size() % 2 != 0) {
            pairs.push_back(pairs.back());
        }
    }
    const std::size_t regionA = kHeader + 0x1000;
    // The regions take pairs in turn: 6 sectors make 3 pairs, 2 of them in region A, and 6 / 4 + 1
    // = 2 strides.
    const std::size_t span = (pairs.size() / 4 + 1) * kPairStride;
    const std::size_t regionB = regionA + span + window;
    for (std::size_t g = 0; 2 * g < pairs.size(); ++g) {
        const std::size_t base = (g % 2 == 0 ? regionA : regionB) + (g / 2) * kPairStride;
        place(base, pairs[2 * g].first, pairs[2 * g].second);
        place(base + kRecordHeader + 0x1000, pairs[2 * g + 1].first, pairs[2 * g + 1].second);
    }
    std::size_t last = regionB + span + window;
    for (const auto& [track, r] : firsts) {
        place(last, track, r);
        last += kRecordHeader + 256;
    }

    // The chain: each record's data, then records of zeros up to the next.
    Bytes bytes(kHeader, 0);
    for (auto it = at.begin(); it != at.end(); ++it) {
        Sector s =
            disk.tracks.at(it->second.first).at(static_cast<std::size_t>(it->second.second - 1));
        const auto next = std::next(it);
        const std::size_t end = next == at.end() ? it->first + kRecordHeader + 256 : next->first;
        const std::size_t gap = end - it->first - kRecordHeader;
        // A gap over 0xFFFF does not fit one record, so the sector keeps 256 bytes and filler
        // takes the rest.
        const std::size_t length = gap <= kMaxLength ? gap : 256;
        s.data.resize(length, 0);
        const Bytes record = sectorRecord(s, kNoEnd);
        bytes.insert(bytes.end(), record.begin(), record.end());
        while (bytes.size() < end) {
            const std::size_t rest = end - bytes.size() - kRecordHeader;
            // Leaves room for one more header: a rest of 0x10005 gives 0xFFF5 here, then a record
            // without data in the last 16 bytes.
            const std::size_t step =
                rest <= kMaxLength ? rest : std::min(kMaxLength, rest - kRecordHeader);
            const Bytes filler = junk(step);
            bytes.insert(bytes.end(), filler.begin(), filler.end());
        }
    }
    put32(bytes, 0x1C, static_cast<std::uint32_t>(bytes.size()));
    // The 164 entries of 4 bytes from 0x20 end at 0x2B0, where the first record starts.
    for (int track = 0; track < 164; ++track) {
        put32(bytes, 0x20 + 4 * static_cast<std::size_t>(track), kHeader);
    }
    return bytes;
}

}  // namespace d88test
