// Tests of track objects, their presentations and the track object manager on the engine's null device.
#include "tracks/track_object.hpp"

#include "audio/sfx_base.hpp"
#include "graphics/lod_node.hpp"
#include "graphics/particle_emitter.hpp"
#include "input/device_config.hpp"
#include "input/device_manager.hpp"
#include "input/input_device.hpp"
#include "input/input_manager.hpp"
#include "io/xml_node.hpp"
#include "items/item.hpp"
#include "items/item_manager.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "states_screens/dialogs/race_paused_dialog.hpp"
#include "states_screens/dialogs/tutorial_message_dialog.hpp"
#include "tracks/track.hpp"
#include "tracks/track_object_manager.hpp"
#include "tracks/track_object_presentation.hpp"
#include "tracks/track_object_test_env.hpp"
#include "utils/translation.hpp"

#include "graphics/graphics_test_env.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

using TrackObjectTestEnv::expectVector;
using TrackObjectTestEnv::TrackObjectTest;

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
    m_objects.reset();
    m_world.reset();
    m_world = std::make_unique<TrackObjectTestEnv::TestWorld>(m_track.get(), "CUTSCENE");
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

TEST_F(TrackObjectTest, AModelLeftInTheCacheKeepsTheTextureOfARemovedObject)
{
    // A reward chest and a track's crates painted with one texture.
    const std::string models = m_data.str() + "data/models/";
    ASSERT_TRUE(GraphicsTest::writePng(models + "wood.png", 1, 1, {irr::video::SColor(255, 120, 80, 40)}));
    std::ofstream(models + "chest.b3d", std::ios::binary) << GraphicsTest::makeB3D("wood.png", 4.0f);
    std::ofstream(models + "crate.b3d", std::ios::binary) << GraphicsTest::makeB3D("wood.png", 1.0f);
    irr::video::IVideoDriver* driver = irr_driver->getVideoDriver();

    // The chest is shown once and left in the engine's cache, as the reward scene leaves it.
    irr::scene::IAnimatedMesh* chest = irr_driver->getAnimatedMesh(models + "chest.b3d");
    ASSERT_NE(nullptr, chest);
    irr::video::ITexture* wood = chest->getMeshBuffer(0)->getMaterial().getTexture(0);
    ASSERT_NE(nullptr, wood);
    const irr::io::path wood_name = wood->getName().getPath();

    // A track with two crates is loaded and deleted.
    load("<object model=\"crate.b3d\"/>\n<object model=\"crate.b3d\" xyz=\"3 0 0\"/>\n");
    ASSERT_EQ(2u, m_objects->getObjects().size());
    irr::scene::IMesh* crate = object(0)->getPresentation<TrackObjectPresentationMesh>()->getMesh();
    ASSERT_EQ(wood, crate->getMeshBuffer(0)->getMaterial().getTexture(0));
    m_objects.reset();
    EXPECT_EQ(nullptr, smgr()->getMeshCache()->getMeshByName((models + "crate.b3d").c_str()));

    // The chest's texture is still the driver's, and the chest can be fetched (its materials
    // applied anew, which reads its textures' names) and drawn again.
    EXPECT_EQ(wood, driver->findTexture(wood_name));
    EXPECT_EQ(chest, irr_driver->getAnimatedMesh(models + "chest.b3d"));
    ASSERT_EQ(wood, chest->getMeshBuffer(0)->getMaterial().getTexture(0));
    EXPECT_EQ(wood_name, wood->getName().getPath());

    // Once the chest leaves the cache too, nothing uses the texture: it leaves the driver.
    irr_driver->removeMeshFromCache(chest);
    EXPECT_EQ(nullptr, driver->findTexture(wood_name));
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
    // Without the game's materials every material of the node takes the flag; with them each
    // texture's material decides (the material manager's own tests cover that).
    MaterialManager* materials = material_manager;
    material_manager = nullptr;
    m_objects->enableFog(true);
    for (irr::u32 i = 0; i < node->getMaterialCount(); i++)
        EXPECT_TRUE(node->getMaterial(i).FogEnable);
    m_objects->enableFog(false);
    for (irr::u32 i = 0; i < node->getMaterialCount(); i++)
        EXPECT_FALSE(node->getMaterial(i).FogEnable);
    material_manager = materials;
}

TEST_F(TrackObjectTest, LevelOfDetailNodesTakeTheLastElementsOfTheirGroup)
{
    // Two instances of "trees" (and one level element first); a node of "rocks" has no element.
    const XMLNode& root =
        scene("<object model=\"cube.obj\" lod_group=\"trees\" lod_distance=\"50\"/>\n"
              "<object lod_group=\"trees\" lod_instance=\"true\" xyz=\"1 0 0\" shape=\"box\"/>\n"
              "<object lod_group=\"trees\" lod_instance=\"true\" xyz=\"2 0 0\" "
              "interaction=\"ghost\"/>\n");
    m_objects = std::make_unique<TrackObjectManager>();
    for (unsigned int i = 0; i < root.getNumNodes(); i++)
        m_objects->add(*root.getNode(i));
    EXPECT_EQ(0u, m_objects->getObjects().size());

    irr::scene::ISceneManager* manager = smgr();
    irr::scene::IMesh* mesh = irr_driver->getMesh(m_track_dir + "cube.obj");
    ASSERT_NE(nullptr, mesh);
    std::vector<LODNode*> nodes;
    for (const char* group : {"trees", "trees", "rocks"})
    {
        LODNode* node = new LODNode(group, manager->getRootSceneNode(), manager, -1);
        node->add(50, irr_driver->addMesh(mesh), true);
        nodes.push_back(node);
    }
    const irr::u32 before = manager->getRootSceneNode()->getChildren().size();
    testing::internal::CaptureStderr();
    m_objects->assingLodNodes(nodes);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("'rocks'")) << err;
    // The node left without an element is taken out of the scene, not left drawn by nobody.
    EXPECT_EQ(before - 1, manager->getRootSceneNode()->getChildren().size());
    ASSERT_EQ(2u, m_objects->getObjects().size()) << err;
    EXPECT_TRUE(m_objects->getLodElements().empty());

    // The first node took the last element: placed at its transform, a ghost without body.
    for (unsigned int i = 0; i < 2; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ("lod", object(i)->getType());
        auto* lod = object(i)->getPresentation<TrackObjectPresentationLOD>();
        ASSERT_NE(nullptr, lod);
        EXPECT_EQ(nodes[i], lod->getNode());
    }
    expectVector({2, 0, 0}, object(0)->getPosition());
    EXPECT_EQ(nullptr, object(0)->getPhysicalObject());
    expectVector({1, 0, 0}, object(1)->getPosition());
    // The body of a level-of-detail object is measured on its first level.
    ASSERT_NE(nullptr, object(1)->getPhysicalObject());
    EXPECT_EQ(PhysicalObject::SHAPE_BOX, object(1)->getPhysicalObject()->getBodyType());
    // (The engine's Wavefront loader mirrors x: the cube reaches from -1 to 0 along x.)
    expectVector({0.5f, -0.5f, -0.5f}, object(1)->getPhysicalObject()->getGraphicalOffset().toIrrVector());

    // Fog reaches the levels of a level-of-detail node as well (without the game's materials
    // every material takes the flag).
    MaterialManager* materials = material_manager;
    material_manager = nullptr;
    irr::scene::ISceneNode* level = nodes[0]->getAllNodes()[0];
    adjustForFog(nodes[0], true);
    EXPECT_TRUE(level->getMaterial(0).FogEnable);
    material_manager = materials;

    // The objects remove their nodes.
    const irr::u32 children = manager->getRootSceneNode()->getChildren().size();
    m_objects.reset();
    EXPECT_EQ(children - 2, manager->getRootSceneNode()->getChildren().size());
}

TEST_F(TrackObjectTest, ParticleEmitters)
{
    std::ofstream(m_track_dir + "sparks.xml")
        << "<?xml version=\"1.0\"?>\n<particles emitter=\"point\">\n<spreading angle=\"30\"/>\n"
           "<velocity x=\"0\" y=\"0.002\" z=\"0\"/>\n<rate min=\"5\" max=\"10\"/>\n"
           "<lifetime min=\"100\" max=\"200\"/>\n</particles>\n";
    const std::string err = load("<particle-emitter kind=\"sparks.xml\" xyz=\"1 2 3\"/>\n"
                                 "<particle-emitter kind=\"sparks.xml\" clip_distance=\"100\"/>\n"
                                 "<particle-emitter kind=\"sparks.xml\" conditions=\"frame 10\"/>\n"
                                 "<particle-emitter kind=\"missing.xml\" xyz=\"4 5 6\"/>\n");
    ASSERT_EQ(4u, m_objects->getObjects().size()) << err;

    auto* plain = object(0)->getPresentation<TrackObjectPresentationParticles>();
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, plain->getEmitter());
    EXPECT_EQ(plain->getEmitter()->getNode(), plain->getNode());
    EXPECT_EQ(nullptr, plain->getLODNode());
    expectVector({1, 2, 3}, object(0)->getPosition());
    EXPECT_EQ(5, plain->getEmitter()->getCreationRate());

    // With a clip distance the emitter is the single level of a level-of-detail node.
    auto* clipped = object(1)->getPresentation<TrackObjectPresentationParticles>();
    ASSERT_NE(nullptr, clipped->getLODNode());
    EXPECT_EQ(clipped->getLODNode(), clipped->getNode());
    ASSERT_EQ(1u, clipped->getLODNode()->getAllNodes().size());
    EXPECT_EQ(clipped->getEmitter()->getNode(), clipped->getLODNode()->getAllNodes()[0]);
    EXPECT_EQ(int64_t(100) * 100, clipped->getLODNode()->getLevelDistances()[0]);

    // A cutscene emitter is silent until triggered, then emits at its kind's rates.
    auto* waiting = object(2)->getPresentation<TrackObjectPresentationParticles>();
    EXPECT_EQ("frame 10", waiting->getTriggerCondition());
    EXPECT_EQ(0, waiting->getEmitter()->getCreationRate());
    waiting->triggerParticles();
    EXPECT_EQ(5, waiting->getEmitter()->getCreationRate());

    // A kind that cannot be loaded leaves an object without emitter or node.
    EXPECT_NE(
        std::string::npos,
        err.find("[Track] WARNING: Could not load particles 'missing.xml'; cause :\n    missing.xml could "
                 "not be loaded"))
        << err;
    auto* missing = object(3)->getPresentation<TrackObjectPresentationParticles>();
    EXPECT_EQ(nullptr, missing->getEmitter());
    EXPECT_EQ(nullptr, missing->getNode());
    expectVector({4, 5, 6}, object(3)->getPosition());
    m_objects->update(0.1f);

    // Deleting the clipped emitter removes its node once (ASan reports a second removal).
    const irr::u32 children = smgr()->getRootSceneNode()->getChildren().size();
    m_objects->removeObject(object(1));
    EXPECT_EQ(children - 1, smgr()->getRootSceneNode()->getChildren().size());
}

namespace
{
/** The text of the open tutorial dialog, or "" when another or none is open. */
std::string openTutorialText(bool* pauses = nullptr)
{
    auto* dialog = dynamic_cast<TutorialMessageDialog*>(GUIEngine::ModalDialog::getCurrent());
    if (!dialog)
        return "";
    if (pauses)
        *pauses = dialog->pausesRace();
    return Translations::wideToUtf8(dialog->getText());
}
} // namespace

TEST_F(TrackObjectTest, ActionTriggersFireTheirActions)
{
    TrackObjectTestEnv::CountingRaceGUI gui;
    m_world->setRaceGUI(&gui);
    const std::string err = load("<object type=\"action-trigger\" action=\"tutorial_bananas\" xyz=\"1 0 2\" "
                                 "distance=\"3\"/>\n"
                                 "<object type=\"action-trigger\" action=\"garage\"/>\n"
                                 "<object type=\"action-trigger\" action=\"tutorial_endmessage\"/>\n"
                                 "<object type=\"action-trigger\" action=\"tutorial_exit\"/>\n"
                                 "<object type=\"action-trigger\" action=\"dance\"/>\n"
                                 "<object type=\"action-trigger\"/>\n"
                                 "<object type=\"action-trigger\" action=\"tutorial_drive\"/>\n");
    ASSERT_EQ(7u, m_objects->getObjects().size()) << err;
    EXPECT_NE(std::string::npos, err.find("[TrackObject] WARNING: action-trigger has no action defined"))
        << err;
    for (unsigned int i = 0; i < 7; i++)
        EXPECT_EQ("action-trigger", object(i)->getType());
    // Every trigger has its invisible item.
    ASSERT_EQ(7u, ItemManager::get()->getNumberOfItems());
    Item* bananas = ItemManager::get()->getItem(0);
    EXPECT_EQ(Vec3(1, 0, 2), bananas->getXYZ());
    EXPECT_FLOAT_EQ(3.0f, bananas->getDistance());
    EXPECT_FLOAT_EQ(1.0f, ItemManager::get()->getItem(1)->getDistance());
    auto approach = [](unsigned int i)
    {
        Item* item = ItemManager::get()->getItem(i);
        item->getListener()->onTriggerItemApproached(item);
    };

    // A one-shot message shows once per race; a reset lets it show again.
    bool pauses = false;
    approach(0);
    EXPECT_EQ("Avoid bananas!", openTutorialText(&pauses));
    EXPECT_TRUE(pauses);
    GUIEngine::ModalDialog::dismiss();
    approach(0);
    EXPECT_EQ(nullptr, GUIEngine::ModalDialog::getCurrent());
    m_objects->reset();
    approach(0);
    EXPECT_EQ("Avoid bananas!", openTutorialText());

    // The pause menu opens every time.
    for (int i = 0; i < 2; i++)
    {
        GUIEngine::ModalDialog::dismiss();
        approach(1);
        auto* paused = dynamic_cast<RacePausedDialog*>(GUIEngine::ModalDialog::getCurrent());
        ASSERT_NE(nullptr, paused);
        EXPECT_FLOAT_EQ(0.8f, paused->getPercentWidth());
        EXPECT_FLOAT_EQ(0.6f, paused->getPercentHeight());
    }

    // The end message clears the race display's messages first.
    approach(2);
    EXPECT_EQ(1, gui.m_cleared);
    EXPECT_EQ("You are now ready to race. Good luck!", openTutorialText());

    // The exit only asks the world to leave at its next update.
    EXPECT_FALSE(m_world->isExitRaceScheduled());
    approach(3);
    EXPECT_TRUE(m_world->isExitRaceScheduled());

    // Unknown and empty actions are reported each time.
    testing::internal::CaptureStderr();
    approach(4);
    approach(4);
    approach(5);
    const std::string unknown = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, unknown.find("[TrackObject] WARNING: unknown action <dance>")) << unknown;
    EXPECT_NE(unknown.find("<dance>"), unknown.rfind("<dance>")) << unknown;
    EXPECT_NE(std::string::npos, unknown.find("[TrackObject] WARNING: unknown action <>")) << unknown;

    // Key names come from the device used last; without input they are marked unknown.
    approach(6);
    EXPECT_EQ("Accelerate with <?> and steer with <?> and <?>", openTutorialText(&pauses));
    EXPECT_TRUE(pauses) << "the first hint waits for the player";

    // With input, the keyboard (the device when none was used yet) names its keys.
    testing::internal::CaptureStdout();
    input_manager = new InputManager();
    testing::internal::GetCapturedStdout();
    DeviceConfig* keyboard = input_manager->getDeviceManager()->getLatestUsedDevice()->getConfiguration();
    const std::string accel = Translations::wideToUtf8(keyboard->getBindingAsString(PA_ACCEL));
    EXPECT_FALSE(accel.empty());
    GUIEngine::ModalDialog::dismiss();
    m_objects->reset();
    approach(6);
    EXPECT_EQ("Accelerate with <" + accel + "> and steer with <" +
                  Translations::wideToUtf8(keyboard->getBindingAsString(PA_STEER_LEFT)) + "> and <" +
                  Translations::wideToUtf8(keyboard->getBindingAsString(PA_STEER_RIGHT)) + ">",
              openTutorialText());
    GUIEngine::ModalDialog::dismiss();
    delete input_manager;
    input_manager = nullptr;
    m_world->setRaceGUI(nullptr);
}

namespace
{
/** The texts of the translation template, each "%s" shown as the "?" of an unknown key. */
const std::set<std::string>& templateTexts()
{
    static std::set<std::string> texts;
    if (!texts.empty())
        return texts;
    std::ifstream pot(TestEnv::repositoryDataDir() + "/po/quavaro.pot");
    std::string id;
    bool in_id = false;
    auto unquote = [](const std::string& line) {
        std::string out;
        const size_t first = line.find('"'), last = line.rfind('"');
        for (size_t i = first + 1; i < last; i++)
            out += line[i] == '\\' && i + 1 < last ? line[++i] : line[i];
        return out;
    };
    auto finish = [&]() {
        for (size_t at = id.find("%s"); at != std::string::npos; at = id.find("%s", at))
            id.replace(at, 2, "?");
        if (!id.empty())
            texts.insert(id);
        id.clear();
    };
    for (std::string line; std::getline(pot, line);)
    {
        if (line.rfind("msgid ", 0) == 0)
        {
            id = unquote(line);
            in_id = true;
        }
        else if (in_id && !line.empty() && line[0] == '"')
            id += unquote(line);
        else if (in_id)
        {
            in_id = false;
            finish();
        }
    }
    return texts;
}
} // namespace

TEST_F(TrackObjectTest, EveryTutorialHintButTheRescueHintPausesTheRace)
{
    const char* const actions[] = {"tutorial_drive",     "tutorial_bananas",   "tutorial_giftboxes",
                                   "tutorial_nitro_collect", "tutorial_nitro_use", "tutorial_rescue",
                                   "tutorial_skidding",  "tutorial_skidding2", "tutorial_endmessage"};
    std::string objects;
    for (const char* action : actions)
        objects += std::string("<object type=\"action-trigger\" action=\"") + action + "\"/>\n";
    const std::string err = load(objects);
    ASSERT_EQ(std::size(actions), ItemManager::get()->getNumberOfItems()) << err;
    for (unsigned int i = 0; i < std::size(actions); i++)
    {
        SCOPED_TRACE(actions[i]);
        GUIEngine::ModalDialog::dismiss();
        Item* item = ItemManager::get()->getItem(i);
        item->getListener()->onTriggerItemApproached(item);
        bool pauses = false;
        const std::string shown = openTutorialText(&pauses);
        EXPECT_NE("", shown) << "no hint shown";
        // The hint is a text of the translation template (its keys unknown here, so "?"): the
        // catalogs can translate it.
        EXPECT_TRUE(templateTexts().count(shown)) << "\"" << shown << "\" is not in data/po/quavaro.pot";
        // The rescue hint shows while the kart is stuck: the player must be able to press rescue.
        EXPECT_EQ(std::string(actions[i]) != "tutorial_rescue", pauses);
    }
    GUIEngine::ModalDialog::dismiss();
}

TEST_F(TrackObjectTest, TriggerItemsForgetObjectsThatAreGone)
{
    // Each trigger makes its item before the broken curve is read; the object is then left out.
    const std::string bad_curve = "<curve channel=\"Wobble\"><p c=\"1 0\"/></curve>";
    const std::string err =
        load("<object type=\"action-trigger\" action=\"tutorial_bananas\">" + bad_curve + "</object>\n" +
             "<object type=\"sfx-emitter\" sound=\"hum.ogg\" play-when-near=\"true\">" + bad_curve +
             "</object>\n" + "<object type=\"action-trigger\" action=\"tutorial_bananas\"/>\n");
    ASSERT_EQ(1u, m_objects->getObjects().size()) << err;
    EXPECT_NE(std::string::npos, err.find("[TrackObjectManager] WARNING: Could not load track object"))
        << err;
    ASSERT_EQ(3u, ItemManager::get()->getNumberOfItems());
    EXPECT_EQ(nullptr, ItemManager::get()->getItem(0)->getListener());
    EXPECT_EQ(nullptr, ItemManager::get()->getItem(1)->getListener());

    // The object that loaded keeps its item until it is removed.
    Item* kept = ItemManager::get()->getItem(2);
    ASSERT_NE(nullptr, kept->getListener());
    kept->getListener()->onTriggerItemApproached(kept);
    EXPECT_EQ("Avoid bananas!", openTutorialText());
    GUIEngine::ModalDialog::dismiss();
    m_objects->removeObject(object(0));
    EXPECT_EQ(nullptr, kept->getListener());

    // A listener that is deleted after the item manager has gone touches nothing.
    load("<object type=\"action-trigger\" action=\"tutorial_bananas\"/>\n");
    ItemManager::destroy();
    m_objects.reset();
    ItemManager::create();
}
