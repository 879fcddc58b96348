// wexelcut's Japanese texts, written in the encoding of the place they are
// shown: UTF-8 on a POSIX terminal whose locale says UTF-8, UTF-16 through
// the console API on a Windows console, and the Shift-JIS (code page 932)
// bytes of the disk's own platform everywhere else: files, pipes, and any
// other locale.
#ifndef WEXELCUT_TOOL_MESSAGES_H
#define WEXELCUT_TOOL_MESSAGES_H

#include <cstddef>
#include <cstdio>

// One text in its three forms, each a printf-style format whose only
// conversions are %s (an ASCII string) and %d.
struct Text {
    const char* shiftJis;
    const char* utf8;
    const char16_t* utf16;
};

extern const Text kCuttingText;      // "cutting ... NAME", ASCII in every form
extern const Text kRecognisedText;   // "WEXEL (X1 edition) recognised."
extern const Text kCannotOpenText;   // "Cannot open the file."
extern const Text kCannotReadText;   // "NAME: cannot read from the disk."
extern const Text kReadOnlyText;     // "NAME: only READ of TOTAL bytes could be read."
extern const Text kCannotWriteText;  // "NAME: cannot write."
extern const Text kIsImageText;      // "NAME: the image file being read; not overwritten."
extern const Text kLeftBehindText;   // "TEMPORARY: the temporary file cannot be removed."
// A sector a file was cut from, as the image stores it: each takes the
// file's name, the sector's C, H, R and N, and its status byte (%s, two
// hex digits), which kDeletedDataText does not show.
extern const Text kStatusText;       // "NAME: sector C H R N is stored with status XX."
extern const Text kDeletedDataText;  // "NAME: sector C H R N is stored as deleted data."
extern const Text
    kStatusDeletedText;       // "NAME: sector C H R N is stored as deleted data with status XX."
extern const Text kHelpText;  // what --help says after the usage line

// How texts are written to a stream that is not a Windows console.
enum class TextForm { kShiftJis, kUtf8 };

// The form the locale of the environment asks for: UTF-8 when its
// character set is UTF-8 (POSIX), Shift-JIS otherwise and on Windows. Where
// the locale is not installed, UTF-8 when the name it was asked by (the
// first set of LC_ALL, LC_CTYPE and LANG) has the codeset UTF-8 or utf8,
// or is that codeset alone (LC_CTYPE=UTF-8, as macOS sends it over ssh).
// Asked once at the start of a run.
TextForm terminalTextForm();

// Writes the text with its arguments to the stream: to a Windows console as
// UTF-16, anywhere else in `form`.
void writeText(std::FILE* stream, TextForm form, const Text* text, ...);

// The text with its arguments as UTF-8, into dest (at most size bytes, NUL
// included), for a page that shows the lines; returns what snprintf does.
int formatText(char* dest, std::size_t size, const Text* text, ...);

#endif
