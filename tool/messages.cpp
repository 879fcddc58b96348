#include "tool/messages.h"

#include <clocale>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <langinfo.h>
#include <strings.h>
#endif

// The texts, one form to a line. The full stop is ASCII in every form.
// clang-format off
const Text kCuttingText = {"cutting ... %s\n", "cutting ... %s\n", u"cutting ... %s\n"};
const Text kRecognisedText = {
    "WEXEL(X1\x94\xc5)\x82\xf0\x94\x46\x8e\xaf\x82\xb5\x82\xdc\x82\xb5\x82\xbd.\n",
    u8"WEXEL(X1版)を認識しました.\n",
    u"WEXEL(X1版)を認識しました.\n",
};
const Text kCannotOpenText = {
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1.\n",
    u8"ファイルをオープンできません.\n",
    u"ファイルをオープンできません.\n",
};
const Text kCannotReadText = {
    "%s: \x83\x66\x83\x42\x83\x58\x83\x4e\x82\xa9\x82\xe7\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1.\n",
    u8"%s: ディスクから読み込めません.\n",
    u"%s: ディスクから読み込めません.\n",
};
const Text kReadOnlyText = {
    "%s: %d \x83\x6f\x83\x43\x83\x67\x92\x86 %d \x83\x6f\x83\x43\x83\x67\x82\xb5\x82\xa9\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1.\n",
    u8"%s: %d バイト中 %d バイトしか読み込めません.\n",
    u"%s: %d バイト中 %d バイトしか読み込めません.\n",
};
const Text kCannotWriteText = {
    "%s: \x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1.\n",
    u8"%s: 書き込めません.\n",
    u"%s: 書き込めません.\n",
};
const Text kIsImageText = {
    "%s: \x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x92\x86\x82\xcc\x83\x43\x83\x81\x81\x5b\x83\x57\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc8\x82\xcc\x82\xc5\x8f\xe3\x8f\x91\x82\xab\x82\xb5\x82\xdc\x82\xb9\x82\xf1.\n",
    u8"%s: 読み込み中のイメージファイルなので上書きしません.\n",
    u"%s: 読み込み中のイメージファイルなので上書きしません.\n",
};
const Text kLeftBehindText = {
    "%s: \x88\xea\x8e\x9e\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8d\xed\x8f\x9c\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1.\n",
    u8"%s: 一時ファイルを削除できません.\n",
    u"%s: 一時ファイルを削除できません.\n",
};
const Text kStatusText = {
    "%s: \x83\x5a\x83\x4e\x83\x5e C %d H %d R %d N %d \x82\xcd\x83\x58\x83\x65\x81\x5b\x83\x5e\x83\x58 %s \x82\xc5\x8b\x4c\x98\x5e\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7.\n",
    u8"%s: セクタ C %d H %d R %d N %d はステータス %s で記録されています.\n",
    u"%s: セクタ C %d H %d R %d N %d はステータス %s で記録されています.\n",
};
const Text kDeletedDataText = {
    "%s: \x83\x5a\x83\x4e\x83\x5e C %d H %d R %d N %d \x82\xcd\x8d\xed\x8f\x9c\x83\x66\x81\x5b\x83\x5e\x82\xc6\x82\xb5\x82\xc4\x8b\x4c\x98\x5e\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7.\n",
    u8"%s: セクタ C %d H %d R %d N %d は削除データとして記録されています.\n",
    u"%s: セクタ C %d H %d R %d N %d は削除データとして記録されています.\n",
};
const Text kStatusDeletedText = {
    "%s: \x83\x5a\x83\x4e\x83\x5e C %d H %d R %d N %d \x82\xcd\x83\x58\x83\x65\x81\x5b\x83\x5e\x83\x58 %s \x82\xcc\x8d\xed\x8f\x9c\x83\x66\x81\x5b\x83\x5e\x82\xc6\x82\xb5\x82\xc4\x8b\x4c\x98\x5e\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7.\n",
    u8"%s: セクタ C %d H %d R %d N %d はステータス %s の削除データとして記録されています.\n",
    u"%s: セクタ C %d H %d R %d N %d はステータス %s の削除データとして記録されています.\n",
};
// What the program does, after its usage line: its argument, where the
// files go, its exit statuses and its manual page.
const Text kHelpText = {
    "D88 \x83\x43\x83\x81\x81\x5b\x83\x57\x82\xa9\x82\xe7 Wexel \x83\x66\x83\x42\x83\x58\x83\x4e X1 \x94\xc5\x82\xcc 11 \x82\xcc\x83\x66\x81\x5b\x83\x5e\x83\x74\x83\x40\x83\x43\x83\x8b\n"
    "(PAGE01-PAGE10, ENDING) \x82\xf0\x90\xd8\x82\xe8\x8f\x6f\x82\xb5, \x83\x4a\x83\x8c\x83\x93\x83\x67\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a\x82\xc9\n"
    "\x82\xbb\x82\xea\x82\xbc\x82\xea\x82\xcc\x92\xb7\x82\xb3\x82\xc5\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xdc\x82\xb7. \x82\xd9\x82\xa9\x82\xcc\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xcc\x83\x43\x83\x81\x81\x5b\x83\x57\x82\xc5\x82\xcd\n"
    "\x89\xbd\x82\xe0\x8f\x91\x82\xa9\x82\xb8\x82\xc9\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7.\n"
    "  -h, --help  \x82\xb1\x82\xcc\x90\xe0\x96\xbe\x82\xf0\x95\x5c\x8e\xa6\x82\xb5\x82\xdc\x82\xb7.\n"
    "  --version   \x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x82\xf0\x95\x5c\x8e\xa6\x82\xb5\x82\xdc\x82\xb7.\n"
    "\x8f\x49\x97\xb9\x83\x58\x83\x65\x81\x5b\x83\x5e\x83\x58:\n"
    "  0  \x82\xb7\x82\xd7\x82\xc4\x90\xd8\x82\xe8\x8f\x6f\x82\xb9\x82\xbd, \x82\xdc\x82\xbd\x82\xcd\x82\xd9\x82\xa9\x82\xcc\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xcc\x83\x43\x83\x81\x81\x5b\x83\x57.\n"
    "  1  \x88\xf8\x90\x94\x82\xcc\x8c\xeb\x82\xe8, \x83\x43\x83\x81\x81\x5b\x83\x57\x82\xf0\x8a\x4a\x82\xaf\x82\xc8\x82\xa2, \x82\xdc\x82\xbd\x82\xcd\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x83\x47\x83\x89\x81\x5b.\n"
    "  2  \x90\xd8\x82\xe8\x8f\x6f\x82\xb9\x82\xc8\x82\xa2\x83\x74\x83\x40\x83\x43\x83\x8b (\x8c\x87\x82\xaf, \x95\x73\x8a\xae\x91\x53, \x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xc8\x82\xa2) \x82\xaa\x82\xa0\x82\xe9.\n"
    "\x8f\xda\x82\xb5\x82\xad\x82\xcd wexelcut(1) \x82\xf0\x8e\x51\x8f\xc6\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2.\n",
    u8"D88 イメージから Wexel ディスク X1 版の 11 のデータファイル\n"
    u8"(PAGE01-PAGE10, ENDING) を切り出し, カレントディレクトリに\n"
    u8"それぞれの長さで書き込みます. ほかのディスクのイメージでは\n"
    u8"何も書かずに終了します.\n"
    u8"  -h, --help  この説明を表示します.\n"
    u8"  --version   バージョンを表示します.\n"
    u8"終了ステータス:\n"
    u8"  0  すべて切り出せた, またはほかのディスクのイメージ.\n"
    u8"  1  引数の誤り, イメージを開けない, または読み込みエラー.\n"
    u8"  2  切り出せないファイル (欠け, 不完全, 書き込めない) がある.\n"
    u8"詳しくは wexelcut(1) を参照してください.\n",
    u"D88 イメージから Wexel ディスク X1 版の 11 のデータファイル\n"
    u"(PAGE01-PAGE10, ENDING) を切り出し, カレントディレクトリに\n"
    u"それぞれの長さで書き込みます. ほかのディスクのイメージでは\n"
    u"何も書かずに終了します.\n"
    u"  -h, --help  この説明を表示します.\n"
    u"  --version   バージョンを表示します.\n"
    u"終了ステータス:\n"
    u"  0  すべて切り出せた, またはほかのディスクのイメージ.\n"
    u"  1  引数の誤り, イメージを開けない, または読み込みエラー.\n"
    u"  2  切り出せないファイル (欠け, 不完全, 書き込めない) がある.\n"
    u"詳しくは wexelcut(1) を参照してください.\n",
};
// clang-format on

namespace {

#ifdef _WIN32
// Room for the longest text with a name of MAX_PATH and two numbers.
constexpr int kWideRoom = 512;

// The text as UTF-16, with its arguments in: the names and numbers are
// ASCII, whose UTF-16 is the same values. Lines end in CR LF, as a console
// expects. Returns the length, cut short at the room there is.
int expand(const char16_t* format, va_list args, wchar_t (&out)[kWideRoom])
{
    int length = 0;
    auto put = [&](char16_t c) {
        if (length < kWideRoom) {
            out[length++] = static_cast<wchar_t>(c);
        }
    };
    for (const char16_t* p = format; *p != u'\0'; ++p) {
        if (*p == u'%' && p[1] == u's') {
            for (const char* s = va_arg(args, const char*); *s != '\0'; ++s) {
                put(static_cast<unsigned char>(*s));
            }
            ++p;
        } else if (*p == u'%' && p[1] == u'd') {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", va_arg(args, int));
            for (const char* s = digits; *s != '\0'; ++s) {
                put(static_cast<unsigned char>(*s));
            }
            ++p;
        } else {
            if (*p == u'\n') {
                put(u'\r');
            }
            put(*p);
        }
    }
    return length;
}

// The console behind a stream, or null when the stream goes to a file or
// a pipe.
HANDLE consoleOf(std::FILE* stream)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0 ? handle : nullptr;
}
#endif

#ifndef _WIN32
// Whether a locale's name says UTF-8 (language_TERRITORY.codeset@modifier,
// or the codeset alone, as macOS sends LC_CTYPE=UTF-8 over ssh): its
// codeset is UTF-8 or utf8, in any case.
bool namesUtf8(const char* locale)
{
    const char* dot = std::strchr(locale, '.');
    const char* codeset = dot != nullptr ? dot + 1 : locale;
    const std::size_t length = std::strcspn(codeset, "@");
    return (length == 5 && strncasecmp(codeset, "UTF-8", length) == 0) ||
           (length == 4 && strncasecmp(codeset, "utf8", length) == 0);
}
#endif

}  // namespace

TextForm terminalTextForm()
{
#ifdef _WIN32
    return TextForm::kShiftJis;
#else
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? TextForm::kUtf8
                                                               : TextForm::kShiftJis;
    }
    // A locale that is not installed still says what the terminal shows:
    // the one that would have been taken, as POSIX orders them (LC_ALL over
    // LC_CTYPE over LANG, an empty one as unset).
    const char* const kVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return namesUtf8(value) ? TextForm::kUtf8 : TextForm::kShiftJis;
        }
    }
    return TextForm::kShiftJis;
#endif
}

// printf-style, as the C library writes, for the program's fixed formats.
// NOLINTNEXTLINE(cert-dcl50-cpp)
void writeText(std::FILE* stream, TextForm form, const Text* text, ...)
{
    va_list args;
    va_start(args, text);
#ifdef _WIN32
    // A console shows UTF-16 as it is, whatever its code page.
    if (const HANDLE console = consoleOf(stream)) {
        wchar_t wide[kWideRoom];
        const int length = expand(text->utf16, args, wide);
        std::fflush(stream);
        DWORD written = 0;
        WriteConsoleW(console, wide, static_cast<DWORD>(length), &written, nullptr);
        va_end(args);
        return;
    }
#endif
    std::vfprintf(stream, form == TextForm::kUtf8 ? text->utf8 : text->shiftJis, args);
    va_end(args);
}

int formatText(char* dest, std::size_t size, const Text* text, ...)  // NOLINT(cert-dcl50-cpp)
{
    va_list args;
    va_start(args, text);
    const int length = std::vsnprintf(dest, size, text->utf8, args);
    va_end(args);
    return length;
}
