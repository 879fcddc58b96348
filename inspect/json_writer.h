// A JSON document written as it goes, to a stream or into a caller's
// buffer of fixed size: each value after the first at its level is
// preceded by a comma.
#ifndef WEXELCUT_INSPECT_JSON_WRITER_H
#define WEXELCUT_INSPECT_JSON_WRITER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

class JsonWriter {
public:
    explicit JsonWriter(std::FILE* out);
    // Into `dest`, `room` bytes, always ended by a NUL: a document that
    // does not fit is cut short there, never overrun, and failed() says so.
    JsonWriter(char* dest, std::size_t room);

    // False once a write failed: the stream's error, or the buffer full.
    bool failed() const;

    void open(char bracket);
    void close(char bracket);
    // Closes what is open down to `level` (1: the document's object).
    void closeTo(int level);
    // A key, written as it is: the program's own ASCII names.
    void key(const char* name);
    void number(long long value);
    void boolean(bool value);
    void null();
    // A string of bytes: printable ASCII as it is, the quote and the
    // backslash escaped, and every other byte as the code point of its
    // value (\u00NN), so that any bytes make valid JSON.
    void string(const char* text);
    // Text that is UTF-8 where it is text, as a path is wherever the
    // system's names are: valid UTF-8 as it is, but for the characters JSON
    // must escape and the C0 and C1 controls and DEL (\uNNNN). A byte that
    // is not part of valid UTF-8 is written as the lone surrogate U+DC00 +
    // byte (\udcNN), as Python's surrogateescape reads it; no UTF-8 text
    // holds those, so the bytes can be had back.
    void utf8(const char* text);
    void path(const char* text) { utf8(text); }
    // Bytes as a string of two lower-case hex digits each.
    void hex(const std::uint8_t* bytes, std::size_t count);
    // Ends the document's line.
    void endLine() { put('\n'); }

    // The usual pairs of an object.
    void field(const char* name, long long value)
    {
        key(name);
        number(value);
    }
    void field(const char* name, const char* value)
    {
        key(name);
        string(value);
    }
    void flag(const char* name, bool value)
    {
        key(name);
        boolean(value);
    }

private:
    void separate();
    void put(char c) { put(&c, 1); }
    void put(const char* bytes, std::size_t count);
    void putCode(unsigned code);

    std::FILE* const file;
    char* const buffer;
    const std::size_t size;
    std::size_t used = 0;
    bool full = false;

    // Room for a number's digits, its sign and the terminator.
    static constexpr int kNumberRoom = 24;

    // The listing nests 9 deep: file, disks, disk, tracks, track, records,
    // record, findings, finding.
    static constexpr int kMaxDepth = 16;
    bool first[kMaxDepth] = {true};
    char closers[kMaxDepth] = {};
    int depth = 0;
    bool afterKey = false;
};

#endif
