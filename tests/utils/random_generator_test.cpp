// Tests of RandomGenerator: ranges, the shared C library sequence and the registry of live generators.
#include "utils/random_generator.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

TEST(RandomGenerator, ValuesStayInRange)
{
    RandomGenerator r;
    std::set<int> seen;
    for (int i = 0; i < 300; i++)
    {
        EXPECT_EQ(r.get(1), 0);
        const int v = r.get(3);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 3);
        seen.insert(v);
    }
    // With 300 evenly spread draws, the chance that one of the three values never turns up is
    // about 3 * (2/3)^300, so bad luck cannot fail this check, even without a fixed seed.
    EXPECT_EQ(seen.size(), 3u);
}

TEST(RandomGenerator, AllGeneratorsShareTheSeededSequence)
{
    RandomGenerator a, b;
    const std::vector<int> ns = {7, 100, 2, 5, 1000, 3};
    std::srand(1234);
    std::vector<int> expected;
    for (int n : ns)
        expected.push_back(std::rand() % n);

    std::srand(1234);
    std::vector<int> actual;
    // Even positions draw from a and odd ones from b. The expected list came from a single run of
    // std::rand, so the two match only if neither generator keeps a sequence of its own.
    for (size_t i = 0; i < ns.size(); i++)
        actual.push_back((i % 2 ? b : a).get(ns[i]));
    EXPECT_EQ(actual, expected);
}

TEST(RandomGenerator, EmptyRangeGivesZeroWithoutDrawing)
{
    RandomGenerator r;
    std::srand(99);
    const int first = std::rand() % 1000;
    std::srand(99);
    EXPECT_EQ(r.get(0), 0);
    EXPECT_EQ(r.get(-4), 0);
    // Had either empty range consumed a number, this would return the second or third value after
    // the seed instead of the first.
    EXPECT_EQ(r.get(1000), first);
}

TEST(RandomGenerator, GenerateAllSeedsInRegistrationOrder)
{
    // The returned list has one seed per live generator, so its size counts the registry.
    // Generators living elsewhere in the process are counted too, hence the comparisons relative
    // to this number.
    const size_t before = RandomGenerator::generateAllSeeds().size();
    RandomGenerator a, b, c;
    EXPECT_EQ(a.getSeed(), 3141591);
    EXPECT_EQ(c.getSeed(), 3141591);

    std::srand(77);
    std::vector<int> expected;
    // Generators registered earlier take the first draws, so a, b and c get those at before,
    // before + 1 and before + 2.
    for (size_t i = 0; i < before + 3; i++)
        expected.push_back(std::rand());

    std::srand(77);
    const std::vector<int> seeds = RandomGenerator::generateAllSeeds();
    ASSERT_EQ(seeds, expected);
    EXPECT_EQ(a.getSeed(), seeds[before]);
    EXPECT_EQ(b.getSeed(), seeds[before + 1]);
    EXPECT_EQ(c.getSeed(), seeds[before + 2]);
}

TEST(RandomGenerator, DestroyedGeneratorsLeaveTheRegistry)
{
    const size_t before = RandomGenerator::generateAllSeeds().size();
    auto keep = std::make_unique<RandomGenerator>();
    {
        RandomGenerator one_off;
        one_off.get(10);
        EXPECT_EQ(RandomGenerator::generateAllSeeds().size(), before + 2);
    }
    // Reaching the destroyed generator here would be a use after free (the sanitizer build sees it).
    EXPECT_EQ(RandomGenerator::generateAllSeeds().size(), before + 1);
    keep.reset();
    EXPECT_EQ(RandomGenerator::generateAllSeeds().size(), before);
}

TEST(RandomGenerator, CopiesAreRegisteredSeparately)
{
    const size_t before = RandomGenerator::generateAllSeeds().size();
    RandomGenerator original;
    std::srand(5);
    RandomGenerator::generateAllSeeds();
    const int seed = original.getSeed();
    {
        RandomGenerator copy(original);
        EXPECT_EQ(copy.getSeed(), seed);
        EXPECT_EQ(RandomGenerator::generateAllSeeds().size(), before + 2);
        EXPECT_NE(copy.getSeed(), seed); // both were reseeded, each with its own draw
        EXPECT_NE(copy.getSeed(), original.getSeed());
        RandomGenerator assigned;
        assigned = original;
        EXPECT_EQ(assigned.getSeed(), original.getSeed());
        // The assigned generator was registered by its own construction; the assignment copies the
        // seed but adds no entry, so the count is three above the start, not four.
        EXPECT_EQ(RandomGenerator::generateAllSeeds().size(), before + 3);
    }
    EXPECT_EQ(RandomGenerator::generateAllSeeds().size(), before + 1);
}
