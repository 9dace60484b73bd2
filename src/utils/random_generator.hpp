// RandomGenerator: random numbers for race objects and one-off choices, from the C library's sequence.
#pragma once

#include <vector>

/** A source of random integers. Every generator draws from the one process-wide `rand()` sequence,
 *  which the program seeds once at start-up, so the values depend only on the seed and the order
 *  of the calls.
 *
 *  Each generator also has a seed of its own (3141591 until `generateAllSeeds` replaces it) and is
 *  listed in a registry of all live generators, in construction order; a generator leaves the
 *  registry when it is destroyed. Main thread only: neither `rand()` nor the registry is locked. */
class RandomGenerator
{
public:
    RandomGenerator();
    /** A copy is a generator of its own: it has the other's seed and is registered separately. */
    RandomGenerator(const RandomGenerator& other);
    RandomGenerator& operator=(const RandomGenerator& other);
    ~RandomGenerator();

    /** An integer from 0 to n - 1 (`rand() % n`). For n below 1 there is no such range; the
     *  result is then 0 and no value is drawn. */
    int get(int n) const;

    /** This generator's seed. */
    int getSeed() const { return m_random_seed; }

    /** For every live generator in registration order: draws one value with `rand()`, stores it
     *  as that generator's seed and appends it to the result. */
    static std::vector<int> generateAllSeeds();

private:
    /** Every live generator in construction order. A function-local static, so that it exists
     *  before the first generator (even a global one) registers and outlives every generator. */
    static std::vector<RandomGenerator*>& allRandomGenerators();

    int m_random_seed;
};
