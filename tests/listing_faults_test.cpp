// The listings with each of the reader's system calls failing in turn: the
// Nth call of a kind fails, once and from then on, for every N up to the
// last call of that kind a listing makes. The text listing is then the
// whole listing, or a part of it after which the image's error is said;
// the JSON document is the whole one, or one closed where it stood with
// the error as its last field. Never a track or a disk said as damaged
// because a read failed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d88_builder.h"
#include "failing_calls.h"
#include "inspect/listing.h"
#include "reader/d88_image.h"

namespace d88test {

namespace {

char streamBuffer[D88Image::kStreamBufferSize];
Survey survey;

struct Listing {
    bool opened = false;
    bool failed = false;
    int error = 0;
    std::string out;
};

std::string contents(const std::string& path)
{
    const Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The listing as d88info makes it, every call of the reader through
// `calls`.
Listing list(const std::string& image, bool json, const SystemCalls& calls)
{
    TempDir dir;
    const std::string path = dir.file("listing");
    Listing listing;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    if (out == nullptr) {
        return listing;
    }
    {
        D88Image reader;
        reader.setStreamBuffer(streamBuffer, sizeof streamBuffer);
        reader.setSystemCalls(calls);
        listing.opened = reader.open(image.c_str());
        if (listing.opened) {
            EXPECT_TRUE(json ? writeJsonListing(out, reader, "image.d88", survey)
                             : writeTextListing(out, reader, survey));
        }
        listing.failed = reader.failed();
        listing.error = reader.errorNumber();
    }
    std::fclose(out);
    listing.out = contents(path);
    return listing;
}

// Whether every bracket and brace of the document is closed, in order,
// outside its strings.
bool closed(const std::string& document)
{
    std::string open;
    bool inString = false;
    for (std::size_t i = 0; i < document.size(); ++i) {
        const char c = document[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            open += c == '{' ? '}' : ']';
        } else if (c == '}' || c == ']') {
            if (open.empty() || open.back() != c) {
                return false;
            }
            open.pop_back();
        }
    }
    return open.empty() && !inString;
}

struct FaultImage {
    TempDir dir;
    std::string path = dir.file("image.d88");
    std::string text;
    std::string json;

    FaultImage()
    {
        writeFile(path, spreadOut(wexelDisk().bytes(), 0x20000));
        arm({});
        text = list(path, false, failingCalls()).out;
        json = list(path, true, failingCalls()).out;
    }
};

const FaultImage& faultImage()
{
    static const FaultImage image;
    return image;
}

struct Tally {
    int calls = 0;
    int runs = 0;       // the runs in which the call failed
    int whole = 0;      // the whole listing
    int notOpened = 0;  // the image's open failed
    int readError = 0;  // a part of it, then the error
};

// Judges a listing in which `fault` failed its call.
void judge(const Listing& listing, bool json, const CallFault& fault, Tally& tally)
{
    const std::string what = fault.describe() + (json ? " (JSON)" : "");
    const std::string& reference = json ? faultImage().json : faultImage().text;
    if (callCounts().failed.back() == 0) {
        EXPECT_EQ(listing.out, reference) << what << ": nothing failed";
        return;
    }
    ++tally.runs;
    if (!listing.opened) {
        EXPECT_EQ(listing.error, fault.error) << what;
        EXPECT_EQ(listing.out, "") << what;
        ++tally.notOpened;
    } else if (!listing.failed) {
        EXPECT_EQ(listing.out, reference) << what;
        ++tally.whole;
    } else {
        EXPECT_EQ(listing.error, fault.error) << what;
        ++tally.readError;
        if (json) {
            const std::string end =
                std::string(",\"readError\":\"") + std::strerror(fault.error) + "\"}\n";
            ASSERT_GE(listing.out.size(), end.size()) << what;
            EXPECT_EQ(listing.out.substr(listing.out.size() - end.size()), end) << what;
            EXPECT_TRUE(closed(listing.out)) << what << ": " << listing.out;
        } else {
            EXPECT_EQ(reference.rfind(listing.out, 0), 0u) << what << ": not a part of it";
        }
    }
}

Tally sweep(Call call, bool json)
{
    Tally tally;
    // Made before any fault is armed: its clean listings arm none.
    const std::string& image = faultImage().path;
    arm({});
    list(image, json, failingCalls());
    tally.calls = callCounts().of(call);
    for (const bool onward : {false, true}) {
        for (int nth = 1;; ++nth) {
            const CallFault fault{call, nth, onward, EIO};
            arm({fault});
            const Listing listing = list(image, json, failingCalls());
            const int failed = callCounts().failed.back();
            judge(listing, json, fault, tally);
            if (failed == 0 || ::testing::Test::HasFatalFailure()) {
                break;
            }
        }
    }
    return tally;
}

const Call kReaderCalls[] = {Call::kStat,     Call::kOpenToRead, Call::kFstat, Call::kGetFlags,
                             Call::kSetFlags, Call::kReadAt,     Call::kClose};

TEST(ListingFaults, CleanListingReadsInPieces)
{
    const std::string& image = faultImage().path;
    arm({});
    const Listing listing = list(image, false, failingCalls());
    EXPECT_TRUE(listing.opened);
    EXPECT_FALSE(listing.failed);
    EXPECT_GT(callCounts().of(Call::kReadAt), 3);
    EXPECT_EQ(callCounts().of(Call::kClose), 1);
    EXPECT_EQ(listing.out.rfind("file: ", 0), 0u);
}

class EachReaderCall : public ::testing::TestWithParam<Call> {};

TEST_P(EachReaderCall, FailingIsSaidTruly)
{
    for (const bool json : {false, true}) {
        const Tally tally = sweep(GetParam(), json);
        const std::string line =
            std::string(callName(GetParam())) + (json ? " (JSON)" : " (text)") + ": " +
            std::to_string(tally.calls) + " calls, " + std::to_string(tally.runs) +
            " runs: " + std::to_string(tally.whole) + " whole, " + std::to_string(tally.notOpened) +
            " not opened, " + std::to_string(tally.readError) + " read errors";
        RecordProperty(json ? "json" : "text", line);
        std::printf("%s\n", line.c_str());
        EXPECT_EQ(tally.runs, 2 * tally.calls);
    }
}

INSTANTIATE_TEST_SUITE_P(Listing, EachReaderCall, ::testing::ValuesIn(kReaderCalls),
                         [](const ::testing::TestParamInfo<Call>& info) {
                             return std::string(callName(info.param));
                         });

}  // namespace
}  // namespace d88test
