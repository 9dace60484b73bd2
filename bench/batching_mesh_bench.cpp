// Benchmark of merging a generated scene of 100,000 triangles in 1,000 buffers into a batching mesh,
// with the draw calls (mesh buffers) before and after as counters.
#include "graphics/batching_mesh.hpp"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

using namespace irr;

namespace
{
constexpr u32 BUFFERS = 1000;
constexpr u32 TRIANGLES_PER_BUFFER = 100;
constexpr u32 MATERIALS = 12;

/** 1,000 buffers of a 10 x 5 grid of quads (100 triangles, 66 vertices), spread over 12 materials,
 *  as a track model exported piece by piece would be. */
scene::SMesh* makeScene()
{
    scene::SMesh* mesh = new scene::SMesh();
    for (u32 b = 0; b < BUFFERS; ++b)
    {
        scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
        buffer->Material.DiffuseColor = video::SColor(255, (b % MATERIALS) * 20, 100, 100);
        const f32 ox = f32(b % 40) * 12.f, oz = f32(b / 40) * 7.f;
        for (u32 z = 0; z <= 5; ++z)
        {
            for (u32 x = 0; x <= 10; ++x)
                buffer->Vertices.push_back(video::S3DVertex(ox + x, f32((x * z) % 3) * 0.1f, oz + z, 0, 1, 0,
                                                            video::SColor(0xffffffff), x / 10.f, z / 5.f));
        }
        for (u32 z = 0; z < 5; ++z)
        {
            for (u32 x = 0; x < 10; ++x)
            {
                const u16 i = static_cast<u16>(z * 11 + x);
                for (u16 k : {i, u16(i + 11), u16(i + 1), u16(i + 1), u16(i + 11), u16(i + 12)})
                    buffer->Indices.push_back(k);
            }
        }
        buffer->recalculateBoundingBox();
        mesh->addMeshBuffer(buffer);
        buffer->drop();
    }
    mesh->recalculateBoundingBox();
    return mesh;
}

void BM_BatchingMesh_Merge100kTriangles(benchmark::State& state)
{
    scene::SMesh* source = makeScene();
    u32 after = 0;
    for (auto _ : state)
    {
        scene::CBatchingMesh* batched = new scene::CBatchingMesh();
        batched->addMesh(source, core::vector3df(0, 0, 0), core::vector3df(0, 30, 0));
        batched->finalize();
        after = batched->getMeshBufferCount();
        benchmark::DoNotOptimize(batched->getBoundingBox());
        batched->drop();
    }
    state.counters["draw_calls_before"] = source->getMeshBufferCount();
    state.counters["draw_calls_after"] = after;
    state.counters["triangles"] = BUFFERS * TRIANGLES_PER_BUFFER;
    source->drop();
}
BENCHMARK(BM_BatchingMesh_Merge100kTriangles)->Unit(benchmark::kMillisecond);
} // namespace
