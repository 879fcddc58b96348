// What d88get's end-to-end tests share: a run's directory as a tree of
// host paths, and the sample disk written out.
#ifndef WEXELCUT_TESTS_D88GET_E2E_H
#define WEXELCUT_TESTS_D88GET_E2E_H

#include <map>
#include <set>
#include <string>

#include "d88_builder.h"
#include "d88get_disks.h"
#include "run_tool.h"

namespace d88test {

// Every regular file under `dir`, by its path from there ('/' between).
std::map<std::string, Bytes> treeOf(const std::string& dir);
// Every directory under `dir`, and every other thing that stands there
// (links too), by path.
std::set<std::string> directoriesOf(const std::string& dir);
std::set<std::string> everythingIn(const std::string& dir);

// The files of sampleFiles() as treeOf gives them.
std::map<std::string, Bytes> sampleTree();

// Writes the disk as a one-disk image `name` in `dir`; its path.
std::string writeImage(const TempDir& dir, const FatDisk& disk,
                       const std::string& name = "disk.d88");

}  // namespace d88test

#endif
