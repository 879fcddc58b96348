// Layouts whose tracks share records, built in code, for the survey's tests
// and benchmarks: the ones a listing once hid records in, and chains that
// a table of listed headers once slowed to a crawl.
#ifndef WEXELCUT_TESTS_SURVEY_LAYOUTS_H
#define WEXELCUT_TESTS_SURVEY_LAYOUTS_H

#include "d88_builder.h"

namespace d88test {

// Tracks 0 to 3 of 16 sectors; track 3's entry points at track 2's ninth
// record, so that the reader's track 3 is R 9-16 of track 2, then C 1 H 1
// R 1-8 (its own first half).
Bytes entryIntoAnotherTrack();

// Track 1's 16 headers (C 0 H 1 R 0, N 1 to 16, a sector count of 4,097)
// each lie one byte before one of track 2's (C 1 H 0 R 1 to 16 N 1, a
// count of 16): the two chains, 273 bytes a step, read each other's bytes.
// Track 1 reads on to the end of the file.
Bytes headersAByteApart();

// Track 0: R 1-5, each with a sector count of 4, so that its walk ends
// after R 4; track 1's entry points at R 2, and its walk, counting from
// there, reads R 5 too.
Bytes entryOnePlaceLater();

// One track of `records` records with no data, whose sector count is
// 65,535, and whose headers lie where an open-addressed table of 2^20
// slots, hashed as Fibonacci hashing does, puts them all in one band of
// 2^14 slots: some 64 bytes apart. And the plain chain of the same
// records, each 64 bytes from the last.
Bytes floodChain(int records);
Bytes plainChain(int records);

// One chain of `records` headers with `length` bytes of data each, all with
// a sector count of `records`, and each of the 164 entries one record
// further along it: track T's walk is a run of track 0's records from
// place T on, then T records of the 163 that end the chain, the last of
// them its own. Each walk a long run of listed records, then one new.
Bytes runsThenOneNew(int records, int length);

}  // namespace d88test

#endif
