// Benchmark of the per-frame item hit test: 20 karts against 500 items along a 1,000-quad track.
#include "tests/support/driveline_text.hpp"
#include "tests/support/test_world.hpp"

#include "items/item.hpp"
#include "items/item_manager.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad_graph.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
const int KARTS = 20;
const int ITEMS = 500;

/** A kart standing where it is put that takes nothing it is given. */
class BenchKart : public TestDoubles::StillKart
{
public:
    explicit BenchKart(unsigned int id) : StillKart(id) {}
    void collectedItem(Item*, int) override { collected++; }
    int collected = 0;
};

/** The generated figure-of-eight track, its item manager with 500 boxes on the road (without
 *  meshes: the hit test does not look at them), and 20 karts spread over the road. */
struct Scene
{
    std::unique_ptr<QuadGraph> graph;
    std::vector<std::unique_ptr<BenchKart>> karts;

    Scene()
    {
        auto quads = TestEnv::parseXmlText(TestEnv::figureEightQuads(1000), "quads.xml");
        graph = std::make_unique<QuadGraph>(quads.get(), nullptr, "quads.xml", "graph.xml", false);
        ItemManager::create();
        std::mt19937 rng(11);
        std::uniform_int_distribution<unsigned int> node(0, graph->getNumNodes() - 1);
        std::uniform_real_distribution<float> across(-3.0f, 3.0f);
        for (int i = 0; i < ITEMS; i++)
        {
            const GraphNode& g = graph->getNode(node(rng));
            ItemManager::get()->newItem(Item::ITEM_BONUS_BOX,
                                        g.getCenter() + g.getRightUnitVector() * across(rng), Vec3(0, 1, 0));
        }
        for (int i = 0; i < KARTS; i++)
        {
            karts.push_back(std::make_unique<BenchKart>(i));
            const GraphNode& g = graph->getNode(node(rng));
            btTransform t;
            t.setIdentity();
            t.setOrigin(g.getCenter() + g.getRightUnitVector() * across(rng) + Vec3(0, 0.3f, 0));
            karts.back()->setTrans(t);
        }
    }
    ~Scene() { ItemManager::destroy(); }
};
} // namespace

/** One frame: every kart tests the items (what the karts' updates do), then the items update. */
static void BM_CheckItemHit20Karts500Items(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        for (auto& kart : scene.karts)
            ItemManager::get()->checkItemHit(kart.get());
        ItemManager::get()->update(1.0f / 60.0f);
    }
    state.SetLabel("per frame");
}
BENCHMARK(BM_CheckItemHit20Karts500Items)->Unit(benchmark::kMicrosecond);

/** The same frame as a scan of all items per kart, for comparison. */
static void BM_LinearScan20Karts500Items(benchmark::State& state)
{
    Scene scene;
    ItemManager* im = ItemManager::get();
    for (auto _ : state)
    {
        for (auto& kart : scene.karts)
        {
            const Vec3 xyz = kart->getXYZ();
            for (unsigned int i = 0; i < im->getNumberOfItems(); i++)
            {
                Item* item = im->getItem(i);
                if (item && !item->isCollected() && !item->isImmuneTo(kart.get()) && item->hitKart(xyz))
                    im->collectedItem(item, kart.get());
            }
        }
        im->update(1.0f / 60.0f);
    }
    state.SetLabel("per frame");
}
BENCHMARK(BM_LinearScan20Karts500Items)->Unit(benchmark::kMicrosecond);
