// The programs' arguments as UTF-8 on every system.
#ifndef WEXELCUT_CLI_ARGUMENTS_H
#define WEXELCUT_CLI_ARGUMENTS_H

// The program's arguments as UTF-8, for main to hand on: returns their
// count and sets `args`. On Windows they are taken as the UTF-16 the system
// holds (GetCommandLineW, CommandLineToArgvW) and converted, so that a file
// name outside the ANSI code page reaches the program whole and is never
// turned into another by the code page's best fit; elsewhere they are
// argc and argv as given. An argument that UTF-16 cannot give as UTF-8 (a
// lone surrogate, which NTFS allows in a name) is kept as bytes that name
// no file, never with U+FFFD in place of the surrogate, which would name
// another. The storage lives for the whole run.
int utf8Arguments(int argc, char** argv, char**& args);

#endif
