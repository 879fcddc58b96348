// The survey's track walks: each track's walk is the reader's own
// (readTrackRecords), and each record it reads is listed once, by the
// first walk that reads it. A later walk that comes to a record listed
// already says so, one line for the run of such records, and lists the
// records after the run that no walk has listed yet, whatever came before.
//
// So the listing holds at most one record for each distinct header offset
// the reader can reach (headers that overlap, a byte apart, included) and
// one run for each record listed and each walk, in proportion to the image
// (kListingPerByte in inspect/listing.h says how far). A run of listed
// records is followed in memory, through what the walks that listed them
// kept of each header (its ID, data length and sector count), to where
// this walk ends there or goes on past it, to a header no walk has listed:
// the reader takes its walk up there, without reading the run again.
//
// The listed headers are found by their offset's 16-byte block: a table of
// one entry a block, each the first of that block's headers (at most 16)
// in a list. No file can make a look-up take longer.
#ifndef WEXELCUT_INSPECT_SURVEY_WALK_H
#define WEXELCUT_INSPECT_SURVEY_WALK_H

#include <cstddef>
#include <cstdint>

#include "inspect/survey_model.h"
#include "reader/d88_image.h"

// Every walk of every disk, by its disk and track, and how many records it
// read.
struct Walk {
    std::uint8_t disk;
    std::uint8_t track;
    std::int32_t count;
};
constexpr int kMaxWalks = kMaxDisks * kTrackCount;

// One header some walk listed.
struct ListedHeader {
    std::uint32_t offset;
    std::uint32_t next;  // the next header of its block, + 1; 0 for none
    std::uint16_t walk;  // the walk that lists it, and its place there
    std::uint16_t place;
    std::uint16_t length;            // its data-length field
    std::uint16_t sectors;           // its sector count
    std::uint8_t id[kSectorIdSize];  // its C H R N
};
static_assert(kMaxWalks <= 0xFFFF, "a walk's number fits a listed header");

// The file's bytes for one listed header the storage holds room for: no
// listing holds more than one record for each of them.
constexpr int kBytesPerListedHeader = 4;
constexpr int kBlockBits = 4;

// The survey's storage, in proportion to the file: what lasts from one walk
// to the next (the listed headers, the walks) and one walk's records. The
// caller owns its words (see surveyWords) and hands them over.
struct SurveyState {
    Walk walks[kMaxWalks];
    int walkCount = 0;

    // Carves the words for a file of `size` bytes, or for as many of its
    // first bytes as they hold room for (covered), and forgets every walk;
    // the track's storage is set too. Without room at all, nothing is
    // covered and a track holds no record.
    void prepare(std::uint64_t* words, std::size_t count, std::int64_t size, TrackSurvey& track);

    std::uint32_t* blocks = nullptr;  // a header's first index + 1, per block
    std::uint32_t blockCount = 0;
    ListedHeader* listed = nullptr;
    std::uint32_t listedCount = 0;
    std::uint32_t listedRoom = 0;
    std::int64_t covered = 0;  // the file's bytes the table covers
};

// The 8-byte words a survey of a file of `size` bytes takes: 4.25 bytes for
// each byte of the file (the block table and the listed headers), and one
// walk's records, 102 bytes for each 16 of the file up to 65,536 (6.7 MB).
std::size_t surveyWords(std::int64_t size);

// Walks one track of the disk just surveyed whose entry is kTrack, lists
// its records in the state and fills `out`.
void surveyTrack(D88Image& image, const DiskSurvey& disk, int track, SurveyState& state,
                 TrackSurvey& out);

#endif
