// Benchmarks of the track collision mesh: ray casts into a generated 100,000-triangle mesh, once
// through TriangleMesh (with materials and normals) and once into the library's bare tree shape
// over the same triangles and tree, one after the other and in turn, and the time to build the tree.
#include "physics/triangle_mesh.hpp"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
/** A rolling landscape of 100,000 triangles: a 224 x 224 grid of quads over 448 x 448 metres,
 *  with heights from a few sine waves. */
struct Terrain
{
    static constexpr int kCells = 224;
    static constexpr float kCellSize = 2.0f;
    std::vector<btVector3> m_vertices; // three per triangle

    Terrain()
    {
        auto height = [](float x, float z) { return 3.0f * std::sin(x * 0.05f) + 2.0f * std::cos(z * 0.07f); };
        for (int i = 0; i < kCells; i++)
        {
            for (int j = 0; j < kCells; j++)
            {
                const float x0 = i * kCellSize, z0 = j * kCellSize, x1 = x0 + kCellSize, z1 = z0 + kCellSize;
                const btVector3 a(x0, height(x0, z0), z0), b(x1, height(x1, z0), z0), c(x1, height(x1, z1), z1),
                    d(x0, height(x0, z1), z1);
                for (const btVector3& v : {a, d, c, a, c, b})
                    m_vertices.push_back(v);
            }
        }
        // Trim to exactly 100,000 triangles.
        m_vertices.resize(3 * 100000);
    }
    int triangles() const { return (int)m_vertices.size() / 3; }
};

const Terrain& terrain()
{
    static Terrain t;
    return t;
}

/** 100,000 downward rays at fixed random places over the terrain (seed 7). */
const std::vector<btVector3>& rayStarts()
{
    static std::vector<btVector3> starts = [] {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(0.0f, 440.0f);
        std::vector<btVector3> s;
        for (int i = 0; i < 100000; i++)
            s.emplace_back(place(random), 50.0f, place(random) * 0.99f);
        return s;
    }();
    return starts;
}

/** Made-up materials: the benchmark only compares the pointers a hit hands back. */
const Material* fakeMaterial(int i)
{
    static char tags[64];
    return reinterpret_cast<const Material*>(&tags[i % 64]);
}

std::unique_ptr<TriangleMesh> buildMesh()
{
    const Terrain& t = terrain();
    auto mesh = std::make_unique<TriangleMesh>(0.65f);
    const btVector3 up(0, 1, 0);
    // A track's model hands over its triangles part by part, each part with its texture's
    // material: here 50 parts of 2,000 triangles.
    for (int i = 0; i < t.triangles(); i++)
        mesh->addTriangle(t.m_vertices[3 * i], t.m_vertices[3 * i + 1], t.m_vertices[3 * i + 2], up, up, up,
                          fakeMaterial(i / 2000));
    mesh->createCollisionShape();
    return mesh;
}

/** The game's mesh, and the library's own tree shape over the very same triangles and tree:
 *  both sides of the pair then read the same memory, and only the code that walks it differs
 *  (two trees built apart lie in different pages, and which one the cache and the machine's
 *  other work favour changed from run to run). */
struct Pair
{
    std::unique_ptr<TriangleMesh> m_mesh = buildMesh();
    std::unique_ptr<btBvhTriangleMeshShape> m_bare;
    /** The ray test's frame for the bare shape (the library's call takes it as changeable). */
    mutable btCollisionObject m_object;

    Pair()
    {
        CachedBvhTriangleMeshShape* shape = m_mesh->getCollisionShape();
        m_bare = std::make_unique<btBvhTriangleMeshShape>(shape->getMeshInterface(), /*quantized*/ false,
                                                          /*buildBvh*/ false);
        m_bare->setOptimizedBvh(shape->getOptimizedBvh()); // not owned by the bare shape
    }

    /** The game's cast: hit point, material and unit normal of the closest hit. */
    bool gameCast(const btVector3& from) const
    {
        btVector3 point, normal;
        const Material* material;
        return m_mesh->castRay(from, from - btVector3(0, 100, 0), &point, &material, &normal);
    }

    /** The library's cast: a closest-hit callback over the same shape at the identity. */
    bool bareCast(const btVector3& from) const
    {
        const btVector3 to = from - btVector3(0, 100, 0);
        btCollisionWorld::ClosestRayResultCallback result(from, to);
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), &m_object, m_bare.get(),
                                        btTransform::getIdentity(), result);
        return result.hasHit();
    }
};

const Pair& pair()
{
    static Pair p;
    return p;
}

void BM_TriangleMeshCastRay(benchmark::State& state)
{
    const Pair& p = pair();
    const std::vector<btVector3>& starts = rayStarts();
    int hits = 0;
    for (auto _ : state)
    {
        for (const btVector3& from : starts)
            hits += p.gameCast(from);
    }
    state.counters["hit_rate"] = (double)hits / (double)(starts.size() * state.iterations());
    state.SetItemsProcessed(state.iterations() * (int64_t)starts.size());
}
BENCHMARK(BM_TriangleMeshCastRay)->Unit(benchmark::kMillisecond);

/** The same rays through the library alone: the bare tree shape, a closest-hit callback. */
void BM_BareBvhCastRay(benchmark::State& state)
{
    const Pair& p = pair();
    const std::vector<btVector3>& starts = rayStarts();
    int hits = 0;
    for (auto _ : state)
    {
        for (const btVector3& from : starts)
            hits += p.bareCast(from);
    }
    state.counters["hit_rate"] = (double)hits / (double)(starts.size() * state.iterations());
    state.SetItemsProcessed(state.iterations() * (int64_t)starts.size());
}
BENCHMARK(BM_BareBvhCastRay)->Unit(benchmark::kMillisecond);

/** Both sides in turn, a block of rays each (the side that starts changes every block): a load
 *  that changes during the run slows both alike. Each side casts every ray once per iteration,
 *  the bare side half the list behind the game, so that neither finds the tree paths of the
 *  rays the other has just cast in the cache. Reports each side's time per ray, their ratio and
 *  each side's hits. */
void BM_CastRay_GameAlternatingWithBare(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr size_t kBlock = 500;
    const Pair& p = pair();
    const std::vector<btVector3>& starts = rayStarts();
    const size_t blocks = starts.size() / kBlock;
    double game_s = 0.0, bare_s = 0.0;
    int64_t game_hits = 0, bare_hits = 0;
    bool game_first = true;
    auto game_block = [&](size_t b)
    {
        const Clock::time_point start = Clock::now();
        for (size_t i = b * kBlock; i < (b + 1) * kBlock; i++)
            game_hits += p.gameCast(starts[i]);
        game_s += std::chrono::duration<double>(Clock::now() - start).count();
    };
    auto bare_block = [&](size_t b)
    {
        const Clock::time_point start = Clock::now();
        for (size_t i = b * kBlock; i < (b + 1) * kBlock; i++)
            bare_hits += p.bareCast(starts[i]);
        bare_s += std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state)
    {
        for (size_t b = 0; b < blocks; b++)
        {
            const size_t other = (b + blocks / 2) % blocks;
            if (game_first)
            {
                game_block(b);
                bare_block(other);
            }
            else
            {
                bare_block(other);
                game_block(b);
            }
            game_first = !game_first;
        }
    }
    const double rays = double(blocks * kBlock) * double(state.iterations());
    state.counters["game_ns_per_ray"] = 1e9 * game_s / rays;
    state.counters["bare_ns_per_ray"] = 1e9 * bare_s / rays;
    state.counters["game_over_bare"] = bare_s > 0.0 ? game_s / bare_s : 0.0;
    state.counters["game_hit_rate"] = double(game_hits) / rays;
    state.counters["bare_hit_rate"] = double(bare_hits) / rays;
}
BENCHMARK(BM_CastRay_GameAlternatingWithBare)->Unit(benchmark::kMillisecond);

/** Building the tree over the 100,000 triangles; reported per triangle. */
void BM_TriangleMeshBuildBvh(benchmark::State& state)
{
    const Terrain& t = terrain();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto mesh = std::make_unique<TriangleMesh>(0.65f);
        const btVector3 up(0, 1, 0);
        for (int i = 0; i < t.triangles(); i++)
            mesh->addTriangle(t.m_vertices[3 * i], t.m_vertices[3 * i + 1], t.m_vertices[3 * i + 2], up, up, up,
                              nullptr);
        state.ResumeTiming();
        mesh->createCollisionShape();
        benchmark::DoNotOptimize(mesh->getCollisionShape());
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    // Seconds per triangle (shown with an SI prefix, "n" for nanoseconds).
    state.counters["time_per_triangle"] = benchmark::Counter(
        (double)t.triangles() * (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TriangleMeshBuildBvh)->Unit(benchmark::kMillisecond);
} // namespace
