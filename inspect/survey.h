// The survey of a D88 image and its faces' contract: the whole image
// handed to a face (the text listing, the JSON, the page) one fact after
// another, each track walked as it is handed over.
//
// A disk is surveyed whole; its tracks are surveyed one at a time, into
// storage the caller owns and hands over for the whole survey (see
// surveyWords): a track may hold 65,536 records, and what they and their
// findings need is more than a thread's stack holds on Windows or in
// WebAssembly, so nothing of the kind is kept here but in the caller's
// storage, in proportion to the image.
#ifndef WEXELCUT_INSPECT_SURVEY_H
#define WEXELCUT_INSPECT_SURVEY_H

#include <cstddef>
#include <cstdint>

#include "files/file_system.h"
#include "inspect/survey_model.h"
#include "inspect/survey_walk.h"
#include "reader/d88_image.h"

// Everything a survey of one image needs beside the image and the storage
// its tracks are walked in.
struct Survey {
    FileSurvey file;
    DiskSurvey disk;
    SurveyState walks;
    TrackSurvey track;
    // The caller's storage: surveyWords(the image's size) words, or fewer
    // for the headers of the file's first bytes only.
    std::uint64_t* storage = nullptr;
    std::size_t storageWords = 0;
    // The file system of the disk at hand, for the faces.
    FileSystem files;
};

// Storage for a survey of an image of `size` bytes, from `allocate` (in
// calloc's shape): the words surveyWords gives for the bytes a survey
// reads, or, where fewer are given (a 32-bit process, a limit), half as
// many again, down to what the smallest image needs; the survey then says
// where its room ends. False, with none, when even that is refused. The
// caller frees survey.storage.
bool takeSurveyStorage(Survey& survey, std::int64_t size,
                       void* (*allocate)(std::size_t count, std::size_t size));

// The file, once it is open: its size, its disks, and whether it holds
// more after the last disk the scan takes (which reads that disk's header).
void surveyFile(D88Image& image, FileSurvey& file);

// Selects disk `index` and surveys its header, boot sector and table;
// false when its header cannot be read (readable false).
bool surveyDisk(D88Image& image, const FileSurvey& file, int index, DiskSurvey& disk);

// The whole image, handed to a face in turn: the file, then each disk, each
// of its table entries, and for an entry that is a track, the track; each
// track is walked once, as it is handed over. A face may want some disks
// only (face.wants), or none of their tracks (face.wantsTracks): the disks
// before a wanted one are still walked, unseen (face.walks), since a walk
// lists only the records no walk before it listed. It stops early when the
// face cannot write (face.failed()), or when a read of the image fails:
// then what was read through the error (the disk or the track at hand) is
// not handed over, and endFile has the error's number (0 when there was
// none).
template <class Face>
void surveyImage(D88Image& image, Survey& survey, Face& face)
{
    survey.walks.prepare(survey.storage, survey.storageWords, image.fileSize(), survey.track);
    surveyFile(image, survey.file);
    face.beginFile(survey.file, image.failed());
    // What a failed read leaves is never handed over: a disk or a track
    // read through an error is not the image's, and would be said as damage
    // to it.
    for (int index = 0; index < survey.file.listed() && !image.failed() && !face.failed();
         ++index) {
        DiskSurvey& disk = survey.disk;
        const bool listed = face.wants(index);
        const bool readable = surveyDisk(image, survey.file, index, disk);
        if (image.failed()) {
            break;
        }
        if (!readable) {
            if (listed) {
                face.unreadableDisk(disk);
            }
            continue;
        }
        if (listed) {
            face.beginDisk(disk);
        }
        const bool walked = face.walks(index);
        for (int track = 0; track < kTrackCount && walked && !image.failed() && !face.failed();
             ++track) {
            if (disk.entries[track].state == EntryState::kTrack) {
                surveyTrack(image, disk, track, survey.walks, survey.track);
                if (image.failed()) {
                    break;
                }
                countFindings(disk, survey.track, disk.counts);
                if (listed) {
                    face.track(disk, survey.track);
                }
            } else if (listed) {
                face.entry(disk, track);
            }
        }
        if (listed && !image.failed()) {
            face.endDisk(disk);
        }
    }
    face.endFile(survey.file, image.failed() ? image.errorNumber() : 0);
}

#endif
