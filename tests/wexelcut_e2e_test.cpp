// wexelcut as a user runs it: a fresh directory, an image made by the
// builder, and the bytes of standard output, standard error, the exit status
// and the files left behind.
// Here the command line, the disks it recognises, and the texts in the
// terminal's encoding.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "fault_injection.h"
#include "run_tool.h"
#include "wexelcut_e2e.h"
#include "wexelcut_version.h"

namespace d88test {

namespace {

const ToolCommand& command = toolUnderTest;

// ---- Command line and recognition -----------------------------------------

struct StartCase {
    const char* name;
    std::function<Bytes()> image;   // written as image.d88 beside the run's directory
    std::vector<std::string> args;  // "IMAGE" stands for the image's path, "DIR" for its directory
    int status;
    std::string out;  // "CUT": the recognition line and eleven files; "USAGE": the usage
                      // text; "HELP": the usage text and the help
    std::string err;  // "USAGE" stands for the usage text
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

Bytes wexelWith(const std::function<void(Disk&)>& change)
{
    Disk disk = wexelDisk();
    change(disk);
    return disk.bytes();
}

void putSignatureAt(Disk& disk, int at)
{
    Bytes& boot = disk.tracks[0][0].data;
    std::fill(boot.begin(), boot.begin() + 17, 0);
    std::copy(kWexelSignature, kWexelSignature + 16, boot.begin() + at);
}

// The text a stream holds; "USAGE" stands for the usage text, whose
// invocation name is what the system hands the program, and "HELP" for the
// usage text and the help after it.
void expectText(const std::string& actual, const std::string& expected)
{
    if (expected != "USAGE" && expected != "HELP") {
        EXPECT_EQ(actual, command.text(expected));
        return;
    }
    const std::string tail = command.text(" [d88file]\n" + (expected == "HELP" ? kHelp : ""));
    EXPECT_EQ(actual.rfind("Usage: ", 0), 0u) << actual;
    ASSERT_GE(actual.size(), tail.size());
    EXPECT_EQ(actual.substr(actual.size() - tail.size()), tail);
    if (command.launcher.empty()) {
        EXPECT_EQ(actual, "Usage: " + command.tool + tail);
    }
}

class Start : public testing::TestWithParam<StartCase> {};

TEST_P(Start, RecognisesOnlyTheWexelDisk)
{
    const StartCase& p = GetParam();
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    const std::string image = dir.file("image.d88");
    if (p.image) {
        writeFile(image, p.image());
    }
    std::vector<std::string> args = p.args;
    std::replace(args.begin(), args.end(), std::string("IMAGE"), image);
    std::replace(args.begin(), args.end(), std::string("DIR"), dir.path());

    const ToolRun run = runTool(command, args, cwd);
    EXPECT_EQ(run.status, p.status);
    if (p.out == "CUT") {
        const std::string recognised = command.text(kRecognised);
        EXPECT_EQ(run.out.substr(0, recognised.size()), recognised);
        EXPECT_EQ(filesIn(cwd).size(), 11u);
    } else {
        expectText(run.out, p.out);
        EXPECT_TRUE(filesIn(cwd).empty());
    }
    expectText(withoutReasons(run.err), p.err);
}

// A table: one row to a line.
// clang-format off
const StartCase kStartCases[] = {
    {"NoArgument", nullptr, {}, 1, "", "USAGE"},
    {"TwoArguments", [] { return wexelDisk().bytes(); }, {"IMAGE", "IMAGE"}, 1, "", "USAGE"},
    // What a user of a command-line tool tries first; any other argument is a path.
    {"ShortHelp", nullptr, {"-h"}, 0, "HELP", ""},
    {"LongHelp", nullptr, {"--help"}, 0, "HELP", ""},
    {"Version", nullptr, {"--version"}, 0, std::string("wexelcut ") + kVersion + "\n", ""},
    {"HelpWithAnotherArgument", nullptr, {"--help", "IMAGE"}, 1, "", "USAGE"},
    {"OptionLikePath", nullptr, {"-v"}, 1, "", kCannotOpen},
    {"MissingFile", nullptr, {"IMAGE"}, 1, "", kCannotOpen},
    // A directory opens on some systems and fails every read: never taken
    // for an empty image.
    {"Directory", nullptr, {"DIR"}, 1, "", kCannotOpen},
    {"EmptyFile", [] { return Bytes(); }, {"IMAGE"}, 0, "", ""},
    {"NotAnImage", [] { return randomBytes(5000, 7); }, {"IMAGE"}, 0, "", ""},
    {"SignatureAtByteZero", [] { return wexelWith([](Disk& d) { putSignatureAt(d, 0); }); }, {"IMAGE"}, 0, "", ""},
    {"SignatureWithOneByteWrong", [] { return wexelWith([](Disk& d) { d.tracks[0][0].data[16] ^= 0x20; }); }, {"IMAGE"}, 0, "", ""},
    {"NoBootSector", [] { return wexelWith([](Disk& d) { d.tracks[0].erase(d.tracks[0].begin()); }); }, {"IMAGE"}, 0, "", ""},
    {"NoTrackZero", [] { return wexelWith([](Disk& d) { d.tracks.erase(0); }); }, {"IMAGE"}, 0, "", ""},
    // Only the first disk of a file is examined.
    {"WexelDiskSecond", [] { Disk other; other.tracks[0] = plainTrack(0); return concat({other.bytes(), wexelDisk().bytes()}); }, {"IMAGE"}, 0, "", ""},
    {"WexelDiskFirst", [] { Disk other; other.tracks[0] = plainTrack(0); return concat({wexelDisk().bytes(), other.bytes()}); }, {"IMAGE"}, 0, "CUT", ""},
    // Byte 0 of the boot sector is not looked at.
    {"AnyFirstByte", [] { return wexelWith([](Disk& d) { d.tracks[0][0].data[0] = 0xFF; }); }, {"IMAGE"}, 0, "CUT", ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Wexelcut, Start, testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The texts in the terminal's encoding -------------------------------------

// The texts as UTF-8, written out here as the characters they are.
const std::string kRecognisedUtf8 = u8"WEXEL(X1版)を認識しました.\n";
const std::string kCannotOpenUtf8 = u8"ファイルをオープンできません.\n";

struct EncodingCase {
    const char* name;
    const char* locale;      // LC_ALL; "" for unset
    bool utf8;               // for a POSIX program; the Windows one writes Shift-JIS to any file
    const char* ctype = "";  // LC_CTYPE and LANG, unset when ""
    const char* lang = "";
    const char* empty = "";  // a variable set to the empty string instead
    // Run without a launcher only: Wine's fontconfig warns on standard
    // error of a locale it cannot take for a language.
    bool hostOnly = false;
};

void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << c.name;
}

class Encoding : public testing::TestWithParam<EncodingCase> {};

// Each of the five texts, from a damaged image: PAGE01 cannot be read,
// PAGE02 breaks off, PAGE03 cannot be written; then an image that is not
// there, and the help. Names and numbers are ASCII in every encoding.
TEST_P(Encoding, TextsFollowTheLocale)
{
    if (GetParam().hostOnly && !command.launcher.empty()) {
        GTEST_SKIP() << "the launcher's own messages would be in the output";
    }
    const bool utf8 = GetParam().utf8 && !command.crlf;
    const Disk disk = unreadableAndBrokenOff();
    TempDir dir;
    const std::string cwd = dir.file("run");
    std::filesystem::create_directory(cwd);
    mkdir((cwd + "/PAGE03").c_str(), 0700);
    writeFile(dir.file("image.d88"), disk.bytes());

    RunOptions options;
    options.locale = GetParam().locale;
    options.environment = {{"LC_CTYPE", GetParam().ctype}, {"LANG", GetParam().lang}};
    if (GetParam().empty[0] != '\0') {
        options.emptyVariables = {GetParam().empty};
    }
    ToolRun run = runTool(command, {dir.file("image.d88")}, cwd, options);
    EXPECT_EQ(run.status, 2);
    const std::string out =
        (utf8 ? kRecognisedUtf8 : kRecognised) + cutting("PAGE02") + cutting("PAGE03");
    EXPECT_EQ(run.out.substr(0, command.text(out).size()), command.text(out));
    const std::string err =
        utf8 ? std::string(
                   u8"PAGE01: ディスクから読み込めません.\n"
                   u8"PAGE02: 9728 バイト中 2560 バイトしか読み込めません.\n"
                   u8"PAGE03: 書き込めません.\n")
             : cannotRead("PAGE01") + readOnly("PAGE02", 9728, 2560) + cannotWrite("PAGE03");
    EXPECT_EQ(withoutReasons(run.err), command.text(err));

    run = runTool(command, {dir.file("absent.d88")}, cwd, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(withoutReasons(run.err), command.text(utf8 ? kCannotOpenUtf8 : kCannotOpen));

    // The help after the usage line, which is ASCII.
    run = runTool(command, {"--help"}, cwd, options);
    EXPECT_EQ(run.status, 0);
    const std::string help = command.text(utf8 ? kHelpUtf8 : kHelp);
    ASSERT_GE(run.out.size(), help.size());
    EXPECT_EQ(run.out.substr(run.out.size() - help.size()), help);
}

// A table: one row to a line.
// clang-format off
const EncodingCase kEncodingCases[] = {
    {"CLocale", "C", false},
    {"PosixLocale", "POSIX", false},
    {"Utf8Locale", "C.UTF-8", true},
    {"Utf8LocaleByLcCtype", "", true, "C.UTF-8", "C"},
    // Not installed here: setlocale fails, and the name of the locale asked
    // for says the codeset, whatever its case and spelling.
    {"LocaleNotInstalled", "xx_XX.UTF-8", true},
    {"LocaleNotInstalledUtf8InLowerCase", "xx_XX.utf8", true},
    {"LocaleNotInstalledWithModifier", "xx_XX.Utf-8@euro", true},
    {"LocaleNotInstalledOtherCodeset", "xx_XX.ISO-8859-1", false},
    {"LocaleNotInstalledLongerCodeset", "xx_XX.UTF-88", false},
    {"LocaleNotInstalledUtf16", "xx_XX.UTF-16", false},
    {"LocaleNotInstalledUtfLikeCodeset", "xx_XX.UTF-7", false},
    {"LocaleNotInstalledFourLetterCodeset", "xx_XX.SJIS", false},
    {"LocaleNotInstalledNoCodeset", "xx_XX", false},
    // The first set of LC_ALL, LC_CTYPE and LANG decides.
    {"NotInstalledLcCtypeOverLang", "", true, "xx_XX.UTF-8", "xx_XX.ISO-8859-1"},
    {"NotInstalledLcAllOverLang", "xx_XX.ISO-8859-1", false, "", "xx_XX.UTF-8"},
    {"NotInstalledLcAllOverLcCtype", "xx_XX.ISO-8859-1", false, "xx_XX.UTF-8", ""},
    {"NotInstalledLangAlone", "", true, "", "xx_XX.UTF-8"},
    {"NotInstalledOneLetterLcAllOverLang", "x", false, "", "xx_XX.UTF-8", "", true},
    // One set to nothing counts as unset.
    {"EmptyLcAllLeavesItToLang", "", true, "", "xx_XX.UTF-8", "LC_ALL"},
    {"EmptyLcCtypeLeavesItToLang", "", true, "", "xx_XX.UTF-8", "LC_CTYPE"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Wexelcut, Encoding, testing::ValuesIn(kEncodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An image named like an option is reached by its path.
TEST(Start, ImageNamedLikeAnOption)
{
    TempDir dir;
    writeFile(dir.file("-h"), wexelDisk().bytes());
    const ToolRun run = runTool(command, {"./-h"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, command.text(kRecognised).size()), command.text(kRecognised));
    EXPECT_EQ(filesIn(dir.path()).size(), 12u);
}

}  // namespace
}  // namespace d88test
