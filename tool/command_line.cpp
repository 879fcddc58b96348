/*
 * Gives the programs their arguments and text fit for a message. On Windows the arguments are
 * converted into static storage, so their pointers outlast the call; if one fails to convert, the
 * caller gets the original argv instead.
 */
#include "tool/command_line.h"

#include <cstdio>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#endif

namespace {

#ifdef _WIN32
// The arguments as UTF-8, one after another; more than the programs take
// are counted but not kept.
constexpr int kMaxArguments = 8;
constexpr int kArgumentBytes = 8 * 32768 * 3;
char argumentBytes[kArgumentBytes];
char* arguments[kMaxArguments + 1];
#endif

}  // namespace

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
        // The length -1 makes n count the terminator, so the next argument starts just past it.
        const int n = WideCharToMultiByte(CP_UTF8, 0, wide[kept], -1, argumentBytes + used,
                                          kArgumentBytes - used, nullptr, nullptr);
        if (n == 0) {
            break;
        }
        arguments[kept] = argumentBytes + used;
        used += n;
    }
    LocalFree(wide);
    // Stopping short of both limits means a conversion failed, so args stays argv.
    if (kept < count && kept < kMaxArguments) {
        return argc;
    }
    arguments[kept] = nullptr;
    args = arguments;
    // Can exceed kept: ten arguments return 10, with args[8] null.
    return count;
#else
    return argc;
#endif
}

const char* shown(const char* text, char* dest, std::size_t size)
{
    std::size_t used = 0;
    // An escape takes four bytes and the terminator one, so a step needs five free; size 0 writes
    // nothing.
    for (const char* p = text; *p != '\0' && used + 5 <= size; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) {
            used += static_cast<std::size_t>(std::snprintf(dest + used, size - used, "\\x%02x", c));
        } else {
            dest[used++] = static_cast<char>(c);
        }
    }
    // Each step above leaves room for the terminator.
    if (size > 0) {
        dest[used] = '\0';
    }
    return dest;
}
