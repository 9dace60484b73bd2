// Benchmark of a frame with 50 projectiles in flight: four shipped karts on a generated flat
// track keep 50 cakes and bowling balls flying (two cakes to each ball, one shot per frame as
// they end; ten seconds of filling up before the measurement),
// with the hit effects the ended ones leave. One frame is what the world runs: the karts'
// updates, the physics step and the projectile manager's update (with the firing that refills
// the 50). The same frame without projectiles is measured for comparison.
#include "bench_game.hpp"
#include "config/qvr_config.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "items/bowling.hpp"
#include "items/cake.hpp"
#include "items/projectile_manager.hpp"
#include "karts/kart.hpp"
#include "karts/kart_properties_manager.hpp"
#include "physics/physics.hpp"
#include "tests/support/driveline_text.hpp"
#include "tests/support/test_world.hpp"
#include "tracks/b3d_fixture.hpp"
#include "tracks/track.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
constexpr float kStep = 1.0f / 60.0f;

class BenchWorld : public TestDoubles::TrackPhysicsWorld
{
public:
    explicit BenchWorld(Track* track) : TrackPhysicsWorld(track) { setPhase(PHASE_RACE); }
    ~BenchWorld() override { m_karts.clear(); }
    void addKart(AbstractKart* kart) { m_karts.push_back(kart); }
};

/** The kinds' tuning and models from the shipped "powerup.xml", once per run. */
bool loadKinds()
{
    static bool loaded = false;
    if (loaded)
        return true;
    XMLNode root(file_manager->getDataFile("powerup.xml"));
    for (unsigned int i = 0; i < root.getNumNodes(); i++)
    {
        const XMLNode* node = root.getNode(i);
        std::string name, model;
        node->get("name", &name);
        if (!node->get("model", &model))
            continue;
        irr::scene::IMesh* mesh = irr_driver->getMesh(file_manager->getDataDir() + "models/" + model);
        if (!mesh)
            return false;
        if (name == "cake")
            Cake::init(*node, mesh);
        else if (name == "bowling")
            Bowling::init(*node, mesh);
    }
    loaded = true;
    return true;
}

/** A 400-unit square of flat ground in 10-unit cells, written to a temporary folder, loaded as
 *  the race's track with its physics; four "pim" karts on a square, turned so that they fire
 *  past and at each other. */
class Race
{
public:
    explicit Race(size_t fill) : m_fill(fill)
    {
        if (!BenchGame::loadShippedKarts() || !loadKinds())
            return;

        namespace fs = std::filesystem;
        const fs::path dir =
            fs::temp_directory_path() / ("quavaro_bench_projectiles_" + std::to_string(getpid()));
        fs::create_directories(dir);
        {
            std::ofstream(dir / "track.xml") << "<track name=\"Generated\"/>";
        }
        B3dFixture::writeTexture((dir / "road.tga").string());
        std::vector<B3dFixture::Vertex> vertices;
        std::vector<B3dFixture::Group> groups{{"road.tga", {}}};
        for (int i = -20; i < 20; i++)
            for (int j = -20; j < 20; j++)
            {
                const int first = (int)vertices.size();
                const float x0 = i * 10.0f, z0 = j * 10.0f, x1 = x0 + 10, z1 = z0 + 10;
                for (auto [x, z] : {std::pair{x0, z0}, {x0, z1}, {x1, z1}, {x1, z0}})
                    vertices.push_back({x, 0, z, 0, 1, 0, 0, 0});
                for (int k : {0, 1, 2, 0, 2, 3})
                    groups[0].indices.push_back(first + k);
            }
        B3dFixture::writeMesh((dir / "main.b3d").string(), vertices, groups);
        const auto materials = TestEnv::parseXmlText("<materials><material name=\"road.tga\"/></materials>");
        material_manager->pushTempMaterial(materials.get(), "materials.xml");

        m_track = std::make_unique<Track>((dir / "track.xml").string());
        m_world = std::make_unique<BenchWorld>(m_track.get());
        const auto scene = TestEnv::parseXmlText("<scene><track model=\"main.b3d\"/></scene>", "scene.xml");
        m_ok = m_track->loadMainTrack(*scene);
        if (m_ok)
            m_track->createPhysicsModel(m_track->getNumberOfSceneNodes());
        fs::remove_all(dir);

        const struct
        {
            float x, z, heading;
        } starts[] = {{-15, -15, 0.6f}, {15, -15, -0.6f}, {15, 15, 3.7f}, {-15, 15, 2.5f}};
        for (const auto& s : starts)
        {
            const btTransform t(btQuaternion(btVector3(0, 1, 0), s.heading), btVector3(s.x, 0.5f, s.z));
            m_karts.emplace_back(new Kart("pim", (unsigned int)m_karts.size(), 1, t));
            m_world->addKart(m_karts.back().get());
            m_karts.back()->init(RaceManager::KT_AI);
        }
        projectile_manager = new ProjectileManager();
        // The karts settle on the ground, then the 50 fill up.
        for (int i = 0; i < 20; i++)
            frame(0);
        for (int i = 0; i < 600; i++)
            frame(m_fill);
    }
    ~Race()
    {
        delete projectile_manager;
        projectile_manager = nullptr;
        m_world.reset();
        m_karts.clear();
        if (m_track)
            m_track->cleanupMainModel();
        m_track.reset();
        material_manager->popTempMaterial();
    }
    bool ok() const { return m_ok; }


    /** One frame with `projectiles` kept in flight. */
    void frame(size_t projectiles)
    {
        // One shot per frame, the karts in turn: projectiles fired together from one kart would
        // touch and end each other at once.
        if (projectile_manager->getProjectiles().size() < projectiles)
        {
            const PowerupManager::PowerupType type =
                m_fired % 3 == 2 ? PowerupManager::POWERUP_BOWLING : PowerupManager::POWERUP_CAKE;
            projectile_manager->newProjectile(m_karts[m_fired % m_karts.size()].get(), type);
            m_fired++;
        }
        for (auto& k : m_karts)
            k->update(kStep);
        m_world->getPhysics()->update(kStep);
        projectile_manager->update(kStep);
    }
    long fired() const { return m_fired; }

private:
    std::unique_ptr<Track> m_track;
    std::unique_ptr<BenchWorld> m_world;
    std::vector<std::unique_ptr<Kart>> m_karts;
    /** The number of projectiles the warm-up fills up to. */
    size_t m_fill;
    long m_fired = 0;
    bool m_ok = false;
};

void runFrames(benchmark::State& state, size_t projectiles)
{
    BenchGame::keepLargeBlocks();
    Race race(projectiles);
    if (!race.ok())
    {
        state.SkipWithError("the generated track, the kart 'pim' or the projectile models did not load");
        return;
    }
    double in_flight = 0, effects = 0;
    const long fired_before = race.fired();
    for (auto _ : state)
    {
        race.frame(projectiles);
        in_flight += projectile_manager->getProjectiles().size();
        effects += projectile_manager->getHitEffects().size();
    }
    const double frames = (double)state.iterations();
    state.counters["in_flight"] = in_flight / frames;
    state.counters["hit_effects"] = effects / frames;
    state.counters["fired_per_frame"] = (double)(race.fired() - fired_before) / frames;
    state.SetLabel("per frame");
}

void BM_ProjectileFrame_50InFlight(benchmark::State& state)
{
    runFrames(state, 50);
}
BENCHMARK(BM_ProjectileFrame_50InFlight)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_ProjectileFrame_NoProjectiles(benchmark::State& state)
{
    runFrames(state, 0);
}
BENCHMARK(BM_ProjectileFrame_NoProjectiles)->Unit(benchmark::kMicrosecond)->Iterations(1000);
} // namespace
