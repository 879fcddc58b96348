/*
 * Builds JSON text piece by piece, into a stream or into a caller's buffer, whichever the
 * constructor set. Each value and key first passes through separate, which decides on a comma, and
 * all text leaves through put, which stops for good at the first failure. The caller gives the
 * order, a key and then its one value inside an object, and nothing here checks it.
 */
#include "inspect/json_writer.h"

#include <cstring>

#include "cli/utf8.h"

JsonWriter::JsonWriter(std::FILE* out) : file(out), buffer(nullptr), size() {}

JsonWriter::JsonWriter(char* dest, std::size_t room) : file(nullptr), buffer(dest), size(room)
{
    // Ended at once, so the buffer is a valid string even if nothing is ever put.
    if (room > 0) {
        dest[0] = '\0';
    } else {
        full = true;
    }
}

bool JsonWriter::failed() const
{
    // A stream may still hold bytes, whose failure shows only once they are flushed.
    return file != nullptr ? std::ferror(file) != 0 : full;
}

void JsonWriter::open(char bracket)
{
    // Comes before depth changes: the comma belongs to the enclosing level.
    separate();
    put(bracket);
    first[++depth] = true;
    closers[depth] = bracket == '{' ? '}' : ']';
}

void JsonWriter::close(char bracket)
{
    --depth;
    put(bracket);
}

// With an object, array, object and array open, closeTo(1) writes "]}]". Not to be called between
// a key and its value.
void JsonWriter::closeTo(int level)
{
    while (depth > level) {
        close(closers[depth]);
    }
}

// The name is written unescaped, so it must hold no quote, backslash or control character.
void JsonWriter::key(const char* name)
{
    separate();
    put('"');
    put(name, std::strlen(name));
    put("\":", 2);
    afterKey = true;
}

void JsonWriter::number(long long value)
{
    separate();
    char digits[kNumberRoom];
    const int length = std::snprintf(digits, sizeof digits, "%lld", value);
    put(digits, static_cast<std::size_t>(length));
}

void JsonWriter::boolean(bool value)
{
    separate();
    if (value) {
        put("true", 4);
    } else {
        put("false", 5);
    }
}

void JsonWriter::null()
{
    separate();
    put("null", 4);
}

void JsonWriter::hex(const std::uint8_t* bytes, std::size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    separate();
    put('"');
    for (std::size_t i = 0; i < count; ++i) {
        const char pair[] = {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
        put(pair, sizeof pair);
    }
    put('"');
}

void JsonWriter::string(const char* text)
{
    separate();
    put('"');
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            put('\\');
            put(*p);
        } else if (c >= 0x20 && c < 0x7F) {
            put(*p);
        } else {
            putCode(c);
        }
    }
    put('"');
}

void JsonWriter::utf8(const char* text)
{
    separate();
    put('"');
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != '\0') {
        const int length = utf8Length(p);
        if (length == 0) {
            putCode(0xDC00 + *p++);
        } else if (*p == '"' || *p == '\\') {
            put('\\');
            put(static_cast<char>(*p++));
        } else if (*p < 0x20 || *p == 0x7F) {
            putCode(*p++);
        } else if (*p == 0xC2 && p[1] < 0xA0) {
            putCode(p[1]);
            p += 2;
        } else {
            put(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length));
            p += length;
        }
    }
    put('"');
}

void JsonWriter::separate()
{
    // A value after its key takes no comma; the key already took it.
    if (afterKey) {
        afterKey = false;
    } else if (!first[depth]) {
        put(',');
    }
    first[depth] = false;
}

void JsonWriter::put(const char* bytes, std::size_t count)
{
    // Once a write has failed, the stream's held bytes are lost and nothing
    // written after them may reach the output with that gap before it.
    if (file != nullptr) {
        if (std::ferror(file) == 0) {
            std::fwrite(bytes, 1, count, file);
        }
        return;
    }
    // Room is kept for the terminator; what does not fit is not written,
    // nor anything after it.
    if (!full && buffer != nullptr && used + count < size) {
        // With size 8 and 5 used, 2 more bytes fit but 3 do not.
        std::memcpy(buffer + used, bytes, count);
        used += count;
        buffer[used] = '\0';
        return;
    }
    full = true;
}

void JsonWriter::putCode(unsigned code)
{
    // Six characters and the terminator, so code must not pass 0xFFFF.
    char escape[7];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    put(escape, 6);
}
