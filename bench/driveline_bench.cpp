// Benchmarks of the driveline searches that run for every kart every frame, on a 1,000-quad track.
#include "tests/support/driveline_text.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad_graph.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
const int KARTS = 20;

/** The generated figure-of-eight driveline of 1,000 quads, loaded once. */
QuadGraph& driveline()
{
    static std::unique_ptr<QuadGraph> graph = []
    {
        auto quads = TestEnv::parseXmlText(TestEnv::figureEightQuads(1000), "quads.xml");
        return std::make_unique<QuadGraph>(quads.get(), nullptr, "quads.xml", "graph.xml", false);
    }();
    return *graph;
}

/** Kart positions beside the road (so the out-of-road search has work to do) with the node each
 *  kart was last on. */
struct Karts
{
    std::vector<Vec3> positions;
    std::vector<int> sectors;
};

Karts karts(const QuadGraph& graph, float beside)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<unsigned int> node(0, graph.getNumNodes() - 1);
    Karts k;
    for (int i = 0; i < KARTS; i++)
    {
        const unsigned int n = node(rng);
        const GraphNode& g = graph.getNode(n);
        k.positions.push_back(g.getCenter() + g.getRightUnitVector() * beside + Vec3(0, 0.5f, 0));
        k.sectors.push_back((int)n);
    }
    return k;
}
} // namespace

/** The out-of-road search for 20 karts off the road; the time per kart is reported as
 *  "per_kart" (the inverse of the items rate). */
static void BM_FindOutOfRoadSector20Karts(benchmark::State& state)
{
    QuadGraph& graph = driveline();
    const Karts k = karts(graph, 12.0f);
    for (auto _ : state)
        for (int i = 0; i < KARTS; i++)
            benchmark::DoNotOptimize(graph.findOutOfRoadSector(k.positions[i], k.sectors[i]));
    state.SetItemsProcessed(state.iterations() * KARTS);
    state.counters["per_kart"] = benchmark::Counter(
        (double)state.iterations() * KARTS, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindOutOfRoadSector20Karts);

/** The road-sector search for 20 karts that moved on from the node they were on, so that the
 *  search has to scan. */
static void BM_FindRoadSector20Karts(benchmark::State& state)
{
    QuadGraph& graph = driveline();
    const Karts k = karts(graph, 1.0f);
    for (auto _ : state)
        for (int i = 0; i < KARTS; i++)
        {
            int sector = (k.sectors[i] + 5) % (int)graph.getNumNodes();
            graph.findRoadSector(k.positions[i], &sector);
            benchmark::DoNotOptimize(sector);
        }
    state.SetItemsProcessed(state.iterations() * KARTS);
    state.counters["per_kart"] = benchmark::Counter(
        (double)state.iterations() * KARTS, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindRoadSector20Karts);
