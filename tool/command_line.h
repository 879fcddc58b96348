// The edge between the programs and their command line: the arguments as
// UTF-8 on every system, and paths made safe to show on a terminal.
#ifndef WEXELCUT_TOOL_COMMAND_LINE_H
#define WEXELCUT_TOOL_COMMAND_LINE_H

#include <cstddef>

// The program's arguments as UTF-8, for main to hand on: returns their
// count and sets `args`. On Windows they are taken as the UTF-16 the system
// holds (GetCommandLineW, CommandLineToArgvW) and converted, so that a file
// name outside the ANSI code page reaches the program whole and is never
// turned into another by the code page's best fit; elsewhere they are
// argc and argv as given. The storage lives for the whole run.
int utf8Arguments(int argc, char** argv, char**& args);

// The text as a message shows it: control characters (0x00 to 0x1F and
// 0x7F) as \xNN, so that a file's name cannot send escape sequences to a
// terminal; every other byte as it is. Written to dest, at most `size`
// bytes with the terminator; returns dest.
const char* shown(const char* text, char* dest, std::size_t size);

// Room for a shown path of any length the systems take.
constexpr std::size_t kShownSize = 4 * 4096 + 1;

#endif
