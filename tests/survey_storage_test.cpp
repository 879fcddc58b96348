// The survey's storage as d88info and the page ask for it: the whole of
// what the image needs where the system gives it, and where it gives less
// (a 32-bit process, a limit), halves of it down to what the smallest image
// needs, never a request past the bytes a survey reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "inspect/survey.h"

namespace {

// An allocator that gives at most `most` words, and notes each request.
std::size_t most = 0;
std::vector<std::size_t> asked;

void* limited(std::size_t count, std::size_t size)
{
    asked.push_back(count);
    EXPECT_EQ(size, sizeof(std::uint64_t));
    return count <= most ? std::calloc(count, size) : nullptr;
}

struct Taken {
    bool given;
    std::size_t words;
};

Taken take(std::int64_t imageSize, std::size_t limit)
{
    most = limit;
    asked.clear();
    // On the heap: a survey is larger than a 32-bit Windows thread's stack.
    const auto survey = std::make_unique<Survey>();
    const bool given = takeSurveyStorage(*survey, imageSize, limited);
    EXPECT_EQ(given, survey->storage != nullptr);
    std::free(survey->storage);
    return {given, survey->storageWords};
}

constexpr std::int64_t kImage = std::int64_t{1} << 20;

TEST(SurveyStorage, AllTheImageNeedsWhereItIsGiven)
{
    const Taken taken = take(kImage, static_cast<std::size_t>(-1));
    EXPECT_TRUE(taken.given);
    EXPECT_EQ(taken.words, surveyWords(kImage));
    EXPECT_EQ(asked.size(), 1u);
}

// A file past the last position the reader reads needs no more than it.
TEST(SurveyStorage, NoMoreThanTheBytesASurveyReads)
{
    const std::int64_t huge = std::int64_t{1} << 40;
    take(huge, 0);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), surveyWords(kMaxFilePosition));
}

// Each refusal asks for half as much, the last time for exactly what the
// smallest image needs; what is given is the first half that fits.
TEST(SurveyStorage, HalvesWhereLessIsGiven)
{
    const std::size_t whole = surveyWords(kImage);
    const std::size_t least = surveyWords(0);
    ASSERT_GT(whole, 8 * least);

    const Taken none = take(kImage, 0);
    EXPECT_FALSE(none.given);
    EXPECT_EQ(none.words, 0u);
    ASSERT_GE(asked.size(), 4u);
    EXPECT_EQ(asked.front(), whole);
    EXPECT_EQ(asked.back(), least);
    for (std::size_t i = 1; i + 1 < asked.size(); ++i) {
        EXPECT_EQ(asked[i], asked[i - 1] / 2) << i;
    }
    EXPECT_LT(asked[asked.size() - 2] / 2, least);

    const Taken quarter = take(kImage, whole / 4 + 1);
    EXPECT_TRUE(quarter.given);
    EXPECT_EQ(quarter.words, whole / 4);
    EXPECT_EQ(asked.size(), 3u);

    const Taken smallest = take(kImage, least);
    EXPECT_TRUE(smallest.given);
    EXPECT_EQ(smallest.words, least);
}

}  // namespace
