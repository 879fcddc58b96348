// The d88info program: what a D88 image holds, disk by disk and track by
// track.
#ifndef WEXELCUT_INSPECT_D88INFO_H
#define WEXELCUT_INSPECT_D88INFO_H

// The whole run, from the argument vector to the exit status.
int d88infoMain(int argc, char* argv[]);

#endif
