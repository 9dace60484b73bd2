// Test helper for karts: a generated track (flat or sloped ground of one road material) loaded into a
// running world with physics on the null device, the shipped game constants, and karts built on it.
#pragma once

#include "config/qvr_config.hpp"
#include "graphics/material_test_env.hpp"
#include "karts/kart.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "physics/physics.hpp"
#include "race/world.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/test_world.hpp"
#include "tracks/b3d_fixture.hpp"
#include "tracks/track.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace KartTestEnv
{
constexpr float kStep = 1.0f / 60.0f;

/** A kart of the given properties without a model: 0.8 wide, 0.5 high, 1.4 long, wheels 0.5 to
 *  the sides and 0.7 to the front and back at the height of the chassis centre. */
class ModelFreeKart : public Kart
{
public:
    ModelFreeKart(const KartProperties* properties, const btTransform& start, unsigned int id = 0)
        : Kart(properties, id, 1, start)
    {
        m_kart_width = 0.8f;
        m_kart_height = 0.5f;
        m_kart_length = 1.4f;
        m_kart_highest_point = 0.5f;
        const Vec3 wheels[4] = {Vec3(0.5f, 0, 0.7f), Vec3(-0.5f, 0, 0.7f), Vec3(0.5f, 0, -0.7f),
                                Vec3(-0.5f, 0, -0.7f)};
        for (int i = 0; i < 4; i++)
            m_wheel_graphics_position[i] = wheels[i];
    }
};

/** A world on a generated track whose phase is already the race. */
class KartWorld : public TestDoubles::TrackPhysicsWorld
{
public:
    explicit KartWorld(Track* track) : TrackPhysicsWorld(track) { setPhase(PHASE_RACE); }
    void addKart(AbstractKart* kart) { m_karts.push_back(kart); }
    void clearKarts() { m_karts.clear(); }
    /** The race display (not owned: the test keeps it and clears it before the world goes). */
    void setRaceGUI(RaceGUIBase* gui) { m_race_gui = gui; }

    /** One rescue position: on the ground at `m_rescue`, facing +z (the way up a slope). */
    unsigned int getNumberOfRescuePositions() const override { return 1; }
    int getRescuePositionIndex(AbstractKart* /*kart*/) override { return 0; }
    btTransform getRescueTransform(unsigned int /*index*/) const override
    {
        return btTransform(btQuaternion::getIdentity(), m_rescue);
    }
    btVector3 m_rescue{0, 0, 0};

    /** The world ids of the karts the world was told were hit, in order. */
    void kartHit(unsigned int kart_id) override { m_hits.push_back(kart_id); }
    std::vector<unsigned int> m_hits;
};

/** The fixture: the shipped constants, a generated track and a world with physics. */
class KartTest : public MaterialTestEnv::MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
    }
    void TearDown() override
    {
        m_karts.clear();
        if (m_world)
            m_world->clearKarts();
        if (m_track)
            m_track->cleanupMainModel();
        m_world.reset();
        m_track.reset();
        m_properties.clear();
        delete qvr_config;
        qvr_config = nullptr;
        MaterialTest::TearDown();
    }

    /** Ground 400 m square around the origin (cells of 10 m), rising along +z by `slope` radians. */
    void makeTrack(float slope = 0.0f, const std::string& track_attributes = "")
    {
        const std::string dir = m_dirs.tmp().str() + "tracks/gen/";
        m_dirs.tmp().write("tracks/gen/track.xml", "<track name=\"Generated\"/>");
        B3dFixture::writeTexture(dir + "road.tga");
        const std::unique_ptr<XMLNode> materials =
            parse("<materials><material name=\"road.tga\"/></materials>");
        material_manager->pushTempMaterial(materials.get(), "materials.xml");

        std::vector<B3dFixture::Vertex> vertices;
        std::vector<B3dFixture::Group> groups{{"road.tga", {}}};
        const float t = std::tan(slope), ny = std::cos(slope), nz = -std::sin(slope);
        for (int i = -20; i < 20; i++)
            for (int j = -20; j < 20; j++)
            {
                const int first = (int)vertices.size();
                const float x0 = i * 10.0f, z0 = j * 10.0f, x1 = x0 + 10, z1 = z0 + 10;
                for (auto [x, z] : {std::pair{x0, z0}, {x0, z1}, {x1, z1}, {x1, z0}})
                    vertices.push_back({x, z * t, z, 0, ny, nz, 0, 0});
                for (int k : {0, 1, 2, 0, 2, 3})
                    groups[0].indices.push_back(first + k);
            }
        B3dFixture::writeMesh(dir + "main.b3d", vertices, groups);

        m_track = std::make_unique<Track>(dir + "track.xml");
        m_world = std::make_unique<KartWorld>(m_track.get());
        m_scene = parse("<scene><track model=\"main.b3d\" " + track_attributes + "/></scene>");
        ASSERT_TRUE(m_track->loadMainTrack(*m_scene));
        m_track->createPhysicsModel(m_track->getNumberOfSceneNodes());
    }

    /** Kart properties: the game's defaults with the given inner elements of a kart file (version 0:
     *  no models are loaded). */
    const KartProperties* properties(const std::string& inner = "")
    {
        const std::string path = m_dirs.tmp().write(
            "karts/k" + std::to_string(m_properties.size()) + "/kart.xml",
            "<?xml version=\"1.0\"?>\n<kart version=\"0\" name=\"K\">\n" + inner + "\n</kart>\n");
        m_dirs.tmp().write("karts/k" + std::to_string(m_properties.size()) + "/materials.xml",
                           "<materials/>");
        m_properties.emplace_back(new KartProperties(path));
        return m_properties.back().get();
    }

    /** A model-free kart at `start`, initialised as the world does (AI type), in the world. */
    Kart* addKart(const btTransform& start, const KartProperties* p = nullptr)
    {
        m_karts.emplace_back(new ModelFreeKart(p ? p : properties(), start, (unsigned int)m_karts.size()));
        Kart* kart = m_karts.back().get();
        m_world->addKart(kart);
        kart->init(RaceManager::KT_AI);
        return kart;
    }

    /** One frame as the world runs it: every kart's update, then the physics. */
    void step(float dt = kStep)
    {
        for (auto& k : m_karts)
            if (!k->isEliminated())
                k->update(dt);
        m_world->getPhysics()->update(dt);
    }
    void run(float seconds)
    {
        const int steps = (int)std::lround(seconds / kStep);
        for (int i = 0; i < steps; i++)
            step();
    }

    static btTransform at(const btVector3& position,
                          const btQuaternion& rotation = btQuaternion::getIdentity())
    {
        return btTransform(rotation, position);
    }

    std::unique_ptr<Track> m_track;
    std::unique_ptr<KartWorld> m_world;
    std::unique_ptr<XMLNode> m_scene;
    std::vector<std::unique_ptr<KartProperties>> m_properties;
    std::vector<std::unique_ptr<Kart>> m_karts;
};
/** The shipped kart manager over the repository's karts, for one test. */
class ShippedKartTest : public KartTest
{
protected:
    /** The slope of the generated track (radians). */
    virtual float slope() const { return 0.0f; }
    void SetUp() override
    {
        KartTest::SetUp();
        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
        KartPropertiesManager::addKartSearchDir(TestEnv::repositoryDataDir() + "/karts/");
        kart_properties_manager->loadAllKarts(false);
        makeTrack(slope());
    }
    void TearDown() override
    {
        // The karts go first, then the kart types (their textures), then the driver.
        m_shipped.clear();
        if (m_world)
            m_world->clearKarts();
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
        KartTest::TearDown();
    }
    Kart* shippedKart(const std::string& ident, const btTransform& start)
    {
        m_shipped.emplace_back(new Kart(ident, (unsigned int)m_shipped.size(), 1, start));
        Kart* kart = m_shipped.back().get();
        m_world->addKart(kart);
        kart->init(RaceManager::KT_AI);
        return kart;
    }
    void runShipped(float seconds)
    {
        for (int i = 0; i < (int)std::lround(seconds / kStep); i++)
        {
            for (auto& k : m_shipped)
                k->update(kStep);
            m_world->getPhysics()->update(kStep);
        }
    }
    std::vector<std::unique_ptr<Kart>> m_shipped;
};
} // namespace KartTestEnv
