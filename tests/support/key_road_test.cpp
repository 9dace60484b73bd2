// Tests of the key road's helpers that read the game's growing output.
#include "support/key_road.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/** The text grows piece by piece; after each piece the tally must agree with a count over the whole. */
struct Growth
{
    const char* name;
    std::string what;
    std::vector<std::string> pieces;
};

TEST(Tally, CountsAsAWholeScanWouldWhileTheOutputGrows)
{
    const Growth cases[] = {
        {"whole lines", "World: Go!", {"a\nWorld: Go!\n", "b\n", "World: Go!\nWorld: Go!\n"}},
        // An appearance cut in two by the moment of a read is counted once, when it is whole.
        {"cut between reads", "switching to screen", {"x switching to", " screen a\nswitch", "ing to screen b"}},
        {"cut after one character", "abc", {"a", "b", "c", "abca", "bc"}},
        // Overlapping appearances count as a whole scan counts them.
        {"overlapping", "aa", {"a", "aa", "a"}},
        {"nothing added", "[MessageDialog] opened", {"", "[MessageDialog] opened", "", ""}},
    };
    for (const Growth& c : cases)
    {
        TestEnv::Tally tally;
        tally.reset(c.what);
        std::string text;
        for (const std::string& piece : c.pieces)
        {
            text += piece;
            EXPECT_EQ(TestEnv::occurrences(text, c.what), tally.count(text)) << c.name << " after \"" << text << "\"";
        }
    }
}

TEST(Tally, StartsAgainOnAShorterOutputAndCountsNothingForAnEmptyText)
{
    TestEnv::Tally tally;
    tally.reset("Go!");
    EXPECT_EQ(2u, tally.count("Go! Go!"));
    // Another run's output, shorter than what was looked at: counted from its start.
    EXPECT_EQ(1u, tally.count("Go!"));
    tally.reset("");
    EXPECT_EQ(0u, tally.count("anything"));
    // A reset forgets what was counted before.
    tally.reset("Go!");
    EXPECT_EQ(1u, tally.count("Go!"));
}
} // namespace
