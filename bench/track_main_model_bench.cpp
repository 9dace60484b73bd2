// Benchmark of loading the largest shipped track's main model into the scene and the collision
// meshes, against the bare engine loading the same file into an octree node plus a bare Bullet tree
// of its triangles.
#include "bench_game.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "physics/physics.hpp"
#include "physics/triangle_mesh.hpp"
#include "race/world.hpp"
#include "tests/support/test_world.hpp"
#include "tracks/track.hpp"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>

namespace fs = std::filesystem;
using namespace irr;

namespace
{
/** The shipped track whose main model file is the largest: its folder and model file name. */
using BenchGame::LargestTrack;

/** The game's managers over the repository's data, once for the whole run. */
struct Game
{
    Game()
    {
        BenchGame::setUpManagers();
        track = BenchGame::findLargestTrack(file_manager->getDataDir());
        // As while a race loads the track: its folder is searched first and its own materials
        // decide which buffers collide. Both sides of the comparison run in this state.
        if (track.found)
        {
            file_manager->pushTextureSearchPath(track.dir);
            file_manager->pushModelSearchPath(track.dir);
            material_manager->pushTempMaterial(track.dir + "materials.xml");
        }
    }
    LargestTrack track;
};

Game& game()
{
    static Game g;
    return g;
}

using BenchWorld = TestDoubles::TrackPhysicsWorld;

/** A scene file with the main model alone, as the bare side loads it (no static objects). */
std::unique_ptr<XMLNode> mainModelScene(const LargestTrack& largest)
{
    const fs::path scene_file = fs::temp_directory_path() / "quavaro_bench_main_model.xml";
    {
        std::ofstream out(scene_file);
        out << "<scene><track model=\"" << largest.model << "\"/></scene>\n";
    }
    auto scene = std::make_unique<XMLNode>(scene_file.string());
    fs::remove(scene_file);
    return scene;
}

/** The game's work: the main model into the scene and both collision meshes, and clean-up. */
int loadTrackSide(Track& track, const XMLNode& scene)
{
    BenchWorld world(&track);
    track.loadMainTrack(scene);
    track.createPhysicsModel(track.getNumberOfSceneNodes());
    const int triangles =
        track.getTriangleMesh()->getNumTriangles() + track.getGFXEffectMesh()->getNumTriangles();
    track.cleanupMainModel();
    return triangles;
}

/** The bare work: the engine loads the file, Bullet builds a tree over its triangles with its
 *  internal-edge map (the game builds one so that karts slide over the seams) and the mesh goes
 *  into the scene as an octree node, as the game's main model does. */
int loadBareSide(const std::string& path)
{
    scene::ISceneManager* sm = irr_driver->getSceneManager();
    scene::IAnimatedMesh* mesh = sm->getMesh(path.c_str());
    btTriangleMesh bt_mesh;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    {
        scene::IMeshBuffer* mb = mesh->getMeshBuffer(b);
        const u16* indices = mb->getIndices();
        for (u32 i = 0; i + 2 < mb->getIndexCount(); i += 3)
        {
            const core::vector3df& a = mb->getPosition(indices[i]);
            const core::vector3df& c = mb->getPosition(indices[i + 1]);
            const core::vector3df& d = mb->getPosition(indices[i + 2]);
            bt_mesh.addTriangle(btVector3(a.X, a.Y, a.Z), btVector3(c.X, c.Y, c.Z), btVector3(d.X, d.Y, d.Z));
        }
    }
    btBvhTriangleMeshShape shape(&bt_mesh, false);
    btTriangleInfoMap edges;
    btGenerateInternalEdgeInfo(&shape, &edges);
    benchmark::DoNotOptimize(shape.getLocalAabbMax());
    benchmark::DoNotOptimize(edges.size());
    // The model into the scene as the engine's octree node, with the game's polygons per node.
    scene::ISceneNode* node = sm->addOctreeSceneNode(mesh->getMesh(0), nullptr, -1, 256);
    benchmark::DoNotOptimize(node);
    node->remove();
    const int triangles = bt_mesh.getNumTriangles();
    sm->getMeshCache()->removeMesh(mesh);
    return triangles;
}

/** Runs both sides once before the first measurement: the textures enter the cache and the
 *  allocator has grown to the size of the work (its first large blocks come fresh from the
 *  system, which would make whichever side runs first several times slower). */
void warmUp(Track& track, const XMLNode& scene, const std::string& path)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    BenchGame::keepLargeBlocks();
    loadTrackSide(track, scene);
    loadBareSide(path);
}

void BM_TrackMainModel_Load(benchmark::State& state)
{
    const LargestTrack& largest = game().track;
    if (!largest.found)
    {
        state.SkipWithError("no shipped track with a main model");
        return;
    }
    Track track(largest.dir + "track.xml");
    const std::unique_ptr<XMLNode> scene_root = mainModelScene(largest);
    const XMLNode& scene = *scene_root;
    warmUp(track, scene, largest.dir + largest.model);
    int triangles = 0;
    for (auto _ : state)
        triangles = loadTrackSide(track, scene);
    state.counters["triangles"] = triangles;
    state.SetLabel(largest.dir);
}
BENCHMARK(BM_TrackMainModel_Load)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TrackMainModel_BareEngineAndBullet(benchmark::State& state)
{
    const LargestTrack& largest = game().track;
    if (!largest.found)
    {
        state.SkipWithError("no shipped track with a main model");
        return;
    }
    Track track(largest.dir + "track.xml");
    const std::unique_ptr<XMLNode> scene = mainModelScene(largest);
    warmUp(track, *scene, largest.dir + largest.model);
    const std::string path = largest.dir + largest.model;
    int triangles = 0;
    for (auto _ : state)
        triangles = loadBareSide(path);
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_TrackMainModel_BareEngineAndBullet)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
