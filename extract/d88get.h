// The d88get program: takes the files of a disk's own file system out of a
// D88 image, the way mcopy and cpmcp take them out of a disk image.
//   d88get [-d N] [-C DIR] [-f] [-l] IMAGE [PATH...]
#ifndef WEXELCUT_EXTRACT_D88GET_H
#define WEXELCUT_EXTRACT_D88GET_H

// The whole run, from the argument vector to the exit status.
int d88getMain(int argc, char* argv[]);

#endif
