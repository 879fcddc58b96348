// The writer's temporary names and the names it is handed: a random part
// from the random device, read in as many pieces as the device gives,
// where getrandom is refused; and a name as long as the writer's room
// handed to the system, one longer refused before any call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "failing_calls.h"
#include "tool/safe_write.h"

namespace d88test {

namespace {

const Bytes kData(300, 0x5A);

struct Written {
    Replaced outcome;
    int error;
    std::string leftBehind;
    CallCounts calls;
};

// `name` written once, in a fresh directory, with the faults armed.
Written writeOnce(const std::string& name, const std::vector<CallFault>& faults,
                  std::size_t deviceStep = 0)
{
    TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    arm(faults);
    shortenDeviceReads(deviceStep);
    Written written{};
    {
        FileWriter files(failingCalls());
        char left[kTemporaryNameSize];
        written.outcome = files.replace(name.c_str(), kData.data(), kData.size(), left);
        written.error = files.errorNumber();
        written.leftBehind = left;
    }
    written.calls = callCounts();
    arm({});
    std::filesystem::current_path(before);
    return written;
}

// The 16 hex digits of ".NAME.PID-XXXXXXXXXXXXXXXX.tmp" as 8 bytes, in
// either order.
std::vector<Bytes> randomPart(const std::string& temporary)
{
    const std::size_t dash = temporary.rfind('-');
    if (dash == std::string::npos || temporary.size() < dash + 17) {
        return {};
    }
    Bytes bytes;
    for (std::size_t i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(
            std::strtoul(temporary.substr(dash + 1 + 2 * i, 2).c_str(), nullptr, 16)));
    }
    const Bytes reversed(bytes.rbegin(), bytes.rend());
    return {bytes, reversed};
}

bool holds(const std::vector<std::uint8_t>& stream, const Bytes& part)
{
    return std::search(stream.begin(), stream.end(), part.begin(), part.end()) != stream.end();
}

// Where getrandom is refused, the device is read until its bytes are all
// there, however few each read gives: the name left behind (its rename
// and its removal failing) carries bytes the device gave, not the count
// that stands in where no source answers.
TEST(TemporaryNames, RandomDeviceReadInPieces)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no random device";
#endif
    const std::vector<CallFault> faults = {{Call::kRandom, 1, true, ENOSYS},
                                           {Call::kRename, 1, true, EIO},
                                           {Call::kUnlink, 1, true, EPERM}};
    for (const std::size_t step : {std::size_t{1}, std::size_t{50}, std::size_t{0}}) {
        const Written written = writeOnce("PAGE01", faults, step);
        EXPECT_EQ(written.outcome, Replaced::kNo) << step;
        ASSERT_EQ(written.leftBehind.rfind(".PAGE01.", 0), 0u) << written.leftBehind;
        const std::vector<Bytes> parts = randomPart(written.leftBehind);
        ASSERT_EQ(parts.size(), 2u) << written.leftBehind;
        EXPECT_TRUE(holds(written.calls.given, parts[0]) || holds(written.calls.given, parts[1]))
            << written.leftBehind << " with reads of at most " << step;
        EXPECT_GT(written.calls.of(Call::kRead), 0) << step;
    }
}

// A temporary name begins with at most 32 bytes of the name, cut before a
// character rather than inside it: the name left behind (its rename and
// its removal failing) is that beginning, whole characters of UTF-8.
TEST(TemporaryNames, BeginWithWholeCharactersOfTheName)
{
    const std::string a = "\xe3\x82\xa2";  // ア
    const struct {
        std::string name;
        std::string stem;
    } kNames[] = {
        {std::string(31, 'a') + a + "x", std::string(31, 'a')},
        {std::string(29, 'a') + a + "x", std::string(29, 'a') + a},
        {a + a + a + a + a + a + a + a + a + a + a, a + a + a + a + a + a + a + a + a + a},
        {"SHORT" + a, "SHORT" + a},
    };
    const std::vector<CallFault> faults = {{Call::kRename, 1, true, EIO},
                                           {Call::kUnlink, 1, true, EPERM}};
    for (const auto& n : kNames) {
        const Written written = writeOnce(n.name, faults);
        EXPECT_EQ(written.leftBehind.substr(0, n.stem.size() + 2), "." + n.stem + ".")
            << written.leftBehind;
    }
}

// A name that fills the writer's room but for its terminator is the
// system's to judge; one byte more is refused before any call.
TEST(TemporaryNames, ANameLongerThanTheRoomIsRefusedFirst)
{
    const Written fits = writeOnce(std::string(kTemporaryNameSize - 1, 'a'), {});
    EXPECT_GT(fits.calls.of(Call::kIdentify) + fits.calls.of(Call::kCreateNew), 0);

    const Written over = writeOnce(std::string(kTemporaryNameSize, 'a'), {});
    EXPECT_EQ(over.outcome, Replaced::kNo);
    EXPECT_EQ(over.error, ENAMETOOLONG);
    for (std::size_t call = 0; call < kCallKinds; ++call) {
        EXPECT_EQ(over.calls.made[call], 0) << callName(static_cast<Call>(call));
    }
}

}  // namespace
}  // namespace d88test
