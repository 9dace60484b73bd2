// Test helper: a loaded track with physics, sounds, materials and items for the track object tests.
#pragma once

#include "audio/audio_test_env.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/particle_kind_manager.hpp"
#include "guiengine/modaldialog.hpp"
#include "io/xml_node.hpp"
#include "items/item_manager.hpp"
#include "physics/physics.hpp"
#include "physics/triangle_mesh.hpp"
#include "race/race_manager.hpp"
#include "race/soccer_world.hpp"
#include "states_screens/race_gui_base.hpp"
#include "tracks/track.hpp"
#include "tracks/track_object.hpp"
#include "tracks/track_object_manager.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace TrackObjectTestEnv
{
/** A unit cube as a Wavefront file, which the engine loads without any of our tools. */
inline const char* CUBE_OBJ = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                              "f 1 2 3 4\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
/** A box from (-2, 0, -1) to (2, 2, 3): 4 wide, 2 high, 4 deep, centred at (0, 1, 1). (The engine's
 *  Wavefront loader mirrors x, which this box does not notice.) */
inline const char* BOX_OBJ =
    "v -2 0 -1\nv 2 0 -1\nv 2 2 -1\nv -2 2 -1\nv -2 0 3\nv 2 0 3\nv 2 2 3\nv -2 2 3\n"
    "f 1 2 3 4\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";

/** A race display that counts how often its messages were cleared. */
class CountingRaceGUI : public RaceGUIBase
{
public:
    void clearAllMessages() override { m_cleared++; }
    int m_cleared = 0;
};

/** The running world of the tests: it names the test's track (so meshes are looked for in its
 *  folder) and owns a physics world over (-100, -100, -100) to (100, 100, 100). */
class TestWorld : public SoccerWorld
{
public:
    explicit TestWorld(Track* track, const std::string& ident = "STANDARD")
    {
        m_track = track;
        m_ident = ident;
        m_physics = new Physics();
        m_physics->init(Vec3(-100.0f), Vec3(100.0f));
    }
    ~TestWorld() override { delete m_physics; }
    void setRaceGUI(RaceGUIBase* gui) { m_race_gui = gui; }
};

/** Fresh game folders with a track "scenery" (holding cube.obj, box.obj and hum.ogg) that is
 *  loaded in a running world; the sound, material, item and particle managers exist. */
class TrackObjectTest : public AudioTest::Env
{
protected:
    /** The sound list of the test's data folder. */
    virtual void writeSounds() { writeSoundList(AudioTest::twoBeeps()); }

    void SetUp() override
    {
        writeSounds();
        startManagers();
        m_old_effects = UserConfigParams::m_graphical_effects;
        race_manager = new RaceManager();
        race_manager->setNumLocalPlayers(1);
        ItemManager::create();
        material_manager = new MaterialManager();

        m_track_dir = m_data.str() + "data/tracks/scenery/";
        std::filesystem::create_directories(m_track_dir);
        std::ofstream(m_track_dir + "track.xml") << "<track name=\"Scenery\"/>";
        std::ofstream(m_track_dir + "cube.obj") << CUBE_OBJ;
        std::ofstream(m_track_dir + "box.obj") << BOX_OBJ;
        std::filesystem::create_directories(m_data.str() + "data/models");
        std::ofstream(m_data.str() + "data/models/shared_cube.obj") << CUBE_OBJ;
        copyFixture("beep_mono.ogg", m_track_dir, "hum.ogg");
        m_track = std::make_unique<Track>(m_track_dir + "track.xml");
        // While a track loads its folder is searched first for models (and sounds).
        file_manager->pushModelSearchPath(m_track_dir);
        m_world = std::make_unique<TestWorld>(m_track.get());
    }

    void TearDown() override
    {
        GUIEngine::ModalDialog::dismiss();
        m_objects.reset();
        m_ground.reset();
        m_world.reset();
        m_track.reset();
        ParticleKindManager::destroy();
        file_manager->popModelSearchPath();
        delete material_manager;
        material_manager = nullptr;
        ItemManager::destroy();
        delete race_manager;
        race_manager = nullptr;
        UserConfigParams::m_graphical_effects = m_old_effects;
    }

    /** Parses a scene text; the tree lives as long as the test (or the next call). */
    const XMLNode& scene(const std::string& objects)
    {
        const std::string path = m_data.write("scene.xml", "<scene>\n" + objects + "</scene>\n");
        m_scene = std::make_unique<XMLNode>(path);
        return *m_scene;
    }

    /** Hands every child of the scene to a new manager; returns what the error stream got. */
    std::string load(const std::string& objects)
    {
        m_objects.reset();
        const XMLNode& root = scene(objects);
        m_objects = std::make_unique<TrackObjectManager>();
        testing::internal::CaptureStderr();
        for (unsigned int i = 0; i < root.getNumNodes(); i++)
            m_objects->add(*root.getNode(i));
        m_objects->init();
        return testing::internal::GetCapturedStderr();
    }

    /** A flat square of track at height y (200 across) in the physics world, with a material. */
    void addGround(float y, const Material* material = nullptr)
    {
        m_ground = std::make_unique<TriangleMesh>();
        const btVector3 up(0, 1, 0);
        const float s = 99.0f;
        m_ground->addTriangle(btVector3(-s, y, -s), btVector3(-s, y, s), btVector3(s, y, s), up, up, up,
                              material);
        m_ground->addTriangle(btVector3(-s, y, -s), btVector3(s, y, s), btVector3(s, y, -s), up, up, up,
                              material);
        m_ground->createPhysicalBody();
    }

    /** Steps the physics and the objects for `seconds` at 60 frames a second. */
    void run(float seconds)
    {
        const int frames = int(seconds * 60.0f + 0.5f);
        for (int i = 0; i < frames; i++)
        {
            m_world->getPhysics()->update(1.0f / 60.0f);
            m_objects->update(1.0f / 60.0f);
        }
    }

    TrackObject* object(unsigned int i) { return m_objects->getObjects().get(i); }

    irr::scene::ISceneManager* smgr() { return irr_driver->getSceneManager(); }

    std::string m_track_dir;
    std::unique_ptr<Track> m_track;
    std::unique_ptr<TestWorld> m_world;
    std::unique_ptr<XMLNode> m_scene;
    std::unique_ptr<TrackObjectManager> m_objects;
    std::unique_ptr<TriangleMesh> m_ground;
    bool m_old_effects = true;
};

inline void expectVector(const irr::core::vector3df& expected, const irr::core::vector3df& actual)
{
    EXPECT_NEAR(expected.X, actual.X, 1e-4f);
    EXPECT_NEAR(expected.Y, actual.Y, 1e-4f);
    EXPECT_NEAR(expected.Z, actual.Z, 1e-4f);
}
} // namespace TrackObjectTestEnv
