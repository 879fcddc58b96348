// What wexelcut's end-to-end tests share: its texts byte for byte, the
// disk's files, and what a run's directory holds.
#ifndef WEXELCUT_TESTS_WEXELCUT_E2E_H
#define WEXELCUT_TESTS_WEXELCUT_E2E_H

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "d88_builder.h"

namespace d88test {

// The texts, byte for byte (Shift-JIS).
inline const std::string kRecognised =
    "WEXEL(X1\x94\xc5)\x82\xf0\x94\x46\x8e\xaf\x82\xb5\x82\xdc\x82\xb5\x82\xbd.\n";
inline const std::string kCannotOpen =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5\x82\xab"
    "\x82\xdc\x82\xb9\x82\xf1.\n";

// What --help says after its usage line.
inline const std::string kHelp =
    "D88 \x83\x43\x83\x81\x81\x5b\x83\x57\x82\xa9\x82\xe7 Wexel \x83\x66\x83\x42\x83\x58\x83\x4e "
    "X1 \x94\xc5\x82\xcc 11 \x82\xcc\x83\x66\x81\x5b\x83\x5e\x83\x74\x83\x40\x83\x43\x83\x8b\n"
    "(PAGE01-PAGE10, ENDING) \x82\xf0\x90\xd8\x82\xe8\x8f\x6f\x82\xb5, "
    "\x83\x4a\x83\x8c\x83\x93\x83\x67\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a\x82\xc9\n"
    "\x82\xbb\x82\xea\x82\xbc\x82\xea\x82\xcc\x92\xb7\x82\xb3\x82\xc5\x8f\x91\x82\xab\x8d\x9e\x82"
    "\xdd\x82\xdc\x82\xb7. "
    "\x82\xd9\x82\xa9\x82\xcc\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xcc\x83\x43\x83\x81\x81\x5b\x83"
    "\x57\x82\xc5\x82\xcd\n"
    "\x89\xbd\x82\xe0\x8f\x91\x82\xa9\x82\xb8\x82\xc9\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7.\n"
    "  -h, --help  "
    "\x82\xb1\x82\xcc\x90\xe0\x96\xbe\x82\xf0\x95\x5c\x8e\xa6\x82\xb5\x82\xdc\x82\xb7.\n"
    "  --version   "
    "\x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x82\xf0\x95\x5c\x8e\xa6\x82\xb5\x82\xdc\x82\xb7.\n"
    "\x8f\x49\x97\xb9\x83\x58\x83\x65\x81\x5b\x83\x5e\x83\x58:\n"
    "  0  \x82\xb7\x82\xd7\x82\xc4\x90\xd8\x82\xe8\x8f\x6f\x82\xb9\x82\xbd, "
    "\x82\xdc\x82\xbd\x82\xcd\x82\xd9\x82\xa9\x82\xcc\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xcc\x83"
    "\x43\x83\x81\x81\x5b\x83\x57.\n"
    "  1  \x88\xf8\x90\x94\x82\xcc\x8c\xeb\x82\xe8, "
    "\x83\x43\x83\x81\x81\x5b\x83\x57\x82\xf0\x8a\x4a\x82\xaf\x82\xc8\x82\xa2, "
    "\x82\xdc\x82\xbd\x82\xcd\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x83\x47\x83\x89\x81\x5b.\n"
    "  2  \x90\xd8\x82\xe8\x8f\x6f\x82\xb9\x82\xc8\x82\xa2\x83\x74\x83\x40\x83\x43\x83\x8b "
    "(\x8c\x87\x82\xaf, \x95\x73\x8a\xae\x91\x53, "
    "\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xc8\x82\xa2) \x82\xaa\x82\xa0\x82\xe9.\n"
    "\x8f\xda\x82\xb5\x82\xad\x82\xcd wexelcut(1) "
    "\x82\xf0\x8e\x51\x8f\xc6\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2.\n";
inline const std::string kHelpUtf8 =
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
    u8"詳しくは wexelcut(1) を参照してください.\n";

inline std::string cutting(const std::string& name)
{
    return "cutting ... " + name + "\n";
}

inline std::string cannotRead(const std::string& name)
{
    return name +
           ": \x83\x66\x83\x42\x83\x58\x83\x4e\x82\xa9\x82\xe7\x93\xc7\x82\xdd\x8d\x9e"
           "\x82\xdf\x82\xdc\x82\xb9\x82\xf1.\n";
}

inline std::string readOnly(const std::string& name, int wanted, int got)
{
    return name + ": " + std::to_string(wanted) + " \x83\x6f\x83\x43\x83\x67\x92\x86 " +
           std::to_string(got) +
           " \x83\x6f\x83\x43\x83\x67\x82\xb5\x82\xa9\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc"
           "\x82\xb9\x82\xf1.\n";
}

inline std::string cannotWrite(const std::string& name)
{
    return name + ": \x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1.\n";
}

// "NAME: the image file being read; not overwritten."
inline std::string isImage(const std::string& name)
{
    return name +
           ": \x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x92\x86\x82\xcc\x83\x43\x83\x81\x81\x5b"
           "\x83\x57\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc8\x82\xcc\x82\xc5\x8f\xe3\x8f\x91"
           "\x82\xab\x82\xb5\x82\xdc\x82\xb9\x82\xf1.\n";
}

// "TEMPORARY: the temporary file cannot be removed."
inline std::string leftBehind(const std::string& temporary)
{
    return temporary +
           ": \x88\xea\x8e\x9e\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8d\xed\x8f\x9c"
           "\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1.\n";
}

// The text without the line of the system's reason, "wexelcut: PATH:
// REASON", that follows the line of an open that failed or of a file that
// could not be written: for the tests of what else a run says, since the
// system's words for a reason differ from one system to another. The
// reasons have tests of their own.
inline std::string withoutReasons(const std::string& text)
{
    const std::string failures[] = {
        "\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1.",
        "\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1.",
        u8"オープンできません.",
        u8"書き込めません.",
    };
    std::string kept;
    std::string before;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1);
        const std::string line = text.substr(at, end - at + 1);
        at = end + 1;
        const std::string said = before.substr(0, before.find_last_not_of("\r\n") + 1);
        const bool afterFailure =
            std::any_of(std::begin(failures), std::end(failures), [&](const std::string& f) {
                return said.size() >= f.size() &&
                       said.compare(said.size() - f.size(), f.size(), f) == 0;
            });
        before = line;
        if (afterFailure && line.rfind("wexelcut: ", 0) == 0) {
            continue;
        }
        kept += line;
    }
    return kept;
}

// The disk's files: name, first track, length. Every run starts at sector 1.
struct FileRow {
    const char* name;
    int track;
    int length;
};

// A table: one row to a line.
// clang-format off
inline const FileRow kFiles[] = {
    {"PAGE01", 2, 0x7300},  {"PAGE02", 10, 0x2600}, {"PAGE03", 13, 0x3700},
    {"PAGE04", 17, 0x5900}, {"PAGE05", 19, 0x3900}, {"PAGE06", 23, 0x4700},
    {"PAGE07", 28, 0x5300}, {"PAGE08", 34, 0x4400}, {"PAGE09", 39, 0x3800},
    {"PAGE10", 43, 0x4E00}, {"ENDING", 48, 0x4600},
};
// clang-format on

// The regular files in a directory, by name.
inline std::map<std::string, Bytes> filesIn(const std::string& dir)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            files[entry.path().filename().string()] = readFile(entry.path().string());
        }
    }
    return files;
}

// Every name in a directory, links, FIFOs and dot files among them.
inline std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    std::transform(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator(),
                   std::back_inserter(names),
                   [](const auto& entry) { return entry.path().filename().string(); });
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::string> theElevenNames()
{
    std::vector<std::string> names;
    std::transform(std::begin(kFiles), std::end(kFiles), std::back_inserter(names),
                   [](const FileRow& row) { return std::string(row.name); });
    std::sort(names.begin(), names.end());
    return names;
}

// The Wexel disk without track 2, so that PAGE01 cannot be read, and
// without sector 11 of track 10, so that PAGE02 breaks off after 2,560 of
// its 9,728 bytes.
inline Disk unreadableAndBrokenOff()
{
    Disk disk = wexelDisk();
    disk.tracks.erase(2);
    disk.tracks[10].erase(disk.tracks[10].begin() + 10);
    return disk;
}

// The eleven files as the cut of the whole Wexel disk makes them, but for
// one kept as it was, and one whose run broke off after `got` bytes, zero
// after them.
inline void expectElevenFiles(const std::string& cwd, const char* kept = nullptr,
                              const char* brokenOff = nullptr, int got = 0)
{
    const Disk disk = wexelDisk();
    const std::map<std::string, Bytes> left = filesIn(cwd);
    ASSERT_EQ(namesIn(cwd), theElevenNames());
    for (const FileRow& row : kFiles) {
        const std::string name = row.name;
        if (kept != nullptr && name == kept) {
            continue;
        }
        Bytes expected = plainRun(disk, row.track, row.length);
        if (brokenOff != nullptr && name == brokenOff) {
            std::fill(expected.begin() + got, expected.end(), 0);
        }
        EXPECT_EQ(left.at(name), expected) << name;
    }
}

// What standard output holds after a cut of the whole disk: the progress
// lines of every file, also of one that then could not be written.
inline std::string progressLines()
{
    std::string out = kRecognised;
    for (const FileRow& row : kFiles) {
        out += cutting(row.name);
    }
    return out;
}

}  // namespace d88test

#endif
