// d88info's two faces over one survey of an image: the text listing, plain
// ASCII (but for the names of a disk's files, UTF-8) with one line per
// track and per sector worth a look, stable for diff and grep; and the
// JSON document of the same facts. Neither works out
// a fact: each prints what the survey holds.
#ifndef WEXELCUT_INSPECT_LISTING_H
#define WEXELCUT_INSPECT_LISTING_H

#include <cstdio>

#include "inspect/survey.h"
#include "reader/d88_image.h"

// The version of the JSON document's layout, its "format" field.
constexpr int kJsonFormat = 3;

// The most a listing writes for each byte of the image, text and JSON, and
// for an image too short to hold a disk: the worst layout is one where
// every few bytes begin a header of a walk's own, each with a finding of
// every kind that no other record shares (see inspect/survey_walk.h).
constexpr long kTextPerByte = 384;
constexpr long kJsonPerByte = 512;
constexpr long kListingShortest = 4096;

// Each writes the listing of the open image to `out` and returns false
// when `out` could not be written. `path` is the image's name as given.
bool writeTextListing(std::FILE* out, D88Image& image, Survey& survey);
bool writeJsonListing(std::FILE* out, D88Image& image, const char* path, Survey& survey);

// For writeJsonPart: every disk.
constexpr int kAllDisks = -1;

// The JSON document of part of the image, for a page that shows one disk
// at a time: only disk `disk` (or kAllDisks), with its tracks'
// walks or without them ("tracks" left out). The disks before the one
// listed are walked unseen, so that its tracks read as in the whole
// document.
bool writeJsonPart(std::FILE* out, D88Image& image, const char* path, Survey& survey, int disk,
                   bool tracks);

#endif
