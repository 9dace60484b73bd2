// Benchmarks of the track collision mesh: ray casts into a generated 100,000-triangle mesh, once
// through TriangleMesh (with materials and normals) and once into the library's bare tree shape
// of the same triangles, and the time to build the tree.
#include "physics/triangle_mesh.hpp"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <benchmark/benchmark.h>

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

std::unique_ptr<TriangleMesh> buildMesh()
{
    const Terrain& t = terrain();
    auto mesh = std::make_unique<TriangleMesh>(0.65f);
    const btVector3 up(0, 1, 0);
    for (int i = 0; i < t.triangles(); i++)
        mesh->addTriangle(t.m_vertices[3 * i], t.m_vertices[3 * i + 1], t.m_vertices[3 * i + 2], up, up, up, nullptr);
    mesh->createCollisionShape();
    return mesh;
}

void BM_TriangleMeshCastRay(benchmark::State& state)
{
    const std::unique_ptr<TriangleMesh> mesh = buildMesh();
    const std::vector<btVector3>& starts = rayStarts();
    int hits = 0;
    for (auto _ : state)
    {
        for (const btVector3& from : starts)
        {
            btVector3 point, normal;
            const Material* material;
            hits += mesh->castRay(from, from - btVector3(0, 100, 0), &point, &material, &normal);
        }
    }
    state.counters["hit_rate"] = (double)hits / (double)(starts.size() * state.iterations());
    state.SetItemsProcessed(state.iterations() * (int64_t)starts.size());
}
BENCHMARK(BM_TriangleMeshCastRay)->Unit(benchmark::kMillisecond);

/** The same rays through the library alone: the bare tree shape, a closest-hit callback. */
void BM_BareBvhCastRay(benchmark::State& state)
{
    const Terrain& t = terrain();
    btTriangleMesh triangles;
    for (int i = 0; i < t.triangles(); i++)
        triangles.addTriangle(t.m_vertices[3 * i], t.m_vertices[3 * i + 1], t.m_vertices[3 * i + 2]);
    btBvhTriangleMeshShape shape(&triangles, false, true);
    btCollisionObject object;
    const std::vector<btVector3>& starts = rayStarts();
    int hits = 0;
    for (auto _ : state)
    {
        for (const btVector3& from : starts)
        {
            const btVector3 to = from - btVector3(0, 100, 0);
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), to), &object, &shape,
                                            btTransform::getIdentity(), result);
            hits += result.hasHit();
        }
    }
    state.counters["hit_rate"] = (double)hits / (double)(starts.size() * state.iterations());
    state.SetItemsProcessed(state.iterations() * (int64_t)starts.size());
}
BENCHMARK(BM_BareBvhCastRay)->Unit(benchmark::kMillisecond);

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
