// Tests of loading a track for a race from its scene file, the track during a race and its
// clean-up: with small fixture tracks for the scene elements and bad input, and with every
// shipped track on the null device.
#include "tracks/track.hpp"

#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "graphics/camera_test_env.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/lod_node.hpp"
#include "graphics/material.hpp"
#include "graphics/material_manager.hpp"
#include "graphics/material_test_env.hpp"
#include "graphics/per_camera_node.hpp"
#include "graphics/rain.hpp"
#include "items/item.hpp"
#include "items/item_manager.hpp"
#include "karts/kart_properties.hpp"
#include "physics/physical_object.hpp"
#include "physics/physics.hpp"
#include "physics/qvr_dynamics_world.hpp"
#include "physics/triangle_mesh.hpp"
#include "progression/challenge_data.hpp"
#include "config/player_profile.hpp"
#include "progression/challenge.hpp"
#include "progression/game_slot.hpp"
#include "progression/unlock_manager.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "tracks/b3d_fixture.hpp"
#include "tracks/check_manager.hpp"
#include "tracks/quad.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/track_load_env.hpp"
#include "tracks/track_object.hpp"
#include "tracks/track_object_manager.hpp"
#include "support/driveline_text.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace irr;
using B3dFixture::Group;
using B3dFixture::square;
using B3dFixture::Vertex;
using MaterialTestEnv::stdoutOf;

namespace
{
/** A world whose bonus boxes can be switched off. */
class ItemWorld : public TrackLoadEnv::LoadWorld
{
public:
    using LoadWorld::LoadWorld;
    bool haveBonusBoxes() const override { return m_bonus_boxes; }
    bool m_bonus_boxes = true;
};

/** A track object that records the explosions it is told about. */
class ExplosionObject : public TrackObject
{
public:
    ExplosionObject(std::vector<std::string>* log, const std::string& name, PhysicalObject* body)
        : TrackObject(core::vector3df(0, 0, 0), core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), "static",
                      nullptr),
          m_log(log), m_name(name)
    {
        m_rigid_body = body;
    }
    ~ExplosionObject() override { m_rigid_body = nullptr; }
    void handleExplosion(const Vec3&, bool direct_hit) override
    {
        m_log->push_back(m_name + (direct_hit ? " direct" : " secondary"));
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

/** A fixture arena "test": a 100 x 100 road square at height 0 and a small box, with a
 *  materials file; each test writes its own scene file. */
class TrackLoadTest : public MaterialTestEnv::MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        race_manager = new RaceManager();
        race_manager->setNumKarts(1);
        m_dir = m_dirs.tmp().str() + "tracks/test/";
        m_dirs.tmp().write("tracks/test/track.xml", "<track name=\"Test\" arena=\"true\"/>");
        m_dirs.tmp().write("tracks/test/materials.xml",
                           "<materials><material name=\"road.tga\"/></materials>");
        for (const char* t :
             {"road.tga", "sky1.tga", "sky2.tga", "sky3.tga", "sky4.tga", "sky5.tga", "sky6.tga"})
            B3dFixture::writeTexture(m_dir + t);
        std::vector<Vertex> vertices;
        std::vector<Group> groups{{"road.tga", square(vertices, 0, 0, 100, 0)}};
        B3dFixture::writeMesh(m_dir + "main.b3d", vertices, groups);
        std::vector<Vertex> box;
        std::vector<Group> box_groups{{"road.tga", square(box, 0, 0, 4, 0)}};
        B3dFixture::writeMesh(m_dir + "box.b3d", box, box_groups);
        m_track = std::make_unique<Track>(m_dir + "track.xml");
        m_world = std::make_unique<ItemWorld>(m_track.get());
    }

    void TearDown() override
    {
        m_track->cleanup();
        m_world.reset();
        m_track.reset();
        delete unlock_manager;
        delete race_manager;
        MaterialTest::TearDown();
    }

    /** Writes the scene file with the given children of "scene" (the main model comes first
     *  unless `with_track` is false) and loads it. */
    void load(const std::string& children, const std::string& track_children = "", bool with_track = true)
    {
        writeScene(children, track_children, with_track);
        m_track->loadTrackModel(false, 0);
    }
    void writeScene(const std::string& children, const std::string& track_children = "",
                    bool with_track = true)
    {
        m_dirs.tmp().write(
            "tracks/test/scene.xml",
            "<scene>" +
                (with_track ? "<track model=\"main.b3d\">" + track_children + "</track>" : std::string()) +
                children + "</scene>");
    }

    /** The items placed so far. */
    std::vector<const Item*> items() const
    {
        std::vector<const Item*> out;
        if (ItemManager::get())
            for (unsigned int i = 0; i < ItemManager::get()->getNumberOfItems(); i++)
                out.push_back(ItemManager::get()->getItem(i));
        return out;
    }

    std::string m_dir;
    std::unique_ptr<Track> m_track;
    std::unique_ptr<ItemWorld> m_world;
};
} // namespace

TEST_F(TrackLoadTest, StartPositionsFromTheSceneAreBoundedAndLookedUpSafely)
{
    const std::string out = stdoutOf(
        [&]
        {
            load(R"(<start x="1" z="2" h="90"/>
                <start x="3" z="4"/>
                <start position="5" x="7"/>
                <start position="4000000000" x="9"/>)");
        });
    EXPECT_NE(out.find("Start position 4000000000"), std::string::npos) << out;
    ASSERT_EQ(m_track->getNumberOfStartPositions(), 6u);
    EXPECT_EQ(m_track->getStartTransform(0).getOrigin(), btVector3(1, 0, 2));
    EXPECT_EQ(m_track->getStartTransform(1).getOrigin(), btVector3(3, 0, 4));
    EXPECT_EQ(m_track->getStartTransform(5).getOrigin(), btVector3(7, 0, 0));
    // Entries no element set stay the identity, as does an index past the list.
    EXPECT_EQ(m_track->getStartTransform(3).getOrigin(), btVector3(0, 0, 0));
    EXPECT_EQ(m_track->getStartTransform(100).getOrigin(), btVector3(0, 0, 0));
    // "h" turns about the vertical axis: forward (z) becomes x.
    const btVector3 forward = m_track->getStartTransform(0).getBasis() * btVector3(0, 0, 1);
    EXPECT_NEAR(forward.getX(), 1.0f, 1e-5);
    EXPECT_NEAR(forward.getZ(), 0.0f, 1e-5);
}

TEST_F(TrackLoadTest, StartPositionsUpTo255AreKeptAndAReloadKeepsNoneOfTheOldOnes)
{
    std::string out = stdoutOf([&] { load(R"(<start position="255" x="5"/><start position="256" x="6"/>)"); });
    EXPECT_NE(out.find("Start position 256"), std::string::npos) << out;
    EXPECT_EQ(out.find("Start position 255"), std::string::npos) << out;
    ASSERT_EQ(m_track->getNumberOfStartPositions(), 256u);
    EXPECT_EQ(m_track->getStartTransform(255).getOrigin(), btVector3(5, 0, 0));

    // The same track loaded again with fewer start positions has only those.
    m_track->cleanup();
    out = stdoutOf([&] { load(R"(<start x="1"/><start x="2"/>)"); });
    ASSERT_EQ(m_track->getNumberOfStartPositions(), 2u) << out;
    EXPECT_EQ(m_track->getStartTransform(1).getOrigin(), btVector3(2, 0, 0));
    EXPECT_EQ(m_track->getStartTransform(255).getOrigin(), btVector3(0, 0, 0));
}

TEST_F(TrackLoadTest, ItemsAreDroppedOntoTheGroundAsAsked)
{
    const std::string out = stdoutOf(
        [&]
        {
            load(R"(<banana x="10" y="3" z="10"/>
                <small-nitro x="11" y="3" z="10" drop="false"/>
                <big-nitro x="12" z="10" drop="false"/>
                <item x="13" y="3" z="10"/>
                <easter-egg x="14" y="3" z="10"/>
                <banana x="500" y="3" z="500"/>
                <item x="15" y="-0.05" z="10"/>)");
        });
    EXPECT_NE(out.find("Found easter egg in non-easter-egg mode - ignored."), std::string::npos) << out;
    const std::vector<const Item*> placed = items();
    ASSERT_EQ(placed.size(), 6u);
    struct Expected
    {
        Item::ItemType type;
        float x, y;
    };
    const Expected expected[] = {{Item::ITEM_BANANA, 10, 0},
                                 {Item::ITEM_NITRO_SMALL, 11, 3},
                                 {Item::ITEM_NITRO_BIG, 12, 1000},
                                 {Item::ITEM_BONUS_BOX, 13, 0},
                                 {Item::ITEM_BANANA, 500, 3},
                                 {Item::ITEM_BONUS_BOX, 15, 0}}; // placed a little below the road
    for (size_t i = 0; i < placed.size(); i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(placed[i]->getType(), expected[i].type);
        EXPECT_FLOAT_EQ(placed[i]->getXYZ().getX(), expected[i].x);
        EXPECT_NEAR(placed[i]->getXYZ().getY(), expected[i].y, 1e-4);
    }

    // Without bonus boxes the "item" element places nothing, and says nothing.
    m_track->cleanup();
    m_world->m_bonus_boxes = false;
    const std::string quiet = stdoutOf([&] { load(R"(<item x="13" y="3" z="10"/>)"); });
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(quiet.find("item"), std::string::npos) << quiet;

    // In an egg hunt the egg is placed.
    m_track->cleanup();
    race_manager->setMinorMode(RaceManager::MINOR_MODE_EASTER_EGG);
    load(R"(<easter-egg x="14" y="3" z="10"/>)");
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0]->getType(), Item::ITEM_EASTER_EGG);
}

TEST_F(TrackLoadTest, SunSkyFogLightsWeatherAndSubtitlesAreRead)
{
    load(
        R"(<sun xyz="0 10 0" ambient="10 20 30" sun-diffuse="200 100 50" fog="true" fog-color="1 2 3" fog-start="5" fog-end="50"/>
            <sky-box texture="sky1.tga sky2.tga sky3.tga sky4.tga sky5.tga sky6.tga"/>
            <camera far="321"/>
            <light xyz="1 2 3" color="255 0 0" distance="7"/>
            <light xyz="4 5 6"/>
            <weather type="rain"/>
            <subtitles>
              <subtitle from="1" to="10" text="Hello"/>
              <subtitle from="11" text="dropped"/>
            </subtitles>)");
    ASSERT_NE(m_track->getSunNode(), nullptr);
    const core::vector3df sun = m_track->getSunRotation();
    EXPECT_NEAR(sun.X, 90.0f, 1e-3);
    EXPECT_NEAR(sun.Y, 0.0f, 1e-3);
    EXPECT_NEAR(sun.Z, 0.0f, 1e-3);
    EXPECT_EQ(m_track->getSunNode()->getLightType(), video::ELT_DIRECTIONAL);
    EXPECT_TRUE(m_track->isFogEnabled());
    EXPECT_EQ(m_track->getFogColor(), video::SColor(255, 1, 2, 3));
    EXPECT_EQ(m_track->getSkyType(), Track::SKY_BOX);
    EXPECT_FLOAT_EQ(m_track->getCameraFar(), 321.0f);
    EXPECT_EQ(m_track->getNumberOfLights(), 2u);
    EXPECT_EQ(m_track->getWeatherType(), Track::WEATHER_RAIN);
    ASSERT_EQ(m_track->getSubtitles().size(), 1u);
    EXPECT_EQ(m_track->getSubtitles()[0].m_text, core::stringw(L"Hello"));
    // The main model and the sky box are the scene nodes; the sky box does not collide.
    EXPECT_EQ(m_track->getNumberOfSceneNodes(), 2u);
    EXPECT_EQ(m_track->getSceneNode(1)->getType(), scene::ESNT_SKY_BOX);
    EXPECT_EQ(m_track->getTriangleMesh()->getNumTriangles(), 2);
    EXPECT_EQ(irr_driver->getSceneManager()->getAmbientLight().toSColor(), video::SColor(255, 10, 20, 30));

    // The sun at the origin has a fixed turn.
    m_track->cleanup();
    load(R"(<sun xyz="0 0 0"/>)");
    EXPECT_EQ(m_track->getSunRotation(), core::vector3df(180, 45, 45));
    EXPECT_EQ(m_track->getNumberOfLights(), 0u);
    EXPECT_EQ(m_track->getWeatherType(), Track::WEATHER_NONE);
}

TEST_F(TrackLoadTest, ACameraOnARainyTrackOwnsRainOnlyWithWeatherEffectsOn)
{
    const bool weather_effects = UserConfigParams::m_weather_effects;
    const bool graphical_effects = UserConfigParams::m_graphical_effects;
    struct Case
    {
        const char* weather;
        bool weather_effects;
        bool rain;
    };
    for (const Case& c : {Case{R"(<weather type="rain"/>)", true, true},
                          Case{R"(<weather type="rain"/>)", false, false},
                          Case{"", true, false}})
    {
        SCOPED_TRACE(std::string(c.weather) + (c.weather_effects ? " on" : " off"));
        m_track->cleanup();
        load(c.weather);
        UserConfigParams::m_weather_effects = c.weather_effects;
        UserConfigParams::m_graphical_effects = true;
        scene::ISceneNode* root = irr_driver->getSceneManager()->getRootSceneNode();
        const u32 children = root->getChildren().size();

        CameraTest::CameraKart kart(nullptr);
        kart.place(Vec3(10, 2, 10));
        auto camera = std::make_unique<Camera>(0, &kart);
        // The camera node, and five rings when it rains.
        EXPECT_EQ(children + 1 + (c.rain ? Rain::RAIN_RING_COUNT : 0), root->getChildren().size());
        const Rain* rain = camera->getRain();
        ASSERT_EQ(c.rain, rain != nullptr);
        if (rain)
        {
            for (int i = 0; i < Rain::RAIN_RING_COUNT; i++)
                EXPECT_EQ(camera->getCameraSceneNode(), rain->getRingNode(i)->getCamera());

            // The rain moves with the camera and falls while it is updated.
            const float y_offset = rain->getYOffset(1);
            camera->update(0.1f);
            const core::vector3df at = camera->getCameraSceneNode()->getPosition();
            EXPECT_NE(core::vector3df(0, 0, 0), at);
            for (int i = 0; i < Rain::RAIN_RING_COUNT; i++)
                EXPECT_EQ(at, rain->getRingNode(i)->getNode()->getPosition());
            EXPECT_NE(y_offset, rain->getYOffset(1));

            // Without animated effects the rain stands still.
            UserConfigParams::m_graphical_effects = false;
            kart.place(Vec3(-20, 2, 5));
            camera->update(0.1f);
            EXPECT_NE(at, camera->getCameraSceneNode()->getPosition());
            EXPECT_EQ(at, rain->getRingNode(0)->getNode()->getPosition());
        }
        // The camera takes its node and its rain out of the scene (ASan reports what stays).
        camera.reset();
        EXPECT_EQ(children, root->getChildren().size());
    }
    UserConfigParams::m_weather_effects = weather_effects;
    UserConfigParams::m_graphical_effects = graphical_effects;
}

TEST_F(TrackLoadTest, BadElementsAreReportedAndTheRaceStillLoads)
{
    std::vector<Vertex> water;
    std::vector<Group> water_groups{{"road.tga", square(water, 0, 0, 10, -1)}};
    B3dFixture::writeMesh(m_dir + "water.b3d", water, water_groups);
    const std::string out = stdoutOf(
        [&]
        {
            load(R"(<sky-box texture="sky1.tga sky2.tga sky3.tga sky4.tga sky5.tga"/>
                <weather type="snowstorm"/>
                <weather/>
                <water model="water.b3d" time="0"/>
                <water model="nowhere.b3d"/>
                <strange-thing/>)");
        });
    const std::string in_scene = "in '" + m_dir + "scene.xml'.";
    for (const char* message :
         {"A skybox needs 6 textures, but 5 are specified", in_scene.c_str(), "Unknown weather type : 'snowstorm'",
          "Bad weather node found - ignored.", "Wave-speed or time is 0, resetting it to the default.",
          "Water model 'water' in 'nowhere.b3d' not found, ignored.",
          "While loading track 'test', element 'strange-thing' was met but is unknown."})
        EXPECT_NE(out.find(message), std::string::npos) << message << "\n" << out;
    EXPECT_EQ(m_track->getSkyType(), Track::SKY_NONE);
    EXPECT_EQ(m_track->getWeatherType(), Track::WEATHER_NONE);
    // Main model and water; the water collides with its material.
    ASSERT_EQ(m_track->getNumberOfSceneNodes(), 2u);
    EXPECT_EQ(m_track->getTriangleMesh()->getNumTriangles(), 4);
    ASSERT_NE(m_track->getTriangleMesh()->getBody(), nullptr);
}

TEST_F(TrackLoadTest, AFailedLoadRestoresWhatItChangedAndReportsTheFile)
{
    const unsigned int materials_before = material_manager->getNumMaterials();
    struct Case
    {
        const char* scene;
        const char* message;
    };
    const Case cases[] = {
        {"", "No track model defined in '"},
        {"\x01\x02 not xml", "No track model defined in '"},
        {"<notascene/>", "No track model defined in '"},
        {"<scene><light xyz=\"1 1 1\"/></scene>", "has no 'track' element"},
        {"<scene><light xyz=\"1 1 1\"/><track model=\"gone.b3d\"/></scene>", "Main track model 'gone.b3d'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scene);
        m_dirs.tmp().write("tracks/test/scene.xml", c.scene);
        try
        {
            m_track->loadTrackModel(false, 0);
            ADD_FAILURE() << "the load must fail";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // The track's folder is no longer searched, its materials are gone, and nothing of the
        // race state is left.
        EXPECT_EQ(file_manager->getTextureFile("sky1.tga"), "");
        EXPECT_EQ(material_manager->getNumMaterials(), materials_before);
        EXPECT_EQ(irr_driver->getTextureErrorMessage(), "");
        EXPECT_EQ(CheckManager::m_check_manager, nullptr);
        EXPECT_EQ(ItemManager::get(), nullptr);
        EXPECT_EQ(m_track->getNumberOfLights(), 0u);
        EXPECT_EQ(m_track->getNumberOfSceneNodes(), 0u);
        EXPECT_EQ(m_track->getTrackObjectManager(), nullptr);
    }
    // And the game can load the track again.
    load("");
    EXPECT_NE(m_track->getTriangleMesh()->getBody(), nullptr);
}

TEST_F(TrackLoadTest, CleanupClearsTheRaceStateAndRestoresSearchPathsAndMaterials)
{
    const unsigned int materials_before = material_manager->getNumMaterials();
    load(R"(<light xyz="1 2 3"/><sky-dome texture="sky1.tga"/><checks/>)");
    // The track's folder is searched while loading only: the sky texture was found there.
    EXPECT_EQ(m_track->getSkyType(), Track::SKY_DOME);
    EXPECT_EQ(m_track->getNumberOfSceneNodes(), 2u);
    EXPECT_EQ(file_manager->getTextureFile("sky1.tga"), "");
    EXPECT_GT(material_manager->getNumMaterials(), materials_before);
    EXPECT_NE(CheckManager::m_check_manager, nullptr);
    EXPECT_NE(ItemManager::get(), nullptr);
    scene::ISceneNode* root = irr_driver->getSceneManager()->getRootSceneNode();
    EXPECT_GE(root->getChildren().size(), 4u); // main model, sky dome, sun, light

    m_track->cleanup();
    EXPECT_EQ(QuadGraph::m_quad_graph, nullptr);
    EXPECT_EQ(CheckManager::m_check_manager, nullptr);
    EXPECT_EQ(ItemManager::get(), nullptr);
    EXPECT_EQ(m_track->getNumberOfSceneNodes(), 0u);
    EXPECT_EQ(m_track->getNumberOfLights(), 0u);
    EXPECT_EQ(m_track->getSunNode(), nullptr);
    EXPECT_EQ(m_track->getTriangleMesh(), nullptr);
    EXPECT_EQ(material_manager->getNumMaterials(), materials_before);
    EXPECT_EQ(file_manager->getTextureFile("sky1.tga"), "");
    EXPECT_TRUE(root->getChildren().empty());
}

TEST_F(TrackLoadTest, ExplosionsReachTheObjectsTheyShould)
{
    load("");
    std::vector<std::string> log;
    // Bodies that only stand for an object (the explosion compares them, nothing more).
    struct Body : PhysicalObject
    {
        Body() : PhysicalObject(Settings()) {}
    };
    Body hit, other;
    m_track->getTrackObjectManager()->insertObject(new ExplosionObject(&log, "hit", &hit));
    m_track->getTrackObjectManager()->insertObject(new ExplosionObject(&log, "other", &other));
    m_track->getTrackObjectManager()->insertObject(new ExplosionObject(&log, "plain", nullptr));

    m_track->handleExplosion(Vec3(0, 0, 0), &hit, false);
    EXPECT_EQ(log, (std::vector<std::string>{"hit direct"}));
    log.clear();
    m_track->handleExplosion(Vec3(0, 0, 0), &hit, true);
    EXPECT_EQ(log, (std::vector<std::string>{"hit direct", "other secondary", "plain secondary"}));
    log.clear();
    m_track->handleExplosion(Vec3(0, 0, 0), nullptr, false);
    EXPECT_TRUE(log.empty());
}

TEST_F(TrackLoadTest, UpdateAdvancesTheSkyAnimation)
{
    load(R"(<sky-dome texture="sky1.tga" speed-x="0.5" speed-y="0.25"/>)");
    ASSERT_EQ(m_track->getNumberOfSceneNodes(), 2u);
    scene::ISceneNode* dome = m_track->getSceneNode(1);
    ASSERT_EQ(dome->getType(), scene::ESNT_SKY_DOME);
    m_track->update(1.0f);
    // A texture matrix moves the texture by its elements 8 and 9.
    const core::matrix4& moved = dome->getMaterial(0).getTextureMatrix(0);
    EXPECT_NEAR(moved[8], 0.5f, 1e-4);
    EXPECT_NEAR(moved[9], 0.25f, 1e-4);
    m_track->reset();
}

// ---- Conditional objects, challenge orbs and force fields ----

namespace
{
class OverworldLoadTest : public TrackLoadTest
{
protected:
    void SetUp() override
    {
        TrackLoadTest::SetUp();
        unlock_manager = new UnlockManager();
        UserConfigParams::m_all_players.push_back(m_player);
        unlock_manager->createSlotsIfNeeded();
        unlock_manager->setCurrentGameSlotId(m_player->getUniqueId());
        addChallenge("c1", "test", 0);
        addChallenge("c2", "nowhere", 0);
        addChallenge("gate", "test", 8);
        // The installed track "test" (the one under test) shows its road as its picture.
        m_dirs.tmp().write("tracks/test/track.xml",
                           "<track name=\"Test\" arena=\"true\" screenshot=\"road.tga\"/>");
        track_manager = new TrackManager();
        TrackManager::clearTrackSearchPath();
        TrackManager::addTrackSearchDir(m_dirs.tmp().str() + "tracks/");
        track_manager->loadTrackList();
    }
    void TearDown() override
    {
        delete track_manager;
        track_manager = nullptr;
        TrackManager::clearTrackSearchPath();
        UserConfigParams::m_all_players.remove(m_player);
        TrackLoadTest::TearDown();
    }
    /** A single-race challenge made in code (its track need not exist). */
    class CodedChallenge : public ChallengeData
    {
    public:
        CodedChallenge(const std::string& id, const std::string& track, int trophies)
        {
            m_id = id;
            m_version = 2;
            m_track_id = track;
            m_num_trophies = trophies;
        }
    };
    void addChallenge(const std::string& id, const std::string& track, int trophies)
    {
        unlock_manager->addChallenge(std::make_unique<CodedChallenge>(id, track, trophies));
    }
    /** Solves a challenge at easy (8 trophy points) for the current player. */
    static void solve(const std::string& id)
    {
        GameSlot* slot = unlock_manager->getCurrentGameSlot();
        slot->getChallenge(id)->setSolved(RaceManager::DIFFICULTY_EASY);
        slot->computeActive();
    }
    std::unique_ptr<PlayerProfile> m_owned_player = std::make_unique<PlayerProfile>(L"Ann");
    PlayerProfile* m_player = m_owned_player.get();
    /** The number of scene nodes that are level-of-detail nodes named "challenge_orb". */
    unsigned int orbs() const
    {
        unsigned int n = 0;
        for (unsigned int i = 0; i < m_track->getNumberOfSceneNodes(); i++)
        {
            scene::ISceneNode* node = m_track->getSceneNode(i);
            if (node->getType() == static_cast<scene::ESCENE_NODE_TYPE>(MAKE_IRR_ID('l', 'o', 'd', 'n')))
                n++;
        }
        return n;
    }
};
} // namespace

TEST_F(OverworldLoadTest, ChallengeObjectsBecomeTranslucentOrbsWithTheTrackPicture)
{
    const std::string out = stdoutOf(
        [&]
        {
            load("", R"(<static-object model="box.b3d" xyz="10 0 10" challenge="c1"/>
                   <static-object model="box.b3d" xyz="20 0 10" challenge="tutorial"/>
                   <static-object model="box.b3d" xyz="30 0 10" challenge="c2"/>
                   <static-object model="box.b3d" xyz="40 0 10" challenge="unknown"/>)");
        });
    EXPECT_NE(out.find("Cannot find track named <nowhere>"), std::string::npos) << out;
    EXPECT_NE(out.find("Cannot find challenge named <unknown>"), std::string::npos) << out;
    // The unknown challenge is left out; the one without a track stays in the list.
    const std::vector<OverworldChallenge>& list = m_track->getChallengeList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].m_challenge_id, "c1");
    EXPECT_EQ(list[1].m_challenge_id, "tutorial");
    EXPECT_EQ(list[2].m_challenge_id, "c2");
    EXPECT_EQ(list[2].m_position, core::vector3df(30, 0, 10));
    // Orbs for c1 and the tutorial; c2's object stays a plain object.
    EXPECT_EQ(orbs(), 2u);
    EXPECT_EQ(m_track->getNumberOfSceneNodes(), 4u);
    auto* orb = static_cast<LODNode*>(m_track->getSceneNode(1));
    ASSERT_EQ(orb->getAllNodes().size(), 1u);
    EXPECT_EQ(orb->getPosition(), core::vector3df(10, 0, 10));
    scene::ISceneNode* level = orb->getAllNodes()[0];
    ASSERT_NE(level->getMaterial(0).getTexture(0), nullptr);
    EXPECT_NE(std::string(level->getMaterial(0).getTexture(0)->getName().getPath().c_str()).find("road.tga"),
              std::string::npos);
    auto* mesh = static_cast<scene::IMeshSceneNode*>(level)->getMesh();
    EXPECT_EQ(static_cast<video::S3DVertex*>(mesh->getMeshBuffer(0)->getVertices())[0].Color.getAlpha(),
              125u);
    // The orb collides where it stands.
    btVector3 hit;
    const Material* m = nullptr;
    EXPECT_TRUE(
        m_track->getTriangleMesh()->castRay(btVector3(10, 5, 10), btVector3(10, -0.5f, 10), &hit, &m));
    EXPECT_NEAR(hit.getY(), 0.0f, 1e-4);
}

TEST_F(OverworldLoadTest, ForceFieldsStandUntilThePlayerHasTheTrophies)
{
    struct Case
    {
        int points;
        bool shown;
    };
    for (const Case c : {Case{0, true}, Case{8, false}})
    {
        SCOPED_TRACE(c.points);
        if (c.points > 0)
            solve("c1");
        ASSERT_EQ(c.points, unlock_manager->getCurrentGameSlot()->getPoints());
        load("", R"(<static-object model="box.b3d" xyz="100 0 100" challenge="c1"/>
                   <static-object model="box.b3d" xyz="10 0 10" challenge="gate"/>
                   <static-object model="box.b3d" xyz="12 5 10" if="trophies"/>)");
        ASSERT_EQ(m_track->getForceFieldList().size(), 1u);
        const OverworldForceField& field = m_track->getForceFieldList()[0];
        EXPECT_EQ(field.m_is_locked, c.shown);
        EXPECT_EQ(field.m_required_points, 8);
        EXPECT_EQ(field.m_position, core::vector3df(12, 5, 10));
        // The nearest challenge ("gate") holds a copy.
        EXPECT_FALSE(m_track->getChallengeList()[0].m_force_field_set);
        EXPECT_TRUE(m_track->getChallengeList()[1].m_force_field_set);
        EXPECT_EQ(m_track->getChallengeList()[1].m_force_field.m_required_points, 8);
        // Two orbs and the billboard always; the field's model only while it stands.
        EXPECT_EQ(m_track->getNumberOfSceneNodes(), c.shown ? 5u : 4u);
        EXPECT_EQ(m_track->getSceneNode(3)->getType(), scene::ESNT_TEXT);
        m_track->cleanup();
    }
    // A force field before any challenge is refused, not guessed.
    const std::string out = stdoutOf([&] { load("", R"(<static-object model="box.b3d" if="trophies"/>)"); });
    EXPECT_NE(out.find("comes before any challenge"), std::string::npos) << out;
    EXPECT_TRUE(m_track->getForceFieldList().empty());
}

TEST_F(OverworldLoadTest, ObjectsAppearOnlyWhenTheirConditionHolds)
{
    // The challenges c1, c2, gate and the tutorial; "allchallenges" holds when all but one are
    // solved or the tutorial. The conditional objects float 2 m above the main model, so a ray
    // down onto each one's spot tells whether it was loaded.
    const std::string objects = R"(<static-object model="box.b3d" xyz="100 0 0" challenge="c1"/>
                                  <static-object model="box.b3d" xyz="100 0 20" challenge="gate"/>
                                  <static-object model="box.b3d" xyz="100 0 40" challenge="tutorial"/>
                                  <static-object model="box.b3d" xyz="-20 2 0" if="allchallenges"/>
                                  <static-object model="box.b3d" xyz="-20 2 20" ifnot="allchallenges"/>
                                  <static-object model="box.b3d" xyz="-20 2 40" if="moonphase"/>)";
    auto present = [&](float z)
    {
        btVector3 hit;
        const Material* m = nullptr;
        EXPECT_TRUE(m_track->getTriangleMesh()->castRay(btVector3(-20, 5, z), btVector3(-20, -0.5f, z), &hit, &m))
            << "the main model lies under every spot";
        return hit.getY() > 1.5f;
    };
    std::string out = stdoutOf([&] { load("", objects); });
    EXPECT_NE(out.find("Unknown condition <moonphase>"), std::string::npos) << out;
    // Two unsolved of three: not all challenges. An unknown condition loads its object.
    EXPECT_FALSE(present(0)) << "\"if\" before all challenges are solved";
    EXPECT_TRUE(present(20)) << "\"ifnot\" before all challenges are solved";
    EXPECT_TRUE(present(40)) << "unknown condition";
    // Main 2, three orbs 6, "ifnot" 2, unknown 2.
    EXPECT_EQ(m_track->getTriangleMesh()->getNumTriangles(), 12);
    m_track->cleanup();

    solve("c1");
    load("", objects);
    EXPECT_TRUE(present(0)) << "\"if\" once all but one are solved";
    EXPECT_FALSE(present(20)) << "\"ifnot\" once all but one are solved";
    EXPECT_EQ(m_track->getTriangleMesh()->getNumTriangles(), 12);
    m_track->cleanup();

    // Without any challenge, "ifnot allchallenges" objects load and "if" ones do not.
    load("", R"(<static-object model="box.b3d" xyz="-20 2 0" if="allchallenges"/>
               <static-object model="box.b3d" xyz="-20 2 20" ifnot="allchallenges"/>)");
    EXPECT_FALSE(present(0));
    EXPECT_TRUE(present(20));
    EXPECT_EQ(m_track->getTriangleMesh()->getNumTriangles(), 4);
}

// ---- Every shipped track ----

namespace
{
class ShippedTrackLoadTest : public ::testing::TestWithParam<std::string>
{
};

/** Counts of engine objects that must not grow from one race to the next. */
struct EngineCounts
{
    u32 meshes, textures, nodes;
    bool operator==(const EngineCounts& o) const
    {
        return meshes == o.meshes && textures == o.textures && nodes == o.nodes;
    }
};

u32 countNodes(scene::ISceneNode* node)
{
    u32 n = 1;
    for (scene::ISceneNode* child : node->getChildren())
        n += countNodes(child);
    return n;
}

EngineCounts engineCounts()
{
    return {irr_driver->getSceneManager()->getMeshCache()->getMeshCount(),
            irr_driver->getVideoDriver()->getTextureCount(),
            countNodes(irr_driver->getSceneManager()->getRootSceneNode())};
}
} // namespace

TEST_P(ShippedTrackLoadTest, LoadsForARaceAndCleansUpWithoutGrowth)
{
    TrackLoadEnv::ShippedData data;
    RaceManager races;
    race_manager = &races;
    races.setNumKarts(4);
    Track* track = track_manager->getTrack(GetParam());
    ASSERT_NE(track, nullptr);
    if (track->isCutscene())
        GTEST_SKIP() << "a cutscene is watched, not raced (tests/race/cutscene_world_test.cpp plays them)";
    EngineCounts after_first{};
    for (int round = 0; round < 2; round++)
    {
        SCOPED_TRACE(round);
        TrackLoadEnv::LoadWorld world(track);
        track->loadTrackModel(false, 0);

        const bool lap_track = !track->isArena() && !track->isSoccer();
        EXPECT_EQ(QuadGraph::m_quad_graph != nullptr, lap_track);
        EXPECT_GE(track->getNumberOfStartPositions(), lap_track ? 4u : 2u);
        // Every start stands on the ground, within a metre above it.
        for (unsigned int i = 0; i < track->getNumberOfStartPositions(); i++)
        {
            const btVector3 start = track->getStartTransform(i).getOrigin();
            btVector3 hit;
            const Material* m = nullptr;
            ASSERT_TRUE(track->getTriangleMesh()->castRay(start + btVector3(0, 1, 0),
                                                          start - btVector3(0, 5, 0), &hit, &m))
                << "start " << i;
            EXPECT_LT(start.getY() - hit.getY(), 1.0f) << "start " << i;
        }
        // Items lie on the ground.
        ASSERT_NE(ItemManager::get(), nullptr);
        EXPECT_GT(ItemManager::get()->getNumberOfItems(), 0u);
        for (unsigned int i = 0; i < ItemManager::get()->getNumberOfItems(); i++)
        {
            const Vec3& xyz = ItemManager::get()->getItem(i)->getXYZ();
            btVector3 hit;
            const Material* m = nullptr;
            ASSERT_TRUE(track->getTriangleMesh()->castRay(xyz + btVector3(0, 0.05f, 0),
                                                          xyz - btVector3(0, 0.05f, 0), &hit, &m))
                << "item " << i;
        }
        EXPECT_EQ(track->getSkyType(), Track::SKY_DOME);
        ASSERT_NE(track->getSunNode(), nullptr);
        EXPECT_NE(track->getSunRotation(), core::vector3df(0, 0, 0));
        ASSERT_NE(track->getTriangleMesh()->getBody(), nullptr);
        EXPECT_GT(track->getTriangleMesh()->getNumTriangles(), 10000);
        EXPECT_NE(CheckManager::m_check_manager, nullptr);
        // Lap tracks have end cameras round the lap; arenas have none.
        if (lap_track)
            EXPECT_GE(Camera::m_end_cameras.size(), 2u);
        else
            EXPECT_EQ(Camera::m_end_cameras.size(), 0u);
        // No race display here, so no mini-map: the scales say so.
        EXPECT_EQ(track->getMiniMapXScale(), 0.0f);
        EXPECT_EQ(track->getMiniMapYScale(), 0.0f);

        track->update(1.0f / 60.0f);
        track->reset();
        track->cleanup();
        EXPECT_EQ(QuadGraph::m_quad_graph, nullptr);
        EXPECT_EQ(CheckManager::m_check_manager, nullptr);
        EXPECT_EQ(track->getNumberOfSceneNodes(), 0u);
        if (round == 0)
            after_first = engineCounts();
        else
            EXPECT_TRUE(engineCounts() == after_first)
                << "meshes " << engineCounts().meshes << " vs " << after_first.meshes << ", textures "
                << engineCounts().textures << " vs " << after_first.textures << ", nodes "
                << engineCounts().nodes << " vs " << after_first.nodes;
    }
    race_manager = nullptr;
}

namespace
{
std::string where(const btVector3& p)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%.2f, %.2f, %.2f)", p.getX(), p.getY(), p.getZ());
    return text;
}
} // namespace

// The result screen watches the karts after the finish through the track's end cameras: each
// must stand in the open air and see the road beside it, not the inside of a hill, and the first
// one, in use as the karts cross the line, the lap line.
TEST_P(ShippedTrackLoadTest, EndCamerasStandAboveTheGroundAndSeeTheRoadAndTheFinish)
{
    TrackLoadEnv::ShippedData data;
    RaceManager races;
    race_manager = &races;
    races.setNumKarts(4);
    Track* track = track_manager->getTrack(GetParam());
    ASSERT_NE(track, nullptr);
    if (track->isCutscene())
        GTEST_SKIP() << "a cutscene has its own camera";
    {
        TrackLoadEnv::LoadWorld world(track);
        track->loadTrackModel(false, 0);
        if (QuadGraph::m_quad_graph)
        {
            const TriangleMesh* mesh = track->getTriangleMesh();
            const QuadGraph* graph = QuadGraph::m_quad_graph;
            const btVector3 up(0, 1, 0);
            // The karts cross the lap line at the start of the first quad; they are about a
            // metre high.
            const btVector3 finish = graph->getQuadOfNode(0).getCenter() + up;
            EXPECT_FALSE(Camera::m_end_cameras.empty());
            for (size_t c = 0; c < Camera::m_end_cameras.size(); c++)
            {
                const btVector3 camera = Camera::m_end_cameras[c].m_position;
                SCOPED_TRACE("end camera " + std::to_string(c) + " at " + where(camera));
                btVector3 road = graph->getQuadOfNode(0).getCenter();
                for (unsigned int j = 1; j < graph->getNumNodes(); j++)
                {
                    const btVector3 centre = graph->getQuadOfNode(j).getCenter();
                    if ((centre - camera).length2() < (road - camera).length2())
                        road = centre;
                }
                road += up;
                btVector3 hit;
                const Material* material = nullptr;
                EXPECT_FALSE(mesh->castRay(camera, camera + 300.0f * up, &hit, &material))
                    << "the camera is under the ground: a surface above it at " << where(hit);
                EXPECT_TRUE(mesh->castRay(camera, camera - 100.0f * up, &hit, &material))
                    << "no ground under the camera";
                EXPECT_FALSE(mesh->castRay(camera, road, &hit, &material))
                    << "the view of the road at " << where(road) << " is blocked at " << where(hit);
                if (c == 0)
                {
                    EXPECT_FALSE(mesh->castRay(camera, finish, &hit, &material))
                        << "the view of the lap line at " << where(finish) << " is blocked at " << where(hit);
                }
            }
        }
        else
            EXPECT_TRUE(Camera::m_end_cameras.empty()) << "a track without laps has no end cameras";
        track->cleanup();
    }
    race_manager = nullptr;
}

// After the finish the kart drives on round the lap behind the result screen, and the end cameras
// watch it: the camera in use (the first one at the finish, then each one the kart comes near)
// must see the kart all the way, without the ground, a wall or a house in front of its driver,
// and from no farther than the fog lets a kart show.
TEST_P(ShippedTrackLoadTest, EndCamerasKeepTheKartInSightAllRoundTheLap)
{
    TrackLoadEnv::ShippedData data;
    RaceManager races;
    race_manager = &races;
    races.setNumKarts(4);
    Track* track = track_manager->getTrack(GetParam());
    ASSERT_NE(track, nullptr);
    if (track->isCutscene())
        GTEST_SKIP() << "a cutscene has its own camera";
    if (GetParam() == "overworld")
        GTEST_SKIP() << "nobody finishes a race on the overworld";
    TrackLoadEnv::LoadWorld world(track);
    track->loadTrackModel(false, 0);
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    if (!graph)
    {
        track->cleanup();
        race_manager = nullptr;
        GTEST_SKIP() << "an arena has no laps and no end cameras";
    }
    {
        KartProperties properties;
        const auto xml = TestEnv::parseXmlText("<kart><camera distance=\"2\"/></kart>", "kart.xml");
        properties.getAllData(xml.get());
        CameraTest::CameraKart kart(&properties);
        const btVector3 up(0, 1, 0);
        // The karts follow the driveline's first successors from the lap line, twice round.
        std::vector<unsigned int> road;
        unsigned int node = 0;
        for (unsigned int k = 0; k < 2 * graph->getNumNodes() && graph->getNode(node).getNumberOfSuccessors() > 0; k++)
        {
            road.push_back(node);
            node = (unsigned int)graph->getNode(node).getSuccessor(0);
            if (node == 0 && k >= graph->getNumNodes())
                break;
        }
        ASSERT_GT(road.size(), 10u);
        // Every metre or so between the centres of the quads.
        std::vector<std::pair<Vec3, float>> places;
        for (size_t k = 0; k + 1 < road.size(); k++)
        {
            const Vec3 here = graph->getNode(road[k]).getCenter();
            const Vec3 ahead = graph->getNode(road[k + 1]).getCenter();
            const float heading = std::atan2(ahead.getX() - here.getX(), ahead.getZ() - here.getZ());
            const int steps = std::max(1, (int)std::ceil((ahead - here).length()));
            for (int i = 0; i < steps; i++)
            {
                // On the road's surface: over a crest the line between two centres runs below it.
                Vec3 place = here + (ahead - here) * ((float)i / (float)steps);
                btVector3 ground;
                const Material* material = nullptr;
                if (track->getTriangleMesh()->castRay(place + 3.0f * up, place - 3.0f * up, &ground, &material))
                    place = ground;
                places.emplace_back(place, heading);
            }
        }
        kart.place(places[0].first, places[0].second);
        Camera camera(0, &kart);
        camera.setMode(Camera::CM_FINAL);
        const float fog_end = track->getFogEnd();
        int blocked = 0, too_far = 0;
        std::string first_fault;
        for (size_t k = 0; k < places.size(); k++)
        {
            kart.place(places[k].first, places[k].second);
            camera.update(1.0f / 60.0f);
            const btVector3 eye = Vec3(camera.getCameraSceneNode()->getPosition());
            const btVector3 target = Vec3(camera.getCameraSceneNode()->getTarget());
            // The driver's head: a kart half hidden behind a crest still shows.
            const btVector3 kart_head = kart.getXYZ() + 0.9f * up;
            ASSERT_LT((target - kart.getXYZ()).length(), 0.01f) << "the camera looks at the kart";
            // The last metre is the kart's own room (the driveline's centres cut the bends over
            // the kerbs).
            const float distance = (kart_head - eye).length();
            const btVector3 before_kart = eye + (kart_head - eye) * (std::max(0.0f, distance - 1.0f) / distance);
            btCollisionWorld::ClosestRayResultCallback hit(eye, before_kart);
            World::m_world->getPhysics()->getDynamicsWorld()->rayTest(eye, before_kart, hit);
            const bool far = fog_end > 0.0f && distance > fog_end;
            if (hit.hasHit())
                blocked++;
            if (far)
                too_far++;
            if ((hit.hasHit() || far) && first_fault.empty())
                first_fault = "at " + where(kart.getXYZ()) + ", end camera " +
                              std::to_string(camera.getCurrentEndCamera()) + " at " + where(eye) + ": " +
                              (hit.hasHit() ? "view blocked at " + where(hit.m_hitPointWorld)
                                            : "beyond the fog, " + std::to_string(distance) + " m");
        }
        EXPECT_EQ(0, blocked) << "of " << places.size() << " places; first: " << first_fault;
        EXPECT_EQ(0, too_far) << "of " << places.size() << " places; first: " << first_fault;
    }
    track->cleanup();
    race_manager = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedTrackLoadTest, ::testing::ValuesIn(TestEnv::shippedTracks()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(TrackLoadSequence, TwoTracksOneAfterTheOtherLeaveNothingBehind)
{
    TrackLoadEnv::ShippedData data;
    RaceManager races;
    race_manager = &races;
    EngineCounts before{};
    for (int round = 0; round < 2; round++)
    {
        for (const char* ident : {"meadow", "stone_ring"})
        {
            SCOPED_TRACE(ident);
            Track* track = track_manager->getTrack(ident);
            ASSERT_NE(track, nullptr);
            TrackLoadEnv::LoadWorld world(track);
            track->loadTrackModel(false, 0);
            EXPECT_NE(track->getTriangleMesh()->getBody(), nullptr);
            track->cleanup();
        }
        if (round == 0)
            before = engineCounts();
        else
            EXPECT_TRUE(engineCounts() == before);
    }
    race_manager = nullptr;
}
