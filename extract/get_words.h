// d88get's words, in English as d88info's are, in one table: the usage,
// the help and every message. The messages are printf formats that follow
// "d88get: PATH" (the path shown as the terminal takes it).
#ifndef WEXELCUT_EXTRACT_GET_WORDS_H
#define WEXELCUT_EXTRACT_GET_WORDS_H

#include <cstdio>

struct GetWords {
    const char* usage;
    const char* help;
    const char* noDisk;            // %d the disk asked for, %d the disks the image holds
    const char* noFileSystem;      // %d the disk
    const char* exists;            // a name that stands already
    const char* incomplete;        // %lld written, %lld its size, then the findings
    const char* findingSeparator;  // between a file's findings, and before the first
    const char* cannotWrite;       // %s the system's reason
    const char* isImage;           // the name is the image being read
    const char* leftBehind;        // said of the temporary file's own name
    const char* notDirectory;      // a link or a file stands under a directory's name
    const char* cannotEnter;       // %s the system's reason
    const char* unsafePath;        // a path no host takes
    const char* tooLarge;          // %lld the bytes it would take
    const char* notOnDisk;         // a PATH that names nothing on the disk
    const char* cutShort;          // the disk holds more entries than the model
    const char* listFile;          // %lld size, %s type: before the path
    const char* listDirectory;     // %s type: before the path
    const char* listIncomplete;    // after the path; the findings follow
};

extern const GetWords kGetWords;

// Writes text from outside (a path, a disk's name) to the stream as the
// terminal takes it: UTF-8 where the locale says so, UTF-16 on a Windows
// console, elsewhere its ASCII with every other byte as an escape; always
// through the one terminal escaper, so that it sends no control.
void writeName(std::FILE* stream, const char* text);

// "d88get: PATH" and then the message with its arguments, on standard
// error after what standard output holds so far.
void say(const char* path, const char* format, ...);

#endif
