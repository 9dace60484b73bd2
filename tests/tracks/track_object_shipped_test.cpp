// Loads the objects of the shipped tracks' scenes: every object builds, the props move and sound,
// and the soccer field's ball is a physical object that comes to rest on the field.
#include "audio/sfx_base.hpp"
#include "physics/physical_object.hpp"
#include "tracks/three_d_animation.hpp"
#include "tracks/track_object_presentation.hpp"
#include "tracks/track_object_test_env.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include <map>

namespace
{
/** The managers over the repository's own data folder, with one shipped track loaded at a time. */
class ShippedTrackObjectTest : public AudioTest::Env
{
protected:
    // The environment variable is set through a member, so it is in place before SetUp starts the
    // managers and lasts until after TearDown. It gets the parent of the data folder: for
    // "/repo/data" that is "/repo".
    ShippedTrackObjectTest()
        : m_shipped("QUAVARO_DATADIR",
                    std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string())
    {
    }

    void SetUp() override
    {
        testing::internal::CaptureStdout();
        startManagers();
        testing::internal::GetCapturedStdout();
        race_manager = new RaceManager();
        race_manager->setNumLocalPlayers(1);
        ItemManager::create();
        material_manager = new MaterialManager();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body early, so a track may still be loaded here. Its
        // objects have to go before the managers deleted below.
        unload();
        delete material_manager;
        // The global pointers are cleared so that the next test does not start with dangling ones.
        material_manager = nullptr;
        ItemManager::destroy();
        delete race_manager;
        race_manager = nullptr;
    }

    /** Loads the track's scene objects; returns what the error stream got. */
    std::string load(const std::string& ident)
    {
        m_dir = TestEnv::repositoryDataDir() + "/tracks/" + ident + "/";
        m_track = std::make_unique<Track>(m_dir + "track.xml");
        m_world = std::make_unique<TrackObjectTestEnv::TestWorld>(m_track.get());
        // The search paths must be pushed before the objects are built, since those look up their
        // models and textures by name. Each load needs one matching unload, which pops both paths
        // again.
        file_manager->pushModelSearchPath(m_dir);
        file_manager->pushTextureSearchPath(m_dir);
        m_scene = std::make_unique<XMLNode>(m_dir + "scene.xml");
        m_objects = std::make_unique<TrackObjectManager>();
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        // Only these two kinds of child nodes become objects here; other parts of the scene, such
        // as the ground, are not built.
        for (unsigned int i = 0; i < m_scene->getNumNodes(); i++)
        {
            const XMLNode* node = m_scene->getNode(i);
            if (node->getName() == "object" || node->getName() == "particle-emitter")
                m_objects->add(*node);
        }
        // Initialisation waits until the whole scene has been added.
        m_objects->init();
        // The two captures can be open together because they cover different streams. The result
        // holds the stderr text first, followed by the stdout text.
        const std::string out = testing::internal::GetCapturedStdout();
        return testing::internal::GetCapturedStderr() + out;
    }

    void unload()
    {
        // m_track tells whether something is loaded, which makes a second call harmless. TearDown
        // calls this again after a test has unloaded, and without the check the search paths would
        // be popped once too often.
        if (!m_track)
            return;
        // Users go before what they use: the objects and the ground before the world, and the
        // world before the track whose raw pointer it was given.
        m_objects.reset();
        m_ground.reset();
        m_world.reset();
        m_track.reset();
        file_manager->popModelSearchPath();
        file_manager->popTextureSearchPath();
    }

    /** The objects by their type text. */
    std::map<std::string, std::vector<TrackObject*>> byType()
    {
        // The pointers are borrowed from m_objects and dangle after unload. Within a type they
        // keep the order of getObjects.
        std::map<std::string, std::vector<TrackObject*>> all;
        for (TrackObject* object : m_objects->getObjects())
            all[object->getType()].push_back(object);
        return all;
    }

    TestEnv::ScopedEnv m_shipped;
    std::string m_dir;
    std::unique_ptr<Track> m_track;
    std::unique_ptr<TrackObjectTestEnv::TestWorld> m_world;
    std::unique_ptr<XMLNode> m_scene;
    std::unique_ptr<TrackObjectManager> m_objects;
    std::unique_ptr<TriangleMesh> m_ground;
};
} // namespace

TEST_F(ShippedTrackObjectTest, EveryObjectOfTheRaceTracksBuilds)
{
    for (const char* ident : {"meadow", "jungle"})
    {
        SCOPED_TRACE(ident);
        const std::string err = load(ident);
        EXPECT_EQ(std::string::npos, err.find("Could not load track object")) << err;
        EXPECT_EQ(std::string::npos, err.find("could not be created")) << err;
        EXPECT_EQ(std::string::npos, err.find("not found")) << err;
        auto types = byType();

        // A spinning crate whose kinematic body follows its curves.
        ASSERT_EQ(2u, types["mesh"].size());
        // The two crates are told apart by position: the first mesh is the animated one, the
        // second the pushable one.
        TrackObject* spinning = types["mesh"][0];
        ASSERT_NE(nullptr, spinning->getAnimator());
        ASSERT_NE(nullptr, spinning->getPhysicalObject());
        EXPECT_FALSE(spinning->getPhysicalObject()->isDynamic());
        // This is a copy, so it keeps the starting height while the update below moves the object.
        const irr::core::vector3df start = spinning->getPosition();
        // Half a second of animation must lift the crate by more than 0.1 and turn it around the Y
        // axis.
        m_objects->update(0.5f);
        EXPECT_GT(spinning->getPosition().Y, start.Y + 0.1f);
        EXPECT_NE(0.0f, spinning->getRotation().Y);

        // A crate the karts can push, which puts itself back when it falls off the world.
        PhysicalObject* pushable = types["mesh"][1]->getPhysicalObject();
        ASSERT_NE(nullptr, pushable);
        EXPECT_TRUE(pushable->isDynamic());
        EXPECT_TRUE(pushable->isResetWhenTooLow());
        EXPECT_EQ(PhysicalObject::SHAPE_BOX, pushable->getBodyType());

        // A sound that waits for a kart, and billboards that fade in.
        ASSERT_EQ(1u, types["sfx-emitter"].size());
        auto* sound = types["sfx-emitter"][0]->getPresentation<TrackObjectPresentationSound>();
        ASSERT_NE(nullptr, sound);
        ASSERT_NE(nullptr, sound->getSound());
        EXPECT_NE(SFXBase::SFX_PLAYING, sound->getSound()->getStatus());
        EXPECT_EQ(3u, types["billboard"].size());
        for (TrackObject* billboard : types["billboard"])
        {
            auto* presentation = billboard->getPresentation<TrackObjectPresentationBillboard>();
            ASSERT_NE(nullptr, presentation);
            // The billboard is fully transparent at 10 and fully opaque at 500, so the fade lies
            // between these two values.
            EXPECT_EQ(0, presentation->alphaAt(10.0f));
            EXPECT_EQ(255, presentation->alphaAt(500.0f));
            EXPECT_NE(nullptr, presentation->getNode()->getMaterial(0).getTexture(0));
        }
        // The next load needs the search paths and members of this one released. The object
        // pointers taken above are invalid from here on.
        unload();
    }
}

TEST_F(ShippedTrackObjectTest, TheSoccerBallIsAPhysicalObject)
{
    const std::string err = load("soccer_field");
    EXPECT_EQ(std::string::npos, err.find("Could not load track object")) << err;
    TrackObject* ball = nullptr;
    for (TrackObject* object : m_objects->getObjects())
    {
        if (object->isSoccerBall())
            ball = object;
    }
    // The ball stays null if no object of the scene is marked as one, so the test has to stop here
    // before using it.
    ASSERT_NE(nullptr, ball);
    PhysicalObject* body = ball->getPhysicalObject();
    ASSERT_NE(nullptr, body);
    EXPECT_TRUE(body->isSoccerBall());
    EXPECT_TRUE(body->isDynamic());
    EXPECT_EQ(PhysicalObject::SHAPE_SPHERE, body->getBodyType());
    EXPECT_NEAR(0.75f, body->getRadius(), 0.05f);

    // On a flat pitch it settles with its centre a radius above the ground.
    m_ground = std::make_unique<TriangleMesh>();
    const btVector3 up(0, 1, 0);
    // The two triangles share the diagonal from (-60, -60) to (60, 60) and form a flat square of
    // 120 by 120 at height 0.
    m_ground->addTriangle(btVector3(-60, 0, -60), btVector3(-60, 0, 60), btVector3(60, 0, 60), up, up, up,
                          nullptr);
    m_ground->addTriangle(btVector3(-60, 0, -60), btVector3(60, 0, 60), btVector3(60, 0, -60), up, up, up,
                          nullptr);
    // The body is created from the triangles collected so far, so both must be added first.
    m_ground->createPhysicalBody();
    // 180 steps of 1/60 second give the ball three seconds to fall and settle.
    for (int frame = 0; frame < 180; frame++)
    {
        // Physics steps first, so the object update that follows sees the body's position of the
        // same frame.
        m_world->getPhysics()->update(1.0f / 60.0f);
        m_objects->update(1.0f / 60.0f);
    }
    // With the ground at height 0, a resting ball of radius 0.75 has its centre at about 0.75. The
    // speed check below rules out a ball that merely passes that height.
    EXPECT_NEAR(body->getRadius(), body->getBody()->getCenterOfMassPosition().getY(), 0.05f);
    EXPECT_LT(body->getBody()->getLinearVelocity().length(), 0.1f);
    // The ball's graphics follow its body.
    EXPECT_NEAR(body->getBody()->getCenterOfMassPosition().getX(), ball->getPosition().X, 0.05f);
}
