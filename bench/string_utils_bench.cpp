// Speed of message formatting: insertValues as used for translated messages and file names.
#include "utils/string_utils.hpp"

#include <benchmark/benchmark.h>

static void BM_InsertValuesNarrow(benchmark::State& state)
{
    const std::string format = "data/tracks/%s/%s_%d.png";
    const std::string track = "jungle";
    // The format and track strings are built before the loop, so their construction is not timed.
    // The result is "data/tracks/jungle/minimap_3.png".
    for (auto _ : state)
        benchmark::DoNotOptimize(StringUtils::insertValues(format, track, "minimap", 3));
}
BENCHMARK(BM_InsertValuesNarrow);

static void BM_InsertValuesWide(benchmark::State& state)
{
    // Mixes wide strings with a number: the result reads "Player 1 finished 2. in 01:23:46".
    const irr::core::stringw format = L"%s finished %i. in %s";
    const irr::core::stringw name = L"Player 1";
    const irr::core::stringw time = L"01:23:46";
    for (auto _ : state)
        benchmark::DoNotOptimize(StringUtils::insertValues(format, name, 2, time));
}
BENCHMARK(BM_InsertValuesWide);

static void BM_InsertValuesWidePositional(benchmark::State& state)
{
    // Numbered placeholders take the arguments out of order, as translations may need: this gives
    // "second first".
    const irr::core::stringw format = L"%2$s %1$s";
    for (auto _ : state)
        benchmark::DoNotOptimize(StringUtils::insertValues(format, L"first", L"second"));
}
BENCHMARK(BM_InsertValuesWidePositional);
