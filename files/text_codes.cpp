/*
 * Turns stored name bytes or UTF-16 units into UTF-8 with %XX escapes. Each decoder walks its
 * input once, picks a character or an escape for each step, and hands it to a Text made for that
 * call, which alone tracks the space left in the caller's buffer. The Shift-JIS decoder falls back
 * on the JIS X 0201 one for each byte that does not start a pair. A decoder finishes with end(),
 * which terminates the text and gives its length.
 */
#include "files/text_codes.h"

#include "files/shift_jis_table.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr std::uint32_t kReplacement = 0xFFFD;
constexpr std::uint8_t kKatakanaFirst = 0xA1;
constexpr std::uint8_t kKatakanaLast = 0xDF;
constexpr std::uint32_t kHalfWidthKatakana = 0xFF61;

class Text {
public:
    Text(char* out, int capacity) : out(out), capacity(capacity) {}

    void code(std::uint32_t c)
    {
        // The shift binds before the OR. U+FF71 takes the three-byte branch and becomes EF BD B1.
        char bytes[4];
        int n = 0;
        if (c < 0x80) {
            bytes[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            bytes[n++] = static_cast<char>(0xC0 | c >> 6);
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[n++] = static_cast<char>(0xE0 | c >> 12);
            bytes[n++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes[n++] = static_cast<char>(0xF0 | c >> 18);
            bytes[n++] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
            bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        put(bytes, n);
    }
    void escape(std::uint8_t byte)
    {
        const char three[] = {'%', kHex[byte >> 4], kHex[byte & 15]};
        put(three, 3);
    }
    // A character of ASCII, or its escape.
    void ascii(std::uint8_t byte)
    {
        if (byte < 0x20 || byte == 0x7F || byte == '%') {
            escape(byte);
        } else {
            code(byte);
        }
    }
    int end()
    {
        // put() keeps one byte free, so the terminator fits whenever there is any capacity; with
        // none, nothing is written and the length is 0.
        if (capacity > 0) {
            out[used] = '\0';
        }
        return used;
    }

private:
    void put(const char* bytes, int n)
    {
        // A sequence goes in whole or not at all, so UTF-8 and escapes are never split. Once one
        // is refused, full stays set; otherwise a shorter later character could still fit and
        // leave a gap in the text.
        if (full || used + n + 1 > capacity) {
            full = true;
            return;
        }
        for (int i = 0; i < n; ++i) {
            out[used++] = bytes[i];
        }
    }

    char* out;
    int capacity;
    int used = 0;
    bool full = false;
};

void jisX0201(std::uint8_t byte, Text& text)
{
    if (byte < 0x80) {
        text.ascii(byte);
    } else if (byte >= kKatakanaFirst && byte <= kKatakanaLast) {
        // Both ranges run in the same order, so 0xB1 gives U+FF71.
        text.code(kHalfWidthKatakana + (byte - kKatakanaFirst));
    } else {
        text.escape(byte);
    }
}

bool isLead(std::uint8_t byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool isTrail(std::uint8_t byte)
{
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

constexpr std::uint8_t kFirstTrail = 0x40;
constexpr std::uint8_t kHighBit = 0x80;

// The character of a lead and a trail byte, 0 for none.
std::uint32_t doubleByte(std::uint8_t lead, std::uint8_t trail)
{
    // The lead must be 0x80 or more, or the index goes negative; decodeShiftJis checks isLead()
    // and isTrail() first.
    const std::uint8_t row = kShiftJisRowOfLead[lead - kHighBit];
    if (row == kNoShiftJisRow) {
        return 0;
    }
    // The trails skip 0x7F.
    const int column = trail - kFirstTrail - (trail > 0x7F ? 1 : 0);
    // 0x7E gives column 62, 0x80 gives 63 and 0xFC gives 187, the last.
    return kShiftJisCodes[row][column];
}

}  // namespace

int decodeJisX0201(const std::uint8_t* bytes, int size, char* out, int capacity)
{
    Text text(out, capacity);
    for (int i = 0; i < size; ++i) {
        jisX0201(bytes[i], text);
    }
    return text.end();
}

int decodeShiftJis(const std::uint8_t* bytes, int size, char* out, int capacity)
{
    Text text(out, capacity);
    for (int i = 0; i < size; ++i) {
        // A lead at the end, or before a byte that cannot trail, is escaped alone, and the next
        // byte is then decoded afresh.
        if (isLead(bytes[i]) && i + 1 < size && isTrail(bytes[i + 1])) {
            // A pair that is no character stays a pair, both bytes escaped.
            const std::uint32_t c = doubleByte(bytes[i], bytes[i + 1]);
            if (c != 0) {
                text.code(c);
            } else {
                text.escape(bytes[i]);
                text.escape(bytes[i + 1]);
            }
            // Trails overlap ASCII and katakana, so the second byte must be skipped or it would
            // appear again as a character.
            ++i;
        } else {
            jisX0201(bytes[i], text);
        }
    }
    return text.end();
}

int decodeUtf16(const std::uint16_t* units, int count, char* out, int capacity)
{
    Text text(out, capacity);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t unit = units[i];
        if (unit < 0x80) {
            text.ascii(static_cast<std::uint8_t>(unit));
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
                   units[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200, U+1F600.
            text.code(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // Reached only by surrogates the pair test above refused, so that test must come
            // first.
            text.code(kReplacement);
        } else if (unit <= 0x9F) {
            // A C1 control, as its UTF-8 bytes.
            text.escape(static_cast<std::uint8_t>(0xC0 | unit >> 6));
            // U+0085 comes out as %C2%85.
            text.escape(static_cast<std::uint8_t>(0x80 | (unit & 0x3F)));
        } else {
            text.code(unit);
        }
    }
    return text.end();
}
