// Tests of the weather particles that fall around a local player's kart: a small arena loaded for a
// race from its scene file (with or without a "weather" element) and shipped karts built on it.
#include "config/user_config.hpp"
#include "graphics/particle_emitter.hpp"
#include "graphics/particle_kind.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "karts/kart_test_env.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "tracks/b3d_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace
{
/** A 200 m square arena "snowy" whose scene holds the given weather element, loaded as a race
 *  loads it, and the shipped kart types. */
class KartWeatherTest : public KartTestEnv::KartTest
{
protected:
    void SetUp() override
    {
        KartTest::SetUp();
        m_weather_effects = UserConfigParams::m_weather_effects;
        race_manager = new RaceManager();
        race_manager->setNumKarts(1);
        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
        KartPropertiesManager::addKartSearchDir(TestEnv::repositoryDataDir() + "/karts/");
        kart_properties_manager->loadAllKarts(false);
        // A box of falling flakes; the kart widens its box.
        m_dirs.tmp().write("data/data/gfx/flakes.xml",
                           "<?xml version=\"1.0\"?>\n<particles emitter=\"box\" box_x=\"40\" box_y=\"1\" "
                           "box_z=\"40\">\n<spreading angle=\"15\"/>\n<material file=\"flake.png\"/>\n<velocity x=\"0\" y=\"-0.002\" z=\"0\"/>\n<rate min=\"200\" "
                           "max=\"200\"/>\n<lifetime min=\"6000\" max=\"8000\"/>\n<size min=\"0.15\" "
                           "max=\"0.3\"/>\n</particles>\n");
    }
    void TearDown() override
    {
        m_shipped.clear();
        if (m_world)
            m_world->clearKarts();
        if (m_track)
            m_track->cleanup();
        m_world.reset();
        m_track.reset();
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
        delete unlock_manager;
        unlock_manager = nullptr;
        delete race_manager;
        race_manager = nullptr;
        UserConfigParams::m_weather_effects = m_weather_effects;
        KartTest::TearDown();
        ParticleKindManager::destroy();
    }

    /** Loads the arena with `weather` among the scene's elements. */
    void loadTrack(const std::string& weather)
    {
        const std::string dir = m_dirs.tmp().str() + "tracks/snowy/";
        m_dirs.tmp().write("tracks/snowy/track.xml", "<track name=\"Snowy\" arena=\"true\"/>");
        m_dirs.tmp().write("tracks/snowy/materials.xml", "<materials><material name=\"road.tga\"/></materials>");
        B3dFixture::writeTexture(dir + "road.tga");
        std::vector<B3dFixture::Vertex> vertices;
        std::vector<B3dFixture::Group> groups{{"road.tga", B3dFixture::square(vertices, 0, 0, 200, 0)}};
        B3dFixture::writeMesh(dir + "main.b3d", vertices, groups);
        m_dirs.tmp().write("tracks/snowy/scene.xml", "<scene><track model=\"main.b3d\"/>" + weather + "</scene>");
        m_track = std::make_unique<Track>(dir + "track.xml");
        m_world = std::make_unique<KartTestEnv::KartWorld>(m_track.get());
        m_track->loadTrackModel(false, 0);
    }

    Kart* kart(RaceManager::KartType type)
    {
        m_shipped.emplace_back(new Kart("bruno", (unsigned int)m_shipped.size(), 1, at(btVector3(0, 1, 0))));
        Kart* k = m_shipped.back().get();
        m_world->addKart(k);
        k->init(type);
        return k;
    }

    /** The particle-system nodes directly below a node at the place of the weather particles
     *  (the kart's own effects sit close to the kart). */
    static int weatherNodes(scene::ISceneNode* node)
    {
        int n = 0;
        for (scene::ISceneNode* child : node->getChildren())
            n += child->getType() == scene::ESNT_PARTICLE_SYSTEM &&
                 child->getPosition() == core::vector3df(0, 40, 100);
        return n;
    }

    bool m_weather_effects = true;
    std::vector<std::unique_ptr<Kart>> m_shipped;
};

/** Sees the particles of a system after the emitter's own affectors have run: added last, it
 *  records each living particle's place and opacity at the last step. */
class ParticleRecorder : public scene::IParticleAffector
{
public:
    struct Flake
    {
        core::vector3df pos;
        u32 alpha;
    };
    void affect(u32 now, scene::SParticle* particles, u32 count) override
    {
        m_flakes.clear();
        for (u32 i = 0; i < count; i++)
            if (particles[i].endTime > now)
                m_flakes.push_back({particles[i].pos, particles[i].color.getAlpha()});
    }
    scene::E_PARTICLE_AFFECTOR_TYPE getType() const override { return scene::EPAT_NONE; }
    const std::vector<Flake>& flakes() const { return m_flakes; }

private:
    std::vector<Flake> m_flakes;
};
} // namespace

TEST_F(KartWeatherTest, TheShippedSnowFallsIntoTheDriversView)
{
    // The shipped snow of the mountain pass, falling for twelve seconds around a kart standing on
    // the arena, seen by a camera behind it: flakes must come down in front of the driver, near
    // enough not to have faded away. Snow that melts in the air 25 m up, or that fades out before
    // it comes near the camera, leaves the picture empty.
    UserConfigParams::m_weather_effects = true;
    m_dirs.tmp().write("data/data/gfx/snow.xml", TestEnv::readFile(TestEnv::repositoryDataDir() + "/gfx/snow.xml"));
    loadTrack("<weather particles=\"snow.xml\"/>");
    Kart* player = kart(RaceManager::KT_PLAYER);
    ASSERT_NE(player->getSkyParticles(), nullptr);
    scene::IParticleSystemSceneNode* node = player->getSkyParticles()->getNode();
    ASSERT_NE(node, nullptr);
    scene::ISceneManager* scene = irr_driver->getSceneManager();
    player->getNode()->updateAbsolutePosition();
    const core::vector3df kart = player->getNode()->getAbsolutePosition();
    const core::vector3df eye = kart + core::vector3df(0, 2, -6);
    scene::ICameraSceneNode* camera = scene->addCameraSceneNode(nullptr, eye, kart + core::vector3df(0, 1, 20));
    scene->setActiveCamera(camera);
    ParticleRecorder* recorder = new ParticleRecorder();
    node->addAffector(recorder);
    // The engine moves its particles by its own clock when it draws the scene: twelve seconds
    // of that clock in 50 ms frames.
    ITimer* timer = irr_driver->getDevice()->getTimer();
    const bool was_stopped = timer->isStopped();
    const u32 start = timer->getTime();
    timer->stop();
    for (u32 t = 0; t <= 12000; t += 50)
    {
        timer->setTime(start + t);
        scene->drawAll();
    }
    if (!was_stopped)
        timer->start();

    int seen = 0;
    float lowest = 1e9f;
    for (const ParticleRecorder::Flake& f : recorder->flakes())
    {
        lowest = std::min(lowest, f.pos.Y - kart.Y);
        const core::vector3df to = f.pos - eye;
        // In front of the camera, inside a 45 degree cone, within 40 m, and not faded away.
        if (f.alpha > 0 && to.Z > 1.0f && to.getLength() < 40.0f &&
            std::hypot(to.X, to.Y) < to.Z * std::tan(core::PI / 4.0f))
            seen++;
    }
    EXPECT_GE(seen, 20) << "of " << recorder->flakes().size() << " flakes in the air, the lowest "
                        << lowest << " m above the kart";
    recorder->drop();
    camera->remove();
}

TEST_F(KartWeatherTest, APlayerKartOnASnowyTrackOwnsFallingSnow)
{
    UserConfigParams::m_weather_effects = true;
    loadTrack("<weather particles=\"flakes.xml\"/>");
    ASSERT_NE(m_track->getSkyParticles(), nullptr);
    Kart* player = kart(RaceManager::KT_PLAYER);
    ParticleEmitter* snow = player->getSkyParticles();
    ASSERT_NE(snow, nullptr);
    scene::IParticleSystemSceneNode* node = snow->getNode();
    ASSERT_NE(node, nullptr);
    // High up and ahead of the kart, moving with it, over a box 150 m wide each way.
    EXPECT_EQ(player->getNode(), node->getParent());
    EXPECT_EQ(core::vector3df(0, 40, 100), node->getPosition());
    EXPECT_GT(snow->getCreationRate(), 0);
    ASSERT_EQ(scene::EPET_BOX, node->getEmitter()->getType());
    const core::aabbox3df box = static_cast<scene::IParticleBoxEmitter*>(node->getEmitter())->getBox();
    EXPECT_FLOAT_EQ(-75.0f, box.MinEdge.X);
    EXPECT_FLOAT_EQ(75.0f, box.MaxEdge.X);
    EXPECT_FLOAT_EQ(150.0f, std::fabs(box.MaxEdge.Z - box.MinEdge.Z));
    // The flakes stop at the ground.
    ASSERT_FALSE(node->getAffectors().empty());
    EXPECT_NE(nullptr, dynamic_cast<HeightMapCollisionAffector*>(*node->getAffectors().getLast()));

    // The snow keeps falling while the kart drives, and goes with the kart (ASan reports a leak).
    for (int i = 0; i < 30; i++)
    {
        player->update(KartTestEnv::kStep);
        m_world->getPhysics()->update(KartTestEnv::kStep);
    }
    EXPECT_EQ(snow, player->getSkyParticles());
    EXPECT_GT(snow->getCreationRate(), 0);
}

TEST_F(KartWeatherTest, OnlyLocalPlayersWithWeatherEffectsOnTracksWithWeatherParticlesGetThem)
{
    struct Case
    {
        const char* name;
        const char* weather;
        RaceManager::KartType type;
        bool weather_effects;
        bool snow;
    };
    for (const Case& c : {Case{"player on snow", "<weather particles=\"flakes.xml\"/>", RaceManager::KT_PLAYER,
                               true, true},
                          Case{"computer driver on snow", "<weather particles=\"flakes.xml\"/>",
                               RaceManager::KT_AI, true, false},
                          Case{"network player on snow", "<weather particles=\"flakes.xml\"/>",
                               RaceManager::KT_NETWORK_PLAYER, true, false},
                          Case{"weather effects off", "<weather particles=\"flakes.xml\"/>",
                               RaceManager::KT_PLAYER, false, false},
                          Case{"no weather", "", RaceManager::KT_PLAYER, true, false},
                          Case{"rain", "<weather type=\"rain\"/>", RaceManager::KT_PLAYER, true, false}})
    {
        SCOPED_TRACE(c.name);
        UserConfigParams::m_weather_effects = c.weather_effects;
        loadTrack(c.weather);
        Kart* k = kart(c.type);
        EXPECT_EQ(c.snow, k->getSkyParticles() != nullptr);
        ASSERT_NE(k->getNode(), nullptr);
        EXPECT_EQ(c.snow ? 1 : 0, weatherNodes(k->getNode()));
        m_shipped.clear();
        m_world->clearKarts();
        m_track->cleanup();
        m_world.reset();
        m_track.reset();
    }
}
