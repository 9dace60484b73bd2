// Benchmark of loading the largest shipped track's main model into the scene and the collision
// meshes, against the bare engine loading the same file plus a bare Bullet tree of its triangles.
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "physics/physics.hpp"
#include "physics/triangle_mesh.hpp"
#include "race/world.hpp"
#include "tracks/track.hpp"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using namespace irr;

namespace
{
/** The shipped track whose main model file is the largest: its folder and model file name. */
struct LargestTrack
{
    std::string dir;
    std::string model;
    bool found = false;
};

LargestTrack findLargestTrack(const std::string& data_dir)
{
    LargestTrack best;
    std::uintmax_t best_size = 0;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(data_dir + "tracks", ec))
    {
        const std::string scene = entry.path().string() + "/scene.xml";
        if (!fs::exists(scene) || !fs::exists(entry.path() / "track.xml"))
            continue;
        XMLNode root(scene);
        const XMLNode* track = root.getNode("track");
        std::string model;
        if (!track || !track->get("model", &model))
            continue;
        const fs::path path = entry.path() / model;
        if (fs::exists(path) && fs::file_size(path) > best_size)
        {
            best_size = fs::file_size(path);
            best = {entry.path().string() + "/", model, true};
        }
    }
    return best;
}

/** The game's managers over the repository's data, once for the whole run. */
struct Game
{
    Game()
    {
        setenv("QUAVARO_DATADIR", fs::path(QUAVARO_SOURCE_DATADIR).parent_path().c_str(), 1);
        static char program[] = "quavaro_bench";
        static char* argv[] = {program, nullptr};
        irr_driver = new IrrDriver();
        file_manager = new FileManager(argv);
        material_manager = new MaterialManager();
        material_manager->loadMaterial();
        track = findLargestTrack(file_manager->getDataDir());
        // The track's own materials decide which buffers collide, as in a race.
        if (track.found)
            material_manager->pushTempMaterial(track.dir + "materials.xml");
    }
    LargestTrack track;
};

Game& game()
{
    static Game g;
    return g;
}

class BenchWorld : public World
{
public:
    explicit BenchWorld(Track* t)
    {
        m_track = t;
        m_physics = new Physics();
    }
    ~BenchWorld() override { delete m_physics; }
};

void BM_TrackMainModel_Load(benchmark::State& state)
{
    const LargestTrack& largest = game().track;
    if (!largest.found)
    {
        state.SkipWithError("no shipped track with a main model");
        return;
    }
    Track track(largest.dir + "track.xml");
    // The main model alone, as the bare side loads it (no static objects).
    const fs::path scene_file = fs::temp_directory_path() / "quavaro_bench_main_model.xml";
    {
        std::ofstream out(scene_file);
        out << "<scene><track model=\"" << largest.model << "\"/></scene>\n";
    }
    XMLNode scene(scene_file.string());
    fs::remove(scene_file);
    int triangles = 0;
    for (auto _ : state)
    {
        BenchWorld world(&track);
        track.loadMainTrack(scene);
        track.createPhysicsModel(track.getNumberOfSceneNodes());
        triangles = track.getTriangleMesh()->getNumTriangles() + track.getGFXEffectMesh()->getNumTriangles();
        track.cleanupMainModel();
    }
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
    scene::ISceneManager* sm = irr_driver->getSceneManager();
    const std::string path = largest.dir + largest.model;
    int triangles = 0;
    for (auto _ : state)
    {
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
                bt_mesh.addTriangle(btVector3(a.X, a.Y, a.Z), btVector3(c.X, c.Y, c.Z),
                                    btVector3(d.X, d.Y, d.Z));
            }
        }
        btBvhTriangleMeshShape shape(&bt_mesh, false);
        triangles = bt_mesh.getNumTriangles();
        benchmark::DoNotOptimize(shape.getLocalAabbMax());
        sm->getMeshCache()->removeMesh(mesh);
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_TrackMainModel_BareEngineAndBullet)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
