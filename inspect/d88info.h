// The d88info program: what a D88 image holds, as text or as JSON.
#ifndef WEXELCUT_INSPECT_D88INFO_H
#define WEXELCUT_INSPECT_D88INFO_H

#include <cstddef>
#include <cstdlib>

// The whole run, from the argument vector to the exit status; the survey's
// storage comes from `allocate`, in calloc's shape, and lasts the run.
int d88infoMain(int argc, char* argv[],
                void* (*allocate)(std::size_t count, std::size_t size) = std::calloc);

#endif
