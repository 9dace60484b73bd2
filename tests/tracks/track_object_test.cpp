// Tests of track objects, their presentations and the track object manager on the engine's null device.
#include "tracks/track_object.hpp"

#include "audio/audio_test_env.hpp"
#include "audio/sfx_base.hpp"
#include "io/xml_node.hpp"
#include "items/item.hpp"
#include "items/item_manager.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "tracks/track.hpp"
#include "tracks/track_object_manager.hpp"
#include "tracks/track_object_presentation.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace
{
/** A unit cube as a Wavefront file, which the engine loads without any of our tools. */
const char* CUBE_OBJ = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                       "f 1 2 3 4\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";

/** A world that names the test's track, so meshes are looked for in its folder. */
class TestWorld : public World
{
public:
    TestWorld(Track* track, const std::string& ident = "STANDARD")
    {
        m_track = track;
        m_ident = ident;
    }
};

class TrackObjectTest : public AudioTest::Env
{
protected:
    void SetUp() override
    {
        writeSoundList(AudioTest::twoBeeps());
        startManagers();
        m_old_effects = UserConfigParams::m_graphical_effects;
        race_manager = new RaceManager();
        race_manager->setNumLocalPlayers(1);
        ItemManager::create();

        m_track_dir = m_data.str() + "data/tracks/scenery/";
        std::filesystem::create_directories(m_track_dir);
        std::ofstream(m_track_dir + "track.xml") << "<track name=\"Scenery\"/>";
        std::ofstream(m_track_dir + "cube.obj") << CUBE_OBJ;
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
        m_objects.reset();
        m_world.reset();
        m_track.reset();
        file_manager->popModelSearchPath();
        ItemManager::destroy();
        delete race_manager;
        race_manager = nullptr;
        UserConfigParams::m_graphical_effects = m_old_effects;
    }

    /** Parses a scene text; the tree lives as long as the test. */
    const XMLNode& scene(const std::string& objects)
    {
        const std::string path = m_data.write("scene.xml", "<scene>\n" + objects + "</scene>\n");
        m_scene = std::make_unique<XMLNode>(path);
        return *m_scene;
    }

    /** Hands every child of the scene to a new manager; returns what the error stream got. */
    std::string load(const std::string& objects)
    {
        const XMLNode& root = scene(objects);
        m_objects = std::make_unique<TrackObjectManager>();
        testing::internal::CaptureStderr();
        for (unsigned int i = 0; i < root.getNumNodes(); i++)
            m_objects->add(*root.getNode(i));
        m_objects->init();
        return testing::internal::GetCapturedStderr();
    }

    TrackObject* object(unsigned int i) { return m_objects->getObjects().get(i); }

    irr::scene::ISceneManager* smgr() { return irr_driver->getSceneManager(); }

    std::string m_track_dir;
    std::unique_ptr<Track> m_track;
    std::unique_ptr<TestWorld> m_world;
    std::unique_ptr<XMLNode> m_scene;
    std::unique_ptr<TrackObjectManager> m_objects;
    bool m_old_effects = true;
};

void expectVector(const irr::core::vector3df& expected, const irr::core::vector3df& actual)
{
    EXPECT_NEAR(expected.X, actual.X, 1e-4f);
    EXPECT_NEAR(expected.Y, actual.Y, 1e-4f);
    EXPECT_NEAR(expected.Z, actual.Z, 1e-4f);
}
} // namespace

TEST_F(TrackObjectTest, EveryKindGetsItsPresentation)
{
    const std::string err =
        load("<object type=\"movable\" model=\"cube.obj\" xyz=\"1 2 3\" hpr=\"0 90 0\" scale=\"2 2 2\"/>\n"
             "<object model=\"shared_cube.obj\" x=\"5\" enabled=\"false\"/>\n"
             "<object type=\"billboard\" texture=\"none.png\" width=\"2\" height=\"3\" xyz=\"0 4 0\"/>\n"
             "<object type=\"sfx-emitter\" sound=\"hum.ogg\" xyz=\"7 0 0\"/>\n"
             "<object type=\"cutscene_camera\" xyz=\"0 10 -5\" hpr=\"10 20 30\"/>\n"
             "<particle-emitter type=\"billboard\" kind=\"smoke.xml\"/>\n");
    ASSERT_EQ(6u, m_objects->getObjects().size()) << err;

    TrackObject* cube = object(0);
    EXPECT_EQ("mesh", cube->getType());
    auto* mesh = cube->getPresentation<TrackObjectPresentationMesh>();
    ASSERT_NE(nullptr, mesh);
    ASSERT_NE(nullptr, mesh->getNode());
    expectVector({1, 2, 3}, cube->getPosition());
    expectVector({0, 90, 0}, cube->getRotation());
    expectVector({2, 2, 2}, cube->getScale());
    EXPECT_TRUE(mesh->getNode()->isVisible());

    // "x" stands in for a missing "xyz"; a disabled object is hidden.
    TrackObject* shared = object(1);
    ASSERT_NE(nullptr, shared->getPresentation<TrackObjectPresentationMesh>());
    expectVector({5, 0, 0}, shared->getPosition());
    EXPECT_FALSE(shared->getPresentation<TrackObjectPresentationMesh>()->getNode()->isVisible());
    EXPECT_FALSE(shared->isEnabled());

    EXPECT_EQ("billboard", object(2)->getType());
    ASSERT_NE(nullptr, object(2)->getPresentation<TrackObjectPresentationBillboard>());
    EXPECT_EQ(irr::scene::ESNT_BILLBOARD,
              object(2)->getPresentation<TrackObjectPresentationBillboard>()->getNode()->getType());

    EXPECT_EQ("sfx-emitter", object(3)->getType());
    auto* sound = object(3)->getPresentation<TrackObjectPresentationSound>();
    ASSERT_NE(nullptr, sound);
    ASSERT_NE(nullptr, sound->getSound());
    EXPECT_EQ(SFXBase::SFX_PLAYING, sound->getSound()->getStatus());

    EXPECT_EQ("cutscene_camera", object(4)->getType());
    ASSERT_NE(nullptr, object(4)->getPresentation<TrackObjectPresentationEmpty>());
    expectVector({10, 20, 30}, object(4)->getRotation());

    // The element's name wins over its type.
    EXPECT_EQ("particle-emitter", object(5)->getType());
}

TEST_F(TrackObjectTest, ObjectsThatCannotBeBuiltAreReportedAndLeftOut)
{
    const std::string err = load("<object model=\"nowhere.b3d\"/>\n"
                                 "<object/>\n"
                                 "<object type=\"billboard\" texture=\"a.png\" height=\"3\"/>\n"
                                 "<object type=\"billboard\" texture=\"b.png\" width=\"-1\" height=\"3\"/>\n"
                                 "<object model=\"cube.obj\"/>\n");
    ASSERT_EQ(1u, m_objects->getObjects().size()) << err;
    EXPECT_NE(
        std::string::npos,
        err.find("[TrackObjectManager] WARNING: Could not load track object. Reason : Model 'nowhere.b3d' "
                 "cannot be found"))
        << err;
    EXPECT_NE(std::string::npos, err.find("Model '' cannot be found")) << err;
    EXPECT_NE(std::string::npos, err.find("Billboard 'a.png' needs a width and a height")) << err;
    EXPECT_NE(std::string::npos, err.find("Billboard 'b.png' needs a width and a height")) << err;
}

TEST_F(TrackObjectTest, MissingSoundFileLeavesASilentObject)
{
    const std::string err = load("<object type=\"sfx-emitter\" sound=\"absent.ogg\" xyz=\"1 1 1\"/>\n");
    ASSERT_EQ(1u, m_objects->getObjects().size());
    auto* sound = object(0)->getPresentation<TrackObjectPresentationSound>();
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(nullptr, sound->getSound());
    EXPECT_NE(std::string::npos,
              err.find("[TrackObject] Sound emitter object could not be created ('absent.ogg')"))
        << err;
    // Updates, moves and approaches of a silent emitter do nothing harmful.
    object(0)->update(0.1f);
    object(0)->move({2, 2, 2}, {}, {1, 1, 1}, true);
    sound->onTriggerItemApproached(nullptr);
    expectVector({1, 1, 1}, object(0)->getPosition());
}

TEST_F(TrackObjectTest, SoundEmitterNearAKartPlaysOncePerApproach)
{
    load("<object type=\"sfx-emitter\" sound=\"hum.ogg\" xyz=\"3 0 4\" play-when-near=\"true\" "
         "distance=\"6\"/>\n");
    auto* sound = object(0)->getPresentation<TrackObjectPresentationSound>();
    ASSERT_NE(nullptr, sound);
    ASSERT_NE(nullptr, sound->getSound());
    EXPECT_NE(SFXBase::SFX_PLAYING, sound->getSound()->getStatus());

    // The sound made one invisible trigger item at its place, with itself as listener.
    ASSERT_EQ(1u, ItemManager::get()->getNumberOfItems());
    Item* item = ItemManager::get()->getItem(0);
    EXPECT_EQ(Vec3(3, 0, 4), item->getXYZ());
    EXPECT_FLOAT_EQ(6.0f, item->getDistance());
    ASSERT_EQ(static_cast<TriggerItemListener*>(sound), item->getListener());

    item->getListener()->onTriggerItemApproached(item);
    EXPECT_EQ(SFXBase::SFX_PLAYING, sound->getSound()->getStatus());
    // A second report while it plays does not start it again.
    item->getListener()->onTriggerItemApproached(item);
    EXPECT_EQ(SFXBase::SFX_PLAYING, sound->getSound()->getStatus());
    sound->stopSound();
    EXPECT_NE(SFXBase::SFX_PLAYING, sound->getSound()->getStatus());
    sound->triggerSound(false);
    EXPECT_EQ(SFXBase::SFX_PLAYING, sound->getSound()->getStatus());

    // Moved, it plays from the new place but reports where it started.
    object(0)->move({9, 9, 9}, {45, 0, 0}, {2, 2, 2}, true);
    expectVector({3, 0, 4}, object(0)->getPosition());
}

TEST_F(TrackObjectTest, CutsceneSoundsWaitForTheirTrigger)
{
    load("<object type=\"sfx-emitter\" sound=\"hum.ogg\" conditions=\"frame 25\"/>\n");
    auto* sound = object(0)->getPresentation<TrackObjectPresentationSound>();
    ASSERT_NE(nullptr, sound);
    ASSERT_NE(nullptr, sound->getSound());
    EXPECT_EQ("frame 25", sound->getTriggerCondition());
    EXPECT_NE(SFXBase::SFX_PLAYING, sound->getSound()->getStatus());
    EXPECT_EQ(0u, ItemManager::get()->getNumberOfItems());
}

TEST_F(TrackObjectTest, SplitScreenHasNoSoundEmittersAndQueriesGiveTheInitialValues)
{
    race_manager->setNumLocalPlayers(2);
    load("<object type=\"sfx-emitter\" sound=\"hum.ogg\" xyz=\"1 2 3\" hpr=\"4 5 6\" scale=\"7 8 9\"/>\n");
    ASSERT_EQ(1u, m_objects->getObjects().size());
    TrackObject* emitter = object(0);
    EXPECT_EQ(nullptr, emitter->getPresentation());
    expectVector({1, 2, 3}, emitter->getPosition());
    expectVector({4, 5, 6}, emitter->getRotation());
    expectVector({7, 8, 9}, emitter->getScale());
    emitter->update(0.5f);
    emitter->reset();
}

TEST_F(TrackObjectTest, BillboardFadesInWithTheDistanceToTheCamera)
{
    load("<object type=\"billboard\" texture=\"none.png\" width=\"1\" height=\"1\" fadeout=\"true\" "
         "start=\"50\" "
         "end=\"150\"/>\n"
         "<object type=\"billboard\" texture=\"none.png\" width=\"1\" height=\"1\" start=\"1000\" "
         "end=\"2000\"/>\n");
    auto* fading = object(0)->getPresentation<TrackObjectPresentationBillboard>();
    ASSERT_NE(nullptr, fading);
    struct Case
    {
        float distance;
        int alpha;
    };
    for (const Case& c :
         {Case{0, 0}, Case{40, 0}, Case{50, 0}, Case{100, 127}, Case{150, 255}, Case{200, 255}})
    {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(c.alpha, fading->alphaAt(c.distance));
    }

    // Through the update: the camera is 100 away.
    irr::scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, {0, 0, 100});
    smgr()->setActiveCamera(camera);
    object(0)->update(0.016f);
    auto* node = static_cast<irr::scene::IBillboardSceneNode*>(fading->getNode());
    irr::video::SColor top, bottom;
    node->getColor(top, bottom);
    EXPECT_EQ(127u, top.getAlpha());
    EXPECT_EQ(127u, bottom.getAlpha());

    // Without "fadeout" the distances are not read and the colour stays.
    auto* steady = object(1)->getPresentation<TrackObjectPresentationBillboard>();
    object(1)->update(0.016f);
    static_cast<irr::scene::IBillboardSceneNode*>(steady->getNode())->getColor(top, bottom);
    EXPECT_EQ(255u, top.getAlpha());
    EXPECT_EQ(255, steady->alphaAt(10.0f));
    camera->remove();
}

TEST_F(TrackObjectTest, ResetPutsSceneNodesBackAndEnableShowsAndHides)
{
    load("<object type=\"cutscene_camera\" xyz=\"1 2 3\"/>\n"
         "<object model=\"cube.obj\" xyz=\"4 5 6\"/>\n");
    TrackObject* camera = object(0);
    camera->move({9, 9, 9}, {1, 2, 3}, {2, 2, 2}, false);
    expectVector({9, 9, 9}, camera->getPosition());
    m_objects->reset();
    expectVector({1, 2, 3}, camera->getPosition());
    expectVector({0, 0, 0}, camera->getRotation());
    expectVector({1, 1, 1}, camera->getScale());

    TrackObject* cube = object(1);
    cube->setEnable(false);
    EXPECT_FALSE(cube->getPresentation<TrackObjectPresentationMesh>()->getNode()->isVisible());
    cube->setEnable(true);
    EXPECT_TRUE(cube->getPresentation<TrackObjectPresentationMesh>()->getNode()->isVisible());
}

TEST_F(TrackObjectTest, MeshesFromTheTrackFolderAreStaticWhenAnimationsAreOff)
{
    UserConfigParams::m_graphical_effects = false;
    load("<object model=\"cube.obj\"/>\n<object model=\"shared_cube.obj\"/>\n");
    ASSERT_EQ(2u, m_objects->getObjects().size());
    EXPECT_EQ(irr::scene::ESNT_MESH,
              object(0)->getPresentation<TrackObjectPresentationMesh>()->getNode()->getType());
    EXPECT_EQ(irr::scene::ESNT_MESH,
              object(1)->getPresentation<TrackObjectPresentationMesh>()->getNode()->getType());

    UserConfigParams::m_graphical_effects = true;
    load("<object model=\"cube.obj\"/>\n");
    EXPECT_EQ(irr::scene::ESNT_ANIMATED_MESH,
              object(0)->getPresentation<TrackObjectPresentationMesh>()->getNode()->getType());

    // In a cutscene models are animated whatever the setting.
    UserConfigParams::m_graphical_effects = false;
    m_world.reset();
    m_world = std::make_unique<TestWorld>(m_track.get(), "CUTSCENE");
    load("<object model=\"cube.obj\"/>\n");
    EXPECT_EQ(irr::scene::ESNT_ANIMATED_MESH,
              object(0)->getPresentation<TrackObjectPresentationMesh>()->getNode()->getType());
}

TEST_F(TrackObjectTest, TheLastMeshObjectTakesItsModelOutOfTheCache)
{
    load("<object model=\"cube.obj\"/>\n<object model=\"cube.obj\"/>\n");
    irr::scene::IMeshCache* cache = smgr()->getMeshCache();
    irr::scene::IMesh* mesh = object(0)->getPresentation<TrackObjectPresentationMesh>()->getMesh();
    ASSERT_EQ(mesh, object(1)->getPresentation<TrackObjectPresentationMesh>()->getMesh());
    const irr::u32 cached = cache->getMeshCount();

    m_objects->removeObject(object(0));
    EXPECT_EQ(1u, m_objects->getObjects().size());
    EXPECT_EQ(cached, cache->getMeshCount());
    m_objects->removeObject(object(0));
    EXPECT_EQ(0u, m_objects->getObjects().size());
    EXPECT_EQ(cached - 1, cache->getMeshCount());
}

TEST_F(TrackObjectTest, LevelOfDetailElementsWaitForTheirGroup)
{
    load("<object model=\"cube.obj\" lod_group=\"trees\" lod_distance=\"50\"/>\n"
         "<object model=\"cube.obj\" lod_group=\"trees\" lod_instance=\"true\"/>\n"
         "<object model=\"cube.obj\"/>\n");
    EXPECT_EQ(1u, m_objects->getObjects().size());
    ASSERT_EQ(1u, m_objects->getLodElements().count("trees"));
    EXPECT_EQ(2u, m_objects->getLodElements().at("trees").size());
}

TEST_F(TrackObjectTest, ObjectsMadeWhileRacingAreOwnedByTheManager)
{
    load("");
    auto* presentation =
        new TrackObjectPresentationMesh(m_track_dir + "cube.obj", {1, 0, 0}, {0, 0, 0}, {1, 1, 1});
    auto* tyre = new TrackObject({1, 0, 0}, {0, 0, 0}, {1, 1, 1}, "movable", presentation);
    m_objects->insertObject(tyre);
    EXPECT_EQ(1u, m_objects->getObjects().size());
    expectVector({1, 0, 0}, tyre->getPosition());
    EXPECT_THROW(TrackObjectPresentationMesh(m_track_dir + "none.obj", {}, {}, {1, 1, 1}),
                 std::runtime_error);

    // An object that is not in the list is still deleted (ASan would report a leak otherwise).
    m_objects->removeObject(new TrackObject({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, "static", nullptr));
    EXPECT_EQ(1u, m_objects->getObjects().size());
}

TEST_F(TrackObjectTest, FogReachesEveryMeshObject)
{
    load("<object model=\"cube.obj\"/>\n<object type=\"cutscene_camera\"/>\n");
    irr::scene::ISceneNode* node = object(0)->getPresentation<TrackObjectPresentationMesh>()->getNode();
    m_objects->enableFog(true);
    for (irr::u32 i = 0; i < node->getMaterialCount(); i++)
        EXPECT_TRUE(node->getMaterial(i).FogEnable);
    m_objects->enableFog(false);
    for (irr::u32 i = 0; i < node->getMaterialCount(); i++)
        EXPECT_FALSE(node->getMaterial(i).FogEnable);
}
