// RandomGenerator: the registry of live generators, their seeds and drawing values.
#include "utils/random_generator.hpp"

#include <algorithm>
#include <cstdlib>

namespace
{
const int DEFAULT_SEED = 3141591;
}

std::vector<RandomGenerator*>& RandomGenerator::allRandomGenerators()
{
    static std::vector<RandomGenerator*> all;
    return all;
}

RandomGenerator::RandomGenerator() : m_random_seed(DEFAULT_SEED)
{
    // The registry holds this object's address, so the destructor must take it out again.
    allRandomGenerators().push_back(this);
}

RandomGenerator::RandomGenerator(const RandomGenerator& other) : m_random_seed(other.m_random_seed)
{
    // Without this entry a copy, such as an element of a grown vector, would be passed over by
    // generateAllSeeds.
    allRandomGenerators().push_back(this);
}

RandomGenerator& RandomGenerator::operator=(const RandomGenerator& other)
{
    // Both objects stay registered in their own places; only the seed is copied.
    m_random_seed = other.m_random_seed;
    return *this;
}

RandomGenerator::~RandomGenerator()
{
    std::vector<RandomGenerator*>& all = allRandomGenerators();
    // std::remove keeps the order of the others, so seeds are still handed out in construction
    // order.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

int RandomGenerator::get(int n) const
{
    if (n < 1)
        return 0;
    // The object's own seed plays no part: each draw advances the sequence that all generators
    // share.
    return std::rand() % n;
}

std::vector<int> RandomGenerator::generateAllSeeds()
{
    std::vector<int> seeds;
    for (RandomGenerator* generator : allRandomGenerators())
    {
        // Three live generators advance the shared sequence by three values.
        const int seed = std::rand();
        generator->m_random_seed = seed;
        seeds.push_back(seed);
    }
    return seeds;
}
