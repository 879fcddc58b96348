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
// argc and argv as given. An argument that UTF-16 cannot give as UTF-8 (a
// lone surrogate, which NTFS allows in a name) is kept as bytes that name
// no file, never with U+FFFD in place of the surrogate, which would name
// another. The storage lives for the whole run.
int utf8Arguments(int argc, char** argv, char**& args);

// The text as a message shows it, so that a file's name cannot send escape
// sequences to a terminal: the C0 controls (0x00 to 0x1F), DEL (0x7F) and
// the C1 controls as \xNN, one escape for each byte; every other byte as it
// is. A C1 control is U+0080 to U+009F as UTF-8 writes it (C2 80 to C2 9F,
// both bytes escaped), or a byte 0x80 to 0x9F that is not part of a
// well-formed UTF-8 sequence: a byte of that range inside a well-formed
// sequence of a later character (the 0x83 of a katakana's E3 83 87) is
// part of that character, which no terminal takes for a control, and
// stays. So a UTF-8 name reads as it is, while a lone byte such as 0x9B,
// which a terminal in an 8-bit mode takes as CSI, cannot reach it; the lead
// bytes 0x81 to 0x9F of a Shift-JIS name show as escapes too. Written to
// dest, at most `size` bytes with the terminator, never half a character;
// returns dest.
const char* shown(const char* text, char* dest, std::size_t size);

// Room for a shown path of any length the systems take.
constexpr std::size_t kShownSize = 4 * 4096 + 1;

#endif
