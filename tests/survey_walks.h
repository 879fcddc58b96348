// The survey's walks held against the reader's own, for the tests: a face
// that keeps every walk, the checks that each is the reader's, and images
// laid out at random.
#ifndef WEXELCUT_TESTS_SURVEY_WALKS_H
#define WEXELCUT_TESTS_SURVEY_WALKS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "d88_builder.h"
#include "inspect/survey.h"

namespace d88test {

// What the survey said of one walk.
struct WalkSeen {
    int disk;
    int track;
    int count;
    TrackEnd end;
    std::vector<std::pair<int, std::int64_t>> listed;  // place, header offset
    std::vector<SharedRun> runs;
    std::vector<std::string> findings;
};

// A face that keeps every walk.
struct Collect {
    std::vector<WalkSeen> seen;
    static bool failed() { return false; }
    static bool wants(int) { return true; }
    static bool walks(int) { return true; }
    static void beginFile(const FileSurvey&, bool) {}
    static void endFile(const FileSurvey&, int) {}
    static void unreadableDisk(const DiskSurvey&) {}
    static void beginDisk(const DiskSurvey&) {}
    static void endDisk(const DiskSurvey&) {}
    static void entry(const DiskSurvey&, int) {}
    void track(const DiskSurvey& disk, const TrackSurvey& track)
    {
        WalkSeen walk{disk.index, track.index, track.count, track.end, {}, {}, {}};
        for (int i = 0; i < track.listed; ++i) {
            const int place = track.listedPlaces[i];
            walk.listed.emplace_back(place, headerOffset(track.records[place]));
        }
        walk.runs.assign(track.runs, track.runs + track.runCount);
        for (int i = 0; i < track.findings.count; ++i) {
            walk.findings.push_back(findingCodeName(track.findings.items[i].code));
        }
        seen.push_back(walk);
    }
};

// The survey's walks of the image at `path`, in the order it makes them.
std::vector<WalkSeen> walksOf(const std::string& path);

// The header offsets the reader's walk of a track of the disk selected
// reads, whole.
std::vector<std::int64_t> readersWalk(D88Image& image, int track);

// Every walk is the reader's, and every header the reader reads is listed
// once. Returns how many records were listed.
std::size_t expectTheReadersWalks(const Bytes& bytes, const std::string& name);

// The text listing of an image.
std::string textOf(const Bytes& bytes);

// Images made at random: chains of short records with random counts, and
// every entry at a random record or a random byte of them.
Bytes randomLayout(std::uint32_t seed);

}  // namespace d88test

#endif
