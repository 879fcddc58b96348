// Starts a Windows program with Unicode arguments, as Explorer or a shell
// of today does: each argument comes in as the hex of its UTF-8 bytes, which
// no code page can change on the way, and goes on as UTF-16 through
// _wspawnv. The end-to-end tests run the Windows programs through it under
// Wine, whose own passing of a Unix program's arguments depends on the
// Unix locale.
//   unicode_launcher HEX(PROGRAM) HEX(ARGUMENT)...
// Its exit status is the program's. A program path that starts with / is a
// Unix one, reached through Wine's drive Z:.
#include <process.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The UTF-8 is decoded here, not by the system: WTF-8 (a lone surrogate's
// own three bytes) gives the lone surrogate, as a name NTFS allows holds
// it, where the system's decoder would put U+FFFD in its place.
std::wstring fromHex(const char* hex)
{
    std::string bytes;
    for (const char* p = hex; p[0] != '\0' && p[1] != '\0'; p += 2) {
        bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    }
    std::wstring wide;
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        unsigned long code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + k < bytes.size(); ++k) {
            code = code << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        }
        i += static_cast<std::size_t>(length);
        if (code >= 0x10000) {
            wide += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(code);
        }
    }
    return wide;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 125;
    }
    std::vector<std::wstring> words(static_cast<std::size_t>(argc - 1));
    std::transform(argv + 1, argv + argc, words.begin(), fromHex);
    if (!words[0].empty() && words[0][0] == L'/') {
        std::replace(words[0].begin(), words[0].end(), L'/', L'\\');
        words[0] = L"Z:" + words[0];
    }
    // _wspawnv joins the arguments with spaces: each is quoted.
    std::vector<std::wstring> quoted(words.size());
    std::transform(words.begin(), words.end(), quoted.begin(),
                   [](const std::wstring& word) { return L"\"" + word + L"\""; });
    std::vector<const wchar_t*> args(quoted.size() + 1, nullptr);
    std::transform(quoted.begin(), quoted.end(), args.begin(),
                   [](const std::wstring& word) { return word.c_str(); });
    const intptr_t status = _wspawnv(_P_WAIT, words[0].c_str(), args.data());
    return status < 0 ? 126 : static_cast<int>(status);
}
