// UTF-8 as Unicode's table of well-formed byte sequences has it, for the
// escapers of the terminal and of JSON.
#ifndef WEXELCUT_CLI_UTF8_H
#define WEXELCUT_CLI_UTF8_H

// The length of the well-formed UTF-8 sequence at p: 1 for an ASCII byte
// (the terminator too), 2 to 4 for a lead byte and its continuation bytes
// with no overlong form, no surrogate and nothing past U+10FFFF; 0 when
// none starts there. The terminator ends any sequence, so no byte past it
// is read.
inline int utf8Length(const unsigned char* p)
{
    const unsigned char c = p[0];
    auto in = [](unsigned char byte, unsigned char low, unsigned char high) {
        return byte >= low && byte <= high;
    };
    if (c < 0x80) {
        return 1;
    }
    if (in(c, 0xC2, 0xDF)) {
        return in(p[1], 0x80, 0xBF) ? 2 : 0;
    }
    if (in(c, 0xE0, 0xEF)) {
        const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = c == 0xED ? 0x9F : 0xBF;
        return in(p[1], low, high) && in(p[2], 0x80, 0xBF) ? 3 : 0;
    }
    if (in(c, 0xF0, 0xF4)) {
        const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;
        return in(p[1], low, high) && in(p[2], 0x80, 0xBF) && in(p[3], 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

#endif
