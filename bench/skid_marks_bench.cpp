// Benchmark of the skid marks: 8 karts driving on flat ground through the game's physics, skidding
// in bursts (1 s on, 1/3 s off) for 1,000 frames; only the skid marks' per-frame update is timed.
// Reports the mesh the marks hold at the end.
#include "bench_game.hpp"
#include "bench_vehicle_kart.hpp"
#include "config/qvr_config.hpp"
#include "graphics/skid_marks.hpp"
#include "karts/abstract_kart.hpp"
#include "physics/bt_kart.hpp"
#include "physics/bt_kart_raycaster.hpp"
#include "physics/bt_upright_constraint.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "physics/triangle_mesh.hpp"
#include "race/world.hpp"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <LinearMath/btDefaultMotionState.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
constexpr int kKarts = 8;
constexpr int kFrames = 1000;
constexpr float kStep = 1.0f / 60.0f;

void BM_SkidMarks8Karts1000Frames(benchmark::State& state)
{
    BenchGame::setUpGameConstants();
    for (auto _ : state)
    {
        // World, ground, karts and marks are rebuilt in each iteration, so no marks carry over
        // from the drive before.
        BenchGame::PhysicsWorld world;
        TriangleMesh ground(0.65f);
        const btVector3 up(0, 1, 0), a(-300, 0, -300), b(300, 0, -300), c(300, 0, 300), d(-300, 0, 300);
        // The two triangles share the diagonal from a to c and are both wound so that their
        // geometric normal points up, like the normals passed in.
        ground.addTriangle(a, d, c, up, up, up, nullptr);
        ground.addTriangle(a, c, b, up, up, up, nullptr);
        ground.createPhysicalBody();
        std::vector<std::unique_ptr<BenchGame::VehicleKart>> karts;
        std::vector<std::unique_ptr<SkidMarks>> marks;
        for (int i = 0; i < kKarts; i++)
        {
            // The karts start 40 units apart, from x = -140 to x = 140, one unit above the ground.
            // Each is turned 0.7 radians further than the last, so their paths differ.
            karts.emplace_back(new BenchGame::VehicleKart(
                i, world.getPhysics(),
                btTransform(btQuaternion(btVector3(0, 1, 0), 0.7f * i), btVector3(-140.0f + 40.0f * i, 1.0f, 0)),
                300.0f, 0.15f));
            marks.emplace_back(new SkidMarks(*karts.back(), 0.32f));
        }
        double seconds = 0.0;
        for (int f = 0; f < kFrames; f++)
        {
            world.getPhysics()->update(kStep);
            // A cycle is 80 frames, 60 with skidding and 20 without. 1,000 frames make 12 full
            // cycles and 40 frames more, so the run ends in the middle of a burst.
            const bool skidding = f % 80 < 60;
            // The clock starts after the physics step, which keeps the cost of driving out of the
            // sum.
            const auto start = std::chrono::steady_clock::now();
            for (auto& m : marks)
                m->update(kStep, skidding);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        // The benchmark is registered with UseManualTime, so this sum is the time reported for the
        // iteration.
        state.SetIterationTime(seconds);
        size_t pairs = 0, vertices = 0, indices = 0;
        for (auto& m : marks)
        {
            pairs += m->getNumberOfPairs();
            for (size_t p = 0; p < m->getNumberOfPairs(); p++)
            {
                vertices += m->getLeft(p)->getVertexCount() + m->getRight(p)->getVertexCount();
                indices += m->getLeft(p)->getIndexCount() + m->getRight(p)->getIndexCount();
            }
        }
        // Covers the marks of all 8 karts together: 0.05 s over 1,000 frames gives 50
        // microseconds. The counters are overwritten in each iteration, so the last one's values
        // are reported.
        state.counters["per_frame_us"] = seconds / kFrames * 1e6;
        state.counters["pairs"] = (double)pairs;
        state.counters["vertices"] = (double)vertices;
        state.counters["indices"] = (double)indices;
        // Counts two bytes per index, so this follows the 16-bit index type.
        state.counters["mesh_kB"] = (double)(vertices * sizeof(irr::video::S3DVertex) + indices * 2) / 1024.0;
        // The order matters: the marks were built on the karts and go first, then each kart leaves
        // the physics while it still exists, and only then are the karts destroyed.
        marks.clear();
        for (auto& kart : karts)
            world.getPhysics()->removeKart(kart.get());
        karts.clear();
        ground.removeAll();
    }
}
} // namespace

BENCHMARK(BM_SkidMarks8Karts1000Frames)->UseManualTime()->Unit(benchmark::kMillisecond);
