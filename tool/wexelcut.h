// The wexelcut program: recognises the X1 edition of the Wexel disk in a D88
// image and cuts its eleven data files into the current directory.
#ifndef WEXELCUT_TOOL_WEXELCUT_H
#define WEXELCUT_TOOL_WEXELCUT_H

#include "reader/system_calls.h"

// The whole run, from the argument vector to the exit status; the image is
// read and the files made through `calls`.
int wexelcutMain(int argc, char* argv[], const SystemCalls& calls = systemCalls());

#endif
