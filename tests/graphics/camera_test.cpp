// Cameras: the split-screen layout, the chase modes and their smoothing, falling, reverse, the end
// cameras (also on a reversed driveline) and the sound listener.
#include "audio/audio_test_env.hpp"
#include "config/qvr_config.hpp"
#include "graphics/camera.hpp"
#include "graphics/camera_test_env.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/explosion_animation.hpp"
#include "karts/kart_properties.hpp"
#include "karts/skidding.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "support/driveline_text.hpp"
#include "tracks/driveline_builder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
// Multiplying degrees by this gives radians, which std::tan, CameraKart::place and the camera's
// field of view work in.
const float DEG = 3.14159265358979323846f / 180.0f;

using CameraTest::CameraKart;

// Reads the position back from the scene node rather than from the camera's own state, so a check
// covers what would really be rendered.
Vec3 nodePosition(const Camera& camera)
{
    return Vec3(camera.getCameraSceneNode()->getPosition());
}
Vec3 nodeTarget(const Camera& camera)
{
    return Vec3(camera.getCameraSceneNode()->getTarget());
}

// Compares one axis at a time with non-fatal checks, so a miss shows every wrong coordinate. The
// default tolerance suits places that follow exactly from a formula; tests that let a glide settle
// over hundreds of updates pass 1e-3.
void expectNear(const Vec3& expected, const Vec3& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.getX(), actual.getX(), tolerance);
    EXPECT_NEAR(expected.getY(), actual.getY(), tolerance);
    EXPECT_NEAR(expected.getZ(), actual.getZ(), tolerance);
}

/** The graphics driver (window-less), the audio managers over OpenAL's null device, a race
 *  manager and a kart with camera distance 2, forward-up angle 15° and backward-up angle 5°. */
class Cameras : public AudioTest::Env
{
protected:
    void SetUp() override
    {
        writeSoundList(AudioTest::twoBeeps());
        startManagers();
        race_manager = new RaceManager();
        race_manager->setNumLocalPlayers(1);
        qvr_config = new QVRConfig();
        // Off by default, so that the chase tests depend on the kart's heading alone; the skid
        // test turns it on itself.
        qvr_config->m_camera_follow_skid = false;
        const auto xml = TestEnv::parseXmlText(
            "<kart><camera distance=\"2\" forward-up-angle=\"15\" backward-up-angle=\"5\"/></kart>",
            "kart.xml");
        m_properties.getAllData(xml.get());
        m_kart = std::make_unique<CameraKart>(&m_properties);
        m_kart->place(Vec3(0, 0, 0));
    }
    void TearDown() override
    {
        // The end cameras are a static list that would otherwise carry over into the next test.
        // The cameras go before the kart because they were built with a raw pointer to it.
        Camera::clearEndCameras();
        m_cameras.clear();
        m_kart.reset();
        delete qvr_config;
        qvr_config = nullptr;
        delete race_manager;
        race_manager = nullptr;
        // The user settings are global and outlive the fixture, so whatever a test changed is put
        // back here.
        UserConfigParams::m_width.revertToDefaults();
        UserConfigParams::m_height.revertToDefaults();
        UserConfigParams::m_camera_style.revertToDefaults();
        UserConfigParams::m_camera_debug = 0;
    }

    // The camera belongs to the fixture and lives until TearDown. Each one sits behind its own
    // pointer, so a returned reference stays valid when a later call makes the vector grow.
    Camera& makeCamera(int index = 0)
    {
        m_cameras.push_back(std::make_unique<Camera>(index, m_kart.get()));
        return *m_cameras.back();
    }

    /** Where the normal chase puts the camera for a kart at the origin facing +z. */
    Vec3 normalPlace() const { return Vec3(0, 2.0f * std::tan(15 * DEG) + 0.75f, -2.0f); }
    // Where the reverse view puts the camera for the same kart: in front of it at +z, twice the
    // configured distance away and raised by the backward-up angle. With distance 2 and 5° that is
    // about (0, 1.10, 4).
    Vec3 reversePlace() const { return Vec3(0, 4.0f * std::tan(5 * DEG) + 0.75f, 4.0f); }

    // Declared before the kart, which is built with a pointer to it, so that it is destroyed after
    // the kart.
    KartProperties m_properties;
    std::unique_ptr<CameraKart> m_kart;
    std::vector<std::unique_ptr<Camera>> m_cameras;
};

// One row of the layout table: the number of local players and the camera's index, then what that
// camera must report. The table fills the fields by position, so their order matters. The field of
// view is in degrees and is converted when compared.
struct LayoutCase
{
    unsigned int players;
    int index;
    irr::core::recti viewport;
    float scale_x, scale_y;
    float fov_degrees;
    float aspect;
};

TEST_F(Cameras, ViewportFieldOfViewAndAspectFollowTheNumberOfPlayers)
{
    // An odd height: the halves are 383 and 384 pixels tall.
    UserConfigParams::m_width = 1024;
    UserConfigParams::m_height = 767;
    // The aspect comes from the whole window and the scaling, not from the rounded viewport. With
    // two players 2 × 1024 / 767 is about 2.6701, while the upper half's own pixels would give
    // 1024 / 383, about 2.6736, which is outside the tolerance.
    const float wide = 1024.0f / 767.0f;
    const LayoutCase cases[] = {
        {1, 0, {0, 0, 1024, 767}, 1, 1, 75, wide},
        {2, 0, {0, 0, 1024, 383}, 1, 0.5f, 65, 2 * wide},
        {2, 1, {0, 383, 1024, 767}, 1, 0.5f, 65, 2 * wide},
        {3, 0, {0, 0, 512, 383}, 0.5f, 0.5f, 50, wide},
        {3, 1, {512, 0, 1024, 383}, 0.5f, 0.5f, 50, wide},
        {3, 2, {0, 383, 512, 767}, 0.5f, 0.5f, 50, wide},
        {4, 0, {0, 0, 512, 383}, 0.5f, 0.5f, 50, wide},
        {4, 1, {512, 0, 1024, 383}, 0.5f, 0.5f, 50, wide},
        {4, 2, {0, 383, 512, 767}, 0.5f, 0.5f, 50, wide},
        {4, 3, {512, 383, 1024, 767}, 0.5f, 0.5f, 50, wide},
        // Impossible numbers of players are treated as one.
        {0, 0, {0, 0, 1024, 767}, 1, 1, 75, wide},
        {5, 0, {0, 0, 1024, 767}, 1, 1, 75, wide},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE("players " + std::to_string(c.players) + " camera " + std::to_string(c.index));
        // Set before the camera is built, because the layout is checked straight after
        // construction, without any update.
        race_manager->setNumLocalPlayers(c.players);
        Camera camera(c.index, m_kart.get());
        EXPECT_EQ(c.viewport, camera.getViewport());
        EXPECT_FLOAT_EQ(c.scale_x, camera.getScaling().X);
        EXPECT_FLOAT_EQ(c.scale_y, camera.getScaling().Y);
        EXPECT_NEAR(c.fov_degrees * DEG, camera.getFOV(), 1e-6);
        EXPECT_NEAR(c.fov_degrees * DEG, camera.getCameraSceneNode()->getFOV(), 1e-6);
        EXPECT_NEAR(c.aspect, camera.getAspect(), 1e-5);
        EXPECT_NEAR(c.aspect, camera.getCameraSceneNode()->getAspectRatio(), 1e-5);
    }
}

// The viewport part of activate is checked with a real window in the frame tests (the window-less
// driver keeps no viewport).
TEST_F(Cameras, ActivateSetsTheActiveCameraAndTheAmbientLight)
{
    race_manager->setNumLocalPlayers(2);
    Camera& top = makeCamera(0);
    Camera& bottom = makeCamera(1);
    // The colour channels run from 0 to 255 and the scene's ambient light from 0 to 1, so 51
    // becomes 51 / 255 = 0.2.
    bottom.setAmbientLight(irr::video::SColor(255, 255, 0, 51));
    top.activate();
    // The second call has to replace both the active camera and the ambient light left by the
    // first.
    bottom.activate();
    irr::scene::ISceneManager* smgr = irr_driver->getSceneManager();
    EXPECT_EQ(bottom.getCameraSceneNode(), smgr->getActiveCamera());
    EXPECT_FLOAT_EQ(1.0f, smgr->getAmbientLight().r);
    EXPECT_FLOAT_EQ(0.0f, smgr->getAmbientLight().g);
    EXPECT_FLOAT_EQ(0.2f, smgr->getAmbientLight().b);
}

TEST_F(Cameras, TheChaseGlidesTowardsItsPlaceBehindTheKart)
{
    Camera& camera = makeCamera();
    // Placed far behind and above, looking at that same point.
    const Vec3 start(0, 25, -50);
    expectNear(start, nodePosition(camera));
    expectNear(start, nodeTarget(camera));

    // One step of 0.05 s closes 8 × 0.05 = 0.4 of the way for the position and 10 × 0.05 = 0.5 for
    // the target. The height therefore drops from 25 to about 15.5 and the target's from 25 to
    // 12.875.
    camera.update(0.05f);
    // Position closes 8 × dt of the way, the target 10 × dt.
    expectNear(start + (normalPlace() - start) * 0.4f, nodePosition(camera));
    expectNear(start + (Vec3(0, 0.75f, 0) - start) * 0.5f, nodeTarget(camera));

    // Each update leaves 0.6 of the remaining distance, so after 200 of them nothing measurable is
    // left and the camera sits at its final place.
    for (int i = 0; i < 200; i++)
        camera.update(0.05f);
    expectNear(normalPlace(), nodePosition(camera), 1e-3f);

    // The chase turns with the kart: heading 90° puts the camera on the -x side.
    m_kart->place(Vec3(10, 0, 0), 90 * DEG);
    for (int i = 0; i < 200; i++)
        camera.update(0.05f);
    expectNear(Vec3(10 - 2.0f, normalPlace().getY(), 0), nodePosition(camera), 1e-3f);
}

TEST_F(Cameras, RigidStyleSitsFartherBackAndLowerThroughTheBackwardAngle)
{
    UserConfigParams::m_camera_style = 1;
    Camera& camera = makeCamera();
    for (int i = 0; i < 300; i++)
        camera.update(0.05f);
    // The rigid style ends 3 behind the kart and about 0.56 up, against 2 behind and about 1.29 up
    // for the normal chase.
    expectNear(Vec3(0, 3.0f * std::tan(5 * DEG) + 0.3f, -3.0f), nodePosition(camera), 1e-3f);
}

TEST_F(Cameras, SkidRotationTurnsTheChaseOnlyWhenTheConstantAsks)
{
    Camera& camera = makeCamera();
    m_kart->getSkidding()->setVisualSkidRotation(90 * DEG);
    for (int i = 0; i < 300; i++)
        camera.update(0.05f);
    expectNear(normalPlace(), nodePosition(camera), 1e-3f);

    // The switch is flipped on a camera that already exists, so it has to be read during the
    // updates and not just at construction. A visual skid of 90° then moves the camera to the -x
    // side, just as a heading of 90° would.
    qvr_config->m_camera_follow_skid = true;
    for (int i = 0; i < 300; i++)
        camera.update(0.05f);
    expectNear(Vec3(-2.0f, normalPlace().getY(), 0), nodePosition(camera), 1e-3f);
}

TEST_F(Cameras, FallingKeepsThePositionAndOnlyTurnsToTheKart)
{
    Camera& camera = makeCamera();
    // One chase step first, so that the position to be kept is one the camera has moved to and not
    // its starting point.
    camera.update(0.05f);
    const Vec3 position = nodePosition(camera);
    camera.setMode(Camera::CM_FALLING);
    m_kart->place(Vec3(0, -20, 5));
    for (int i = 0; i < 100; i++)
        camera.update(0.05f);
    expectNear(position, nodePosition(camera));
    // The target still glides, halving its distance on each update, and settles 0.75 above the
    // fallen kart.
    expectNear(Vec3(0, -20 + 0.75f, 5), nodeTarget(camera), 1e-3f);
}

TEST_F(Cameras, AnExplodingKartIsWatchedFromWhereTheCameraIs)
{
    Camera& camera = makeCamera();
    camera.update(0.05f);
    const Vec3 position = nodePosition(camera);
    const Vec3 target = nodeTarget(camera);
    // The camera's mode is not touched: the animation on the kart alone makes the camera hold its
    // position.
    ExplosionAnimation::create(m_kart.get());
    m_kart->place(Vec3(0, 5, 0));
    camera.update(0.05f);
    expectNear(position, nodePosition(camera));
    // The target keeps its usual smoothing. It stood at (0, 12.875, -25) after the first update,
    // so half the way to (0, 5.75, 0) is (0, 9.3125, -12.5).
    expectNear(target + (Vec3(0, 5.75f, 0) - target) * 0.5f, nodeTarget(camera));
}

TEST_F(Cameras, ReverseShowsTheFrontAtOnceAndSnapsBackWhenLeft)
{
    Camera& camera = makeCamera();
    camera.setMode(Camera::CM_REVERSE);
    camera.update(0.05f);
    // No smoothing while looking back.
    expectNear(reversePlace(), nodePosition(camera));
    expectNear(Vec3(0, 0.75f, 0), nodeTarget(camera));

    // Leaving reverse moves the camera within setMode itself, as the checks come before any
    // further update. Gliding instead would sweep the view from the front of the kart to its back.
    camera.setMode(Camera::CM_NORMAL);
    expectNear(normalPlace(), nodePosition(camera));
    expectNear(Vec3(0, 0.75f, 0), nodeTarget(camera));
}

TEST_F(Cameras, LeavingAnotherModeForNormalGlides)
{
    Camera& camera = makeCamera();
    camera.setMode(Camera::CM_LEADER_MODE);
    camera.update(0.05f);
    const Vec3 position = nodePosition(camera);
    camera.setMode(Camera::CM_NORMAL);
    // Unlike leaving reverse, this change of mode moves nothing by itself; the next update takes
    // the first 0.4 of the way.
    expectNear(position, nodePosition(camera));
    camera.update(0.05f);
    expectNear(position + (normalPlace() - position) * 0.4f, nodePosition(camera));
}

TEST_F(Cameras, ResetReturnsToTheOwnKartInNormalMode)
{
    Camera& camera = makeCamera();
    CameraKart other(&m_properties);
    other.place(Vec3(100, 0, 0));
    camera.setKart(&other);
    camera.setMode(Camera::CM_LEADER_MODE);
    // The reset has to undo the kart, the mode and the position. It also takes the camera off
    // `other`, a local that is destroyed before the fixture's cameras are.
    camera.reset();
    EXPECT_EQ(m_kart.get(), camera.getKart());
    EXPECT_EQ(Camera::CM_NORMAL, camera.getMode());
    expectNear(Vec3(0, 25, -50), nodePosition(camera));
}

/** Three end cameras along +z: two that stay and follow the kart, one ahead of it. */
const char* const END_CAMERAS = "<end-cameras>\n"
                                "  <camera type=\"static_follow_kart\" xyz=\"0 5 0\" distance=\"10\"/>\n"
                                "  <camera type=\"ahead_of_kart\" xyz=\"0 5 100\" distance=\"10\"/>\n"
                                "  <camera type=\"static_follow_kart\" xyz=\"0 5 200\" distance=\"10\"/>\n"
                                "</end-cameras>\n";

TEST_F(Cameras, EndCamerasSwitchInOrderAsTheKartReachesThem)
{
    // The parsed tree is a temporary that is gone after this statement, so the list has to hold
    // its own values.
    Camera::readEndCamera(*TestEnv::parseXmlText(END_CAMERAS));
    ASSERT_EQ(3u, Camera::m_end_cameras.size());
    // The distance is stored squared, 10 × 10 = 100, to be compared with squared lengths.
    EXPECT_FLOAT_EQ(100.0f, Camera::m_end_cameras[0].m_distance2);

    Camera& camera = makeCamera();
    m_kart->place(Vec3(0, 0, 3));
    // Entering the final mode already picks the camera and aims it, without an update. The target
    // is the kart's own position, not the point 0.75 above it that the chase looks at.
    camera.setMode(Camera::CM_FINAL);
    // The first camera is in use at once; the kart is also within reach of it.
    EXPECT_EQ(0, camera.getCurrentEndCamera());
    EXPECT_EQ(1, camera.getNextEndCamera());
    expectNear(Vec3(0, 5, 0), nodePosition(camera));
    expectNear(Vec3(0, 0, 3), nodeTarget(camera));

    // The static camera zooms as the kart drives away: 6 × the angle of the kart's length.
    m_kart->place(Vec3(0, 0, 40));
    camera.update(0.05f);
    const float distance = (Vec3(0, 5, 0) - Vec3(0, 0, 40)).length();
    // With the kart 40 along and the camera 5 up, the distance is about 40.3, so the angle is
    // about 0.0496 and the field of view about 0.297 radians, or 17°.
    EXPECT_NEAR(6.0f * std::atan2(2.0f, distance), camera.getCameraSceneNode()->getFOV(), 1e-5);
    expectNear(Vec3(0, 0, 40), nodeTarget(camera));

    // Near the second: the view from ahead of the kart.
    m_kart->place(Vec3(0, 0, 95));
    camera.update(0.05f);
    EXPECT_EQ(1, camera.getCurrentEndCamera());
    EXPECT_EQ(2, camera.getNextEndCamera());
    // For this type the position in the list only decides when to switch. The view itself is the
    // reverse place relative to the kart, 4 ahead of 95, and is reached without smoothing.
    expectNear(Vec3(0, 4.0f * std::tan(5 * DEG) + 0.75f, 99), nodePosition(camera));

    // Near the third, then the list wraps round.
    m_kart->place(Vec3(0, 0, 195));
    camera.update(0.05f);
    EXPECT_EQ(2, camera.getCurrentEndCamera());
    EXPECT_EQ(0, camera.getNextEndCamera());
    expectNear(Vec3(0, 5, 200), nodePosition(camera));
}

TEST_F(Cameras, OnAReversedTrackTheEndCamerasComeInReverseOrder)
{
    // The reversed graph must exist before the end cameras are read, and is held in a variable so
    // that it stays the current one meanwhile.
    const auto graph = DrivelineBuilder::build(DrivelineBuilder::row(3), std::nullopt, /*reverse*/ true);
    ASSERT_EQ(graph.get(), QuadGraph::m_quad_graph);
    Camera::readEndCamera(*TestEnv::parseXmlText(END_CAMERAS));
    ASSERT_EQ(3u, Camera::m_end_cameras.size());
    // The list itself is stored back to front, 200, 100, 0, so the switching can go on counting
    // upwards.
    EXPECT_FLOAT_EQ(200.0f, Camera::m_end_cameras[0].m_position.getZ());
    EXPECT_EQ(Camera::EndCameraInformation::EC_AHEAD_OF_KART, Camera::m_end_cameras[1].m_type);
    EXPECT_FLOAT_EQ(0.0f, Camera::m_end_cameras[2].m_position.getZ());
}

TEST_F(Cameras, BrokenEndCamerasAreSkipped)
{
    testing::internal::CaptureStderr();
    Camera::readEndCamera(*TestEnv::parseXmlText("<end-cameras>\n"
                                                 "  <camera type=\"orbit\" xyz=\"0 5 0\" distance=\"10\"/>\n"
                                                 "  <camera type=\"static_follow_kart\" distance=\"10\"/>\n"
                                                 "  <camera xyz=\"1 2 3\"/>\n"
                                                 "  <camera type=\"ahead_of_kart\" xyz=\"1 2 3\"/>\n"
                                                 "</end-cameras>\n"));
    // Ends the capture before the checks, so that their own messages reach the real error stream.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("Invalid camera type 'orbit' - camera is ignored.")) << err;
    EXPECT_NE(std::string::npos, err.find("Invalid camera type '' - camera is ignored.")) << err;
    EXPECT_NE(std::string::npos, err.find("End camera without a position")) << err;
    // Only the last one is whole; without a distance the kart never comes within reach of it.
    ASSERT_EQ(1u, Camera::m_end_cameras.size());
    EXPECT_EQ(0.0f, Camera::m_end_cameras[0].m_distance2);

    Camera& camera = makeCamera();
    camera.setMode(Camera::CM_FINAL);
    camera.update(0.05f);
    EXPECT_EQ(0, camera.getCurrentEndCamera());
}

TEST_F(Cameras, WithoutEndCamerasTheFinishedKartIsSeenFromTheFront)
{
    Camera& camera = makeCamera();
    // The list is empty here because TearDown clears it after each test. The final mode then falls
    // back to the reverse view, at once and without a glide.
    camera.setMode(Camera::CM_FINAL);
    camera.update(0.05f);
    expectNear(reversePlace(), nodePosition(camera));
}

TEST_F(Cameras, TheListenerFollowsTheCameraOnlyWithOneLocalPlayer)
{
    ASSERT_TRUE(music_manager->initialized()) << "OpenAL's null device is needed (ALSOFT_DRIVERS=null)";
    Camera& camera = makeCamera();
    camera.setMode(Camera::CM_REVERSE);
    camera.update(0.05f);
    expectNear(reversePlace(), sfx_manager->getListenerPos());
    const std::vector<float>& orientation = sfx_manager->getListenerOrientation();
    // Looking from in front of the kart back at it: along -z.
    EXPECT_LT(orientation[2], 0.0f);

    race_manager->setNumLocalPlayers(2);
    m_kart->place(Vec3(50, 0, 0));
    camera.update(0.05f);
    // With two players the listener stays where it was last put, although the camera itself has
    // moved 50 along x with the kart.
    expectNear(reversePlace(), sfx_manager->getListenerPos());
    expectNear(reversePlace() + Vec3(50, 0, 0), nodePosition(camera));
}
} // namespace

TEST_F(Cameras, TheRaceEndsWithItsCameras)
{
    {
        World world;
        race_manager->setNumLocalPlayers(2);
        for (int i = 0; i < 2; i++)
            Camera::m_all_cameras.push_back(new Camera(i, m_kart.get()));
        ASSERT_EQ(2u, Camera::m_all_cameras.size());
    }
    // The world deleted both (the leak checker would report one it forgot) and emptied the list.
    EXPECT_TRUE(Camera::m_all_cameras.empty());
    EXPECT_EQ(nullptr, World::m_world);
}
