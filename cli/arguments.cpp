#include "cli/arguments.h"

#ifdef _WIN32
#include <cstdint>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace {

// The arguments as UTF-8, one after another: a command line of Windows
// holds at most 32,767 UTF-16 units, each of them at most three bytes of
// UTF-8, and at most one argument for every two of them (d88get takes many
// paths). More than that are counted but not kept.
constexpr int kMaxArguments = 16384;
constexpr int kArgumentBytes = 32768 * 3 + kMaxArguments;
char argumentBytes[kArgumentBytes];
char* arguments[kMaxArguments + 1];

// The bytes of an argument that holds a lone surrogate (a name NTFS takes):
// each code point as UTF-8 writes it, a lone surrogate's own three bytes
// too (WTF-8). No UTF-8 decoder takes those bytes, so the name opens no
// file, where U+FFFD in its place would open another. Returns the bytes
// written, the terminator included; 0 when they do not fit.
int wtf8(const wchar_t* wide, char* dest, int room)
{
    int used = 0;
    for (const wchar_t* p = wide;; ++p) {
        std::uint32_t code = static_cast<std::uint16_t>(p[0]);
        const std::uint32_t next = static_cast<std::uint16_t>(p[1]);
        if (code >= 0xD800 && code < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
            ++p;
        }
        const int length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (used + length > room) {
            return 0;
        }
        constexpr std::uint32_t kLeads[] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
        dest[used++] =
            static_cast<char>(length == 1 ? code : kLeads[length] | code >> (6 * (length - 1)));
        for (int shift = 6 * (length - 2); shift >= 0; shift -= 6) {
            dest[used++] = static_cast<char>(0x80 | ((code >> shift) & 0x3F));
        }
        if (code == 0) {
            return used;
        }
    }
}

}  // namespace
#endif

int utf8Arguments(int argc, char** argv, char**& args)
{
    args = argv;
#ifdef _WIN32
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return argc;
    }
    int used = 0;
    int kept = 0;
    for (; kept < count && kept < kMaxArguments; ++kept) {
        int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[kept], -1,
                                    argumentBytes + used, kArgumentBytes - used, nullptr, nullptr);
        if (n == 0 && GetLastError() == ERROR_NO_UNICODE_TRANSLATION) {
            n = wtf8(wide[kept], argumentBytes + used, kArgumentBytes - used);
        }
        if (n == 0) {
            break;
        }
        arguments[kept] = argumentBytes + used;
        used += n;
    }
    LocalFree(wide);
    if (kept < count && kept < kMaxArguments) {
        return argc;
    }
    arguments[kept] = nullptr;
    args = arguments;
    return count;
#else
    return argc;
#endif
}
