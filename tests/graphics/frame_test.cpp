// The graphics driver's frame under a real window: the order of the race, cutscene, 3-D screen and
// menu cases with recording doubles for the race display and the GUI, screenshots, the motion blur
// of a boosted camera, a pending change of video mode, and the frame-rate counter.
#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "graphics/camera_test_env.hpp"
#include "graphics/graphics_test_env.hpp"
#include "graphics/post_processing.hpp"
#include "guiengine/engine.hpp"
#include "guiengine/modaldialog.hpp"
#include "guiengine/screen.hpp"
#include "main_loop.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "states_screens/dialogs/confirm_resolution_dialog.hpp"
#include "states_screens/race_gui_base.hpp"
#include "states_screens/state_manager.hpp"
#include "support/recording_video_driver.hpp"
#include "utils/profiler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace irr;
namespace fs = std::filesystem;
using CameraTest::CameraKart;

namespace
{
using EventLog = std::vector<std::string>;

// Gives left, top, right and bottom: the lower half of a 320 x 240 window reads "0,120,320,240".
std::string rectText(const core::recti& r)
{
    return std::to_string(r.UpperLeftCorner.X) + "," + std::to_string(r.UpperLeftCorner.Y) + "," +
           std::to_string(r.LowerRightCorner.X) + "," + std::to_string(r.LowerRightCorner.Y);
}

// Asks the driver at the moment of the call, so a log line holds the viewport that was set when
// its hook ran.
std::string viewport()
{
    return rectText(irr_driver->getVideoDriver()->getViewPort());
}

/** The innermost open profiler section, or "-". */
std::string openMarker()
{
    const std::vector<std::string>& open = profiler.getOpenMarkers();
    return open.empty() ? "-" : open.back();
}

/** The index of the camera whose node is active, or -1. */
int activeCamera()
{
    // Compares scene node pointers. A scene drawn through a node that belongs to no Camera gives
    // -1, which the cutscene test looks for.
    scene::ICameraSceneNode* active = irr_driver->getSceneManager()->getActiveCamera();
    for (const Camera* camera : Camera::m_all_cameras)
    {
        if (camera->getCameraSceneNode() == active)
            return camera->getIndex();
    }
    return -1;
}

/** A scene node that logs each time the scene is drawn with it: the camera and the viewport. */
class RecordingNode : public scene::ISceneNode
{
public:
    // Hanging the node under the root gives the scene its own reference, beside the one the
    // creator holds from new.
    RecordingNode(scene::ISceneManager* mgr, EventLog* log)
        : ISceneNode(mgr->getRootSceneNode(), mgr, -1), m_log(log)
    {
        // The box spans only 2 units around the origin. With culling on, a camera that looks
        // elsewhere would skip the node and its "draw" line would be missing from the log.
        setAutomaticCulling(scene::EAC_OFF);
    }
    void OnRegisterSceneNode() override
    {
        // Only a registered node gets its render() call, once for each drawing of the scene, as it
        // enters a single pass. Hiding the node therefore silences its log lines.
        if (IsVisible)
            SceneManager->registerNodeForRendering(this, scene::ESNRP_SOLID);
        ISceneNode::OnRegisterSceneNode();
    }
    void render() override
    {
        // A line reads "draw 0 0,0,320,120 [drawAll() for kart 0]": camera index, viewport, then
        // the innermost profiler section. The tests compare these strings whole or by their start.
        m_log->push_back("draw " + std::to_string(activeCamera()) + " " + viewport() + " [" + openMarker() +
                         "]");
    }
    const core::aabbox3d<f32>& getBoundingBox() const override { return m_box; }

private:
    EventLog* m_log;
    core::aabbox3d<f32> m_box{-1, -1, -1, 1, 1, 1};
};

// Takes the place of the race display and writes one line for each hook into the log it shares
// with the scene node and the screen, so the order between the three can be compared.
class RecordingRaceGUI : public RaceGUIBase
{
public:
    explicit RecordingRaceGUI(EventLog* log) : m_log(log) {}
    void update(float) override { m_log->push_back("race update"); }
    void renderGlobal(float) override { m_log->push_back("global"); }
    void preRenderCallback(const Camera* camera) override
    {
        m_log->push_back("pre " + std::to_string(camera->getIndex()) + " " + viewport());
    }
    void renderPlayerView(const Camera* camera, float) override
    {
        m_log->push_back("view " + std::to_string(camera->getIndex()) + " " + viewport() + " [" +
                         openMarker() + "]");
    }
    // Keeps the text in m_messages and not in the event log, so an announcement does not disturb
    // the expected order of a frame. The other arguments are checked here: no single kart, 2
    // seconds, white, important, small font.
    void addMessage(const core::stringw& message, const AbstractKart* kart, float time,
                    const video::SColor& color, bool important, bool big_font) override
    {
        m_messages.push_back(core::stringc(message).c_str());
        EXPECT_EQ(nullptr, kart);
        EXPECT_FLOAT_EQ(2.0f, time);
        EXPECT_EQ(video::SColor(255, 255, 255, 255), color);
        EXPECT_TRUE(important);
        EXPECT_FALSE(big_font);
    }
    std::vector<std::string> m_messages;

private:
    EventLog* m_log;
};

class RecordingScreen : public GUIEngine::Screen
{
public:
    explicit RecordingScreen(EventLog* log) : Screen("recording.qvrgui"), m_log(log) {}
    // The "gui" line comes from the screen's update, not from its drawing. It is therefore missing
    // while the race owns the window or a dialog is updated in the screen's place.
    void onUpdate(float) override { m_log->push_back("gui"); }

private:
    EventLog* m_log;
};

// Lets a test fill in the karts and the race display directly. The kart pointers stay owned by the
// fixture, so the karts have to outlive the world.
class FrameWorld : public World
{
public:
    void addKart(AbstractKart* kart) { m_karts.push_back(kart); }
    void setRaceGUI(RaceGUIBase* gui) { m_race_gui = gui; }
};

/** A 320 × 240 window with a recording node in the scene and a recording screen shown. */
class FrameTest : public GraphicsTest::OpenGLTest
{
protected:
    void SetUp() override
    {
        // The window size, the shaders and the GUI data are all set up before the base SetUp()
        // runs, since that is where the graphics start and read them.
        UserConfigParams::m_width = 320;
        UserConfigParams::m_height = 240;
        // The game's own motion-blur program.
        fs::create_directories(dataDir() + "shaders");
        for (const char* file : {"motion_blur.vert", "motion_blur.frag"})
            fs::copy_file(TestEnv::repositoryDataDir() + "/shaders/" + file, dataDir() + "shaders/" + file);
        // The GUI's skin, fonts and loading picture: the GUI draws its part of each frame.
        copyGUIData();
        OpenGLTest::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so it has
        // to be asked for here before the driver is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        GUIEngine::init(irr_driver->getDevice(), irr_driver->getVideoDriver(), StateManager::get());
        race_manager = new RaceManager();
        m_node = new RecordingNode(irr_driver->getSceneManager(), &m_log);
        // The scene root keeps the node alive from here on; m_node is only a borrowed pointer.
        m_node->drop();
        GUIEngine::setCurrentScreen(&m_screen);
    }
    void TearDown() override
    {
        // The current screen is a member of this fixture, so the GUI must forget it before it is
        // cleaned up and the fixture ends.
        GUIEngine::setCurrentScreen(nullptr);
        GUIEngine::cleanUp();
        StateManager::get()->setGameState(GUIEngine::MENU);
        m_world.reset(); // with its cameras
        // The karts go only after the world, which holds plain pointers to them.
        m_karts.clear();
        delete race_manager;
        race_manager = nullptr;
        delete main_loop;
        main_loop = nullptr;
        // The blur tests switch this setting on, and a failed render target switches it off; the
        // next test should start from the default.
        UserConfigParams::m_postprocess_enabled.revertToDefaults();
        OpenGLTest::TearDown();
    }

    /** A race world with `players` karts and cameras, and the recording race display. */
    void startRace(unsigned int players)
    {
        race_manager->setNumLocalPlayers(players);
        // A race owns the window: the GUI draws the race display's global part, no screen.
        StateManager::get()->setGameState(GUIEngine::GAME);
        m_world = std::make_unique<FrameWorld>();
        m_world->setRaceGUI(&m_race_gui);
        for (unsigned int i = 0; i < players; i++)
        {
            m_karts.push_back(std::make_unique<CameraKart>(nullptr, i));
            m_world->addKart(m_karts.back().get());
            // The camera's index equals the kart's, which is why the log can speak of camera 1 and
            // kart 1 together. The list holds plain pointers, and the cameras go when the world
            // does.
            Camera::m_all_cameras.push_back(new Camera(int(i), m_karts.back().get()));
        }
        irr_driver->reset();
    }

    std::string screenshotDir() const { return file_manager->getScreenshotDir(); }

    /** The files in the screenshot folder. */
    std::vector<fs::path> screenshots() const
    {
        std::vector<fs::path> files;
        // Iterating over a folder that does not exist would throw, so a missing folder counts as
        // one without files.
        if (fs::is_directory(screenshotDir()))
        {
            for (const auto& entry : fs::directory_iterator(screenshotDir()))
                files.push_back(entry.path());
        }
        return files;
    }

    /** Draws a frame with a screenshot and returns its pixels; the file is removed again. */
    std::vector<video::SColor> shootFrame(float dt)
    {
        // The request only sets a flag; the picture is taken during the update that follows.
        irr_driver->requestScreenshot();
        irr_driver->update(dt);
        const std::vector<fs::path> files = screenshots();
        // Needs an empty screenshot folder at the start. With no file or several the result is
        // empty, which the callers notice when they compare sizes or check for content.
        EXPECT_EQ(1u, files.size());
        std::vector<video::SColor> pixels;
        if (files.size() != 1)
            return pixels;
        video::IImage* image = irr_driver->getVideoDriver()->createImageFromFile(files[0].c_str());
        EXPECT_NE(nullptr, image);
        if (image)
        {
            // Pixels are stored row by row from the top, so two shots of the same window can be
            // compared index by index.
            for (u32 y = 0; y < image->getDimension().Height; y++)
                for (u32 x = 0; x < image->getDimension().Width; x++)
                    pixels.push_back(image->getPixel(x, y));
            image->drop();
        }
        // Without the removal the next shot would find two files and fail the count above.
        fs::remove(files[0]);
        return pixels;
    }

    // Declared before the screen and the race display, which keep its address, so it is built
    // first and destroyed last. In the same way m_karts stands before m_world.
    EventLog m_log;
    RecordingNode* m_node = nullptr;
    RecordingScreen m_screen{&m_log};
    RecordingRaceGUI m_race_gui{&m_log};
    std::vector<std::unique_ptr<CameraKart>> m_karts;
    std::unique_ptr<FrameWorld> m_world;
};

TEST_F(FrameTest, ARaceDrawsEachCameraInItsViewportThenTheOverlaysOverTheWholeWindow)
{
    startRace(2);
    irr_driver->update(0.02f);
    // Two players share the 320 x 240 window as halves of 120 rows. Both scenes are finished
    // before the first "view" line, and by then the viewport is the whole window again.
    const EventLog expected = {
        "race update",
        "pre 0 0,0,320,120",
        "draw 0 0,0,320,120 [drawAll() for kart 0]",
        "pre 1 0,120,320,240",
        "draw 1 0,120,320,240 [drawAll() for kart 1]",
        "view 0 0,0,320,240 [renderPlayerView() for kart 0]",
        "view 1 0,0,320,240 [renderPlayerView() for kart 1]",
        "global",
    };
    EXPECT_EQ(expected, m_log);
    // Each profiler section opened during the frame has to be closed by its end.
    EXPECT_TRUE(profiler.getOpenMarkers().empty());
}

TEST_F(FrameTest, FourPlayersDrawTheSceneFourTimes)
{
    startRace(4);
    irr_driver->update(0.02f);
    int draws = 0;
    for (const std::string& line : m_log)
        draws += line.rfind("draw ", 0) == 0;
    EXPECT_EQ(4, draws);
    // Index 8 follows from the order: "race update" is 0, and each camera adds a "pre" and a
    // "draw" line, so camera 3 has 7 and 8. Its viewport is the lower right quarter.
    EXPECT_EQ("draw 3 160,120,320,240 [drawAll() for kart 3]", m_log[8]);
    EXPECT_EQ("global", m_log.back());
}

TEST_F(FrameTest, ACutsceneIsDrawnOnceWithoutTheRaceHooks)
{
    // A world without any camera is what makes this frame a cutscene. The race display is set all
    // the same, so the two-line log proves that none of its hooks ran.
    m_world = std::make_unique<FrameWorld>();
    m_world->setRaceGUI(&m_race_gui);
    irr_driver->requestScreenshot();
    irr_driver->update(0.02f);
    ASSERT_EQ(2u, m_log.size());
    // The scene is drawn through a node that no Camera owns, hence the index -1.
    EXPECT_EQ(0u, m_log[0].rfind("draw -1", 0)) << m_log[0];
    EXPECT_EQ("gui", m_log[1]);
    // The screenshot waits for the first race or menu frame.
    EXPECT_TRUE(screenshots().empty());
    EXPECT_TRUE(irr_driver->isScreenshotRequested());
    // Without the world the next frame is a menu frame, and that one serves the request still
    // waiting.
    m_world.reset();
    irr_driver->update(0.02f);
    EXPECT_EQ(1u, screenshots().size());
    EXPECT_FALSE(irr_driver->isScreenshotRequested());
}

TEST_F(FrameTest, AScreenAskingForTheSceneGetsItDrawnBehindTheGUI)
{
    m_screen.setNeeds3D(true);
    irr_driver->update(0.02f);
    // The order matters here: a scene drawn after the GUI would cover it.
    ASSERT_EQ(2u, m_log.size());
    EXPECT_EQ(0u, m_log[0].rfind("draw", 0)) << m_log[0];
    EXPECT_EQ("gui", m_log[1]);
}

TEST_F(FrameTest, TheMenusDrawOnlyTheGUI)
{
    irr_driver->update(0.02f);
    EXPECT_EQ(EventLog{"gui"}, m_log);
    // The frame's time step has to reach the GUI unchanged.
    EXPECT_FLOAT_EQ(0.02f, GUIEngine::getLatestDt());
}

TEST_F(FrameTest, AClosedWindowEndsTheMainLoopWithoutDrawing)
{
    // The driver reports the closed window by aborting the global main loop, so one must exist
    // before the update. TearDown() deletes it.
    main_loop = new MainLoop();
    irr_driver->getDevice()->closeDevice();
    irr_driver->update(0.02f);
    EXPECT_TRUE(main_loop->isAborted());
    EXPECT_TRUE(m_log.empty());
}

TEST_F(FrameTest, NothingIsDrawnOnceTheMainLoopIsAborted)
{
    main_loop = new MainLoop();
    // Here the window is still open, so the abort flag alone has to keep the frame from being
    // drawn.
    main_loop->abort();
    irr_driver->update(0.02f);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(FrameTest, AMenuScreenshotIsAPngOfTheWindowNamedMenuAndTheTime)
{
    // No screen shown: the skin draws no background image over the cleared window.
    GUIEngine::setCurrentScreen(nullptr);
    EXPECT_TRUE(screenshots().empty());
    // A frame nobody asked a picture of must write no file.
    irr_driver->update(0.02f);
    EXPECT_TRUE(screenshots().empty());

    irr_driver->requestScreenshot();
    irr_driver->update(0.02f);
    const std::vector<fs::path> files = screenshots();
    ASSERT_EQ(1u, files.size());
    const std::string name = files[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(menu-\d{4}\.\d\d\.\d\d_\d\d\.\d\d\.\d\d\.png)")))
        << name;

    std::string bytes = TestEnv::readFile(files[0].string());
    ASSERT_GE(bytes.size(), 8u);
    // The eight bytes every PNG file starts with. The escape ends after 89, because P is not a
    // hexadecimal digit.
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), bytes.substr(0, 8));
    video::IImage* image = irr_driver->getVideoDriver()->createImageFromFile(files[0].c_str());
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(core::dimension2du(320, 240), image->getDimension());
    // The menu background, not the black a front-buffer read gives under a virtual X server.
    const video::SColor corner = image->getPixel(5, 5);
    EXPECT_EQ(100u, corner.getRed());
    EXPECT_EQ(101u, corner.getGreen());
    EXPECT_EQ(140u, corner.getBlue());
    image->drop();
}

TEST_F(FrameTest, ARaceScreenshotIsNamedAfterTheTrackAndAnnounced)
{
    startRace(1);
    irr_driver->requestScreenshot();
    irr_driver->update(0.02f);
    const std::vector<fs::path> files = screenshots();
    ASSERT_EQ(1u, files.size());
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix and leaves the rest of the name open.
    EXPECT_EQ(0u, files[0].filename().string().rfind(race_manager->getTrackName() + "-", 0)) << files[0];
    ASSERT_EQ(1u, m_race_gui.m_messages.size());
    // The race display gets the message in two lines, the second being the full path of the file
    // just written.
    EXPECT_EQ("Screenshot saved to\n" + screenshotDir() + files[0].filename().string(),
              m_race_gui.m_messages[0]);
}

TEST_F(FrameTest, AnUnwritableScreenshotFolderGivesAMessageAndNoFile)
{
    // A file where the folder should be: nothing can be written below it, whoever runs the test.
    std::string dir = screenshotDir();
    // The folder's path may end in a slash, and a path like that cannot be opened as a file.
    while (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    fs::remove_all(dir);
    std::ofstream(dir) << "not a folder";

    irr_driver->requestScreenshot();
    // Both output streams are caught and joined, so the test does not depend on which one the
    // message goes to.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    irr_driver->update(0.02f);
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, out.find("Could not write the screen shot")) << out;

    // With a race running the failure is announced on the race display, where the menu frame above
    // wrote to the console.
    startRace(1);
    irr_driver->requestScreenshot();
    irr_driver->update(0.02f);
    ASSERT_EQ(1u, m_race_gui.m_messages.size());
    EXPECT_EQ(0u, m_race_gui.m_messages[0].rfind("FAILED saving screenshot to\n" + screenshotDir(), 0));
    // Only the start and the last three characters are compared; the file name between them is not
    // known beforehand.
    EXPECT_EQ("\n:(", m_race_gui.m_messages[0].substr(m_race_gui.m_messages[0].size() - 3));
}

TEST_F(FrameTest, ABoostedCameraBlursItsViewUntilTheBoostRunsOut)
{
    PostProcessing* pp = irr_driver->getPostProcessing();
    ASSERT_NE(nullptr, pp);
    ASSERT_TRUE(pp->isSupported()) << "the X server's OpenGL must run GLSL";
    // Switched on before the first shot, so that the sharp picture is sharp for want of a boost
    // and not because the setting is off.
    UserConfigParams::m_postprocess_enabled = true;

    // A checkered cube to the right of the kart's clear zone: plenty of edges to smear.
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    video::IImage* checker = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(64, 64));
    // Squares of 8 pixels: (0, 0) gives 0 + 0, even and black; (8, 0) gives 1 + 0, odd and white.
    for (u32 y = 0; y < 64; y++)
        for (u32 x = 0; x < 64; x++)
            checker->setPixel(x, y,
                              ((x / 8 + y / 8) % 2) ? video::SColor(255, 255, 255, 255)
                                                    : video::SColor(255, 0, 0, 0));
    video::ITexture* texture = driver->addTexture("checker", checker);
    checker->drop();
    scene::IMeshSceneNode* cube =
        irr_driver->getSceneManager()->addCubeSceneNode(20, nullptr, -1, core::vector3df(14, 0, 30));
    // Without lighting the cube shows the plain colours of its texture, whatever lights the scene
    // has.
    cube->setMaterialFlag(video::EMF_LIGHTING, false);
    cube->setMaterialTexture(0, texture);
    m_node->setVisible(false);

    startRace(1);
    scene::ICameraSceneNode* node = Camera::m_all_cameras[0]->getCameraSceneNode();
    // The view is set by hand and the same for all five shots, so the boost is the only thing that
    // can change the picture.
    node->setPosition(core::vector3df(0, 0, -10));
    node->setTarget(core::vector3df(0, 0, 30));

    const std::vector<video::SColor> sharp = shootFrame(0.25f);
    EXPECT_FALSE(pp->isUsedThisFrame());

    pp->giveBoost(0);
    const std::vector<video::SColor> blurred = shootFrame(0.25f);
    EXPECT_TRUE(pp->isUsedThisFrame());
    ASSERT_EQ(sharp.size(), blurred.size());
    size_t differing = 0;
    // The comparison adds 1 for each pixel that differs. In a window of 320 x 240 there are 76800
    // pixels, so more than 1536 have to change.
    for (size_t i = 0; i < sharp.size(); i++)
        differing += sharp[i] != blurred[i];
    EXPECT_GT(differing, sharp.size() / 50) << "differing pixels: " << differing;
    // The frame's time was taken off the boost.
    EXPECT_FLOAT_EQ(0.5f, pp->getBoostTime(0));

    shootFrame(0.25f);
    EXPECT_TRUE(pp->isUsedThisFrame());
    shootFrame(0.25f);
    // This frame starts with 0.25 s of boost left and ends with none. It is still blurred, because
    // the boost was running when the frame began.
    EXPECT_TRUE(pp->isUsedThisFrame());
    EXPECT_FLOAT_EQ(0.0f, pp->getBoostTime(0));
    // Run out: drawn straight into the window again, exactly as before the boost.
    const std::vector<video::SColor> after = shootFrame(0.25f);
    EXPECT_FALSE(pp->isUsedThisFrame());
    EXPECT_EQ(sharp, after);
}

/** The real driver, except that it cannot make render targets. */
class NoRenderTargetDriver : public QuavaroTest::RecordingVideoDriver
{
public:
    using RecordingVideoDriver::RecordingVideoDriver;
    // A null texture is how the engine reports that a render target could not be made.
    video::ITexture* addRenderTargetTexture(const core::dimension2d<u32>&, const io::path&,
                                            const video::ECOLOR_FORMAT) override
    {
        return nullptr;
    }
};

TEST_F(FrameTest, WithoutARenderTargetMotionBlurStaysOffAndFramesStillDraw)
{
    UserConfigParams::m_postprocess_enabled = true;
    scene::IMeshSceneNode* cube =
        irr_driver->getSceneManager()->addCubeSceneNode(20, nullptr, -1, core::vector3df(0, 0, 30));
    cube->setMaterialFlag(video::EMF_LIGHTING, false);
    m_node->setVisible(false);
    startRace(1);
    scene::ICameraSceneNode* node = Camera::m_all_cameras[0]->getCameraSceneNode();
    node->setPosition(core::vector3df(0, 0, -10));
    node->setTarget(core::vector3df(0, 0, 30));
    // The reference picture is taken before any boost is given, so it shows the cube without blur.
    const std::vector<video::SColor> before = shootFrame(0.25f);
    ASSERT_FALSE(before.empty());

    NoRenderTargetDriver driver(irr_driver->getVideoDriver());
    {
        // Reference counted: the engine's shader material keeps its own reference.
        PostProcessing& failed = *new PostProcessing(&driver, irr_driver->isGLSL());
        // The setting is turned off, so the game's own motion blur stays off as well.
        EXPECT_FALSE(UserConfigParams::m_postprocess_enabled);
        failed.reset({core::recti(0, 0, 320, 240)}, 320, 240);
        // With a boost running a capture would be due, so only the missing render target can be
        // the reason that the frame stays unused.
        failed.giveBoost(0);
        // Opens a frame on the real driver by hand, since the calls below stand for the middle of
        // one: begin the capture, end it, then render.
        irr_driver->getVideoDriver()->beginScene(true, true, video::SColor(255, 0, 0, 0));
        failed.beginCapture();
        EXPECT_FALSE(failed.isUsedThisFrame());
        failed.endCapture();
        failed.render();
        irr_driver->getVideoDriver()->endScene();
        failed.drop();
    }

    // A boosted frame is drawn straight into the window, the same as an unboosted one.
    PostProcessing* pp = irr_driver->getPostProcessing();
    ASSERT_NE(nullptr, pp);
    pp->giveBoost(0);
    const std::vector<video::SColor> boosted = shootFrame(0.25f);
    EXPECT_FALSE(pp->isUsedThisFrame());
    EXPECT_EQ(before, boosted);
    // And the frame is a real picture: the cube on the clear colour.
    size_t cube_pixels = 0;
    // The top left pixel serves as the clear colour. Of 76800 pixels more than 3840 must differ
    // from it, so an empty window cannot pass for an unblurred frame.
    for (const video::SColor& c : boosted)
        cube_pixels += c != boosted.front();
    EXPECT_GT(cube_pixels, boosted.size() / 20);
}

TEST_F(FrameTest, APendingNewModeIsAppliedAndMustBeConfirmed)
{
    // Only records the wish for a new mode; the window changes during the next update, which also
    // sets the request back to 0.
    irr_driver->changeResolution(400, 300, false);
    irr_driver->update(0.02f);
    EXPECT_EQ(0, irr_driver->getResolutionRequest());
    EXPECT_EQ(core::dimension2du(400, 300), irr_driver->getVideoDriver()->getScreenSize());
    EXPECT_NE(nullptr, dynamic_cast<ConfirmResolutionDialog*>(GUIEngine::ModalDialog::getCurrent()));
    // The dialog has to be gone before the way back, or the last check would find this one still
    // open.
    GUIEngine::ModalDialog::dismiss();

    // Going back opens no dialog.
    irr_driver->cancelResChange();
    irr_driver->update(0.02f);
    EXPECT_EQ(0, irr_driver->getResolutionRequest());
    EXPECT_EQ(core::dimension2du(320, 240), irr_driver->getVideoDriver()->getScreenSize());
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
}

TEST_F(FrameTest, AnUnconfirmedModeGoesBackWhenTheCountdownRunsOut)
{
    // The screen is on the menus' stack: each new window shows it again.
    GUIEngine::addScreenToList(&m_screen);
    StateManager::get()->resetAndGoToScreen(&m_screen);
    irr_driver->changeResolution(400, 300, false);
    irr_driver->update(0.02f);
    auto* dialog = dynamic_cast<ConfirmResolutionDialog*>(GUIEngine::ModalDialog::getCurrent());
    ASSERT_NE(nullptr, dialog);
    // The frame that opened the dialog already counted down, instead of updating the screen.
    EXPECT_NEAR(ConfirmResolutionDialog::CONFIRM_TIME - 0.02f, dialog->getRemainingTime(), 1e-4f);
    // From here on a "gui" line can only come from the updates below, which the counts rely on.
    m_log.clear();

    irr_driver->update(5.0f);
    // It has to be the same dialog as before, not a new one with a fresh countdown.
    ASSERT_EQ(dialog, GUIEngine::ModalDialog::getCurrent());
    EXPECT_NEAR(ConfirmResolutionDialog::CONFIRM_TIME - 5.02f, dialog->getRemainingTime(), 1e-4f);
    // While the dialog is open it takes the update, so the screen below it must log nothing.
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "gui"), 0);
    EXPECT_EQ(core::dimension2du(400, 300), irr_driver->getVideoDriver()->getScreenSize());

    // Time is up: the dialog closes and the next frame puts the previous mode back.
    irr_driver->update(6.0f);
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    // The request to go back is pending but not yet carried out: the size changes only in the next
    // update, as with the first change.
    EXPECT_EQ(2, irr_driver->getResolutionRequest());
    irr_driver->update(0.02f);
    EXPECT_EQ(0, irr_driver->getResolutionRequest());
    EXPECT_EQ(core::dimension2du(320, 240), irr_driver->getVideoDriver()->getScreenSize());
    EXPECT_FALSE(GUIEngine::ModalDialog::isADialogActive());
    // With no dialog open, the screen is updated again.
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "gui"), 1);
    // The list would otherwise keep a pointer to the fixture's own screen after the fixture is
    // gone.
    GUIEngine::g_loaded_screens.remove(&m_screen);
}

// ---- the frame-rate counter ----

/** Records every text drawn. */
class RecordingFont : public gui::IGUIFont
{
public:
    struct Text
    {
        std::string text;
        core::recti position;
        video::SColor color;
    };
    void draw(const core::stringw& text, const core::rect<s32>& position, video::SColor color, bool hcenter,
              bool vcenter, const core::rect<s32>* clip) override
    {
        // The counter is expected to draw its text uncentred and unclipped, so each call is
        // checked here and need not be stored.
        EXPECT_FALSE(hcenter);
        EXPECT_FALSE(vcenter);
        EXPECT_EQ(nullptr, clip);
        m_texts.push_back(Text{core::stringc(text).c_str(), position, color});
    }
    // The functions from here on return empty values, as the tests read nothing but the recorded
    // texts.
    core::dimension2d<u32> getDimension(const wchar_t*) const override { return {}; }
    s32 getCharacterFromPos(const wchar_t*, s32) const override { return -1; }
    void setKerningWidth(s32) override {}
    void setKerningHeight(s32) override {}
    s32 getKerningWidth(const wchar_t*, const wchar_t*) const override { return 0; }
    s32 getKerningHeight() const override { return 0; }
    void setInvisibleCharacters(const wchar_t*) override {}

    std::vector<Text> m_texts;
};

class FrameRateCounterTest : public GraphicsTest::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        // The GUI's font pointer is set after the base SetUp() and cleared first in TearDown(),
        // because m_font is a member and ends with the fixture.
        GUIEngine::Private::g_font = &m_font;
    }
    void TearDown() override
    {
        GUIEngine::Private::g_font = nullptr;
        StateManager::get()->setGameState(GUIEngine::MENU);
        NullDeviceTest::TearDown();
    }
    RecordingFont m_font;
};

TEST_F(FrameRateCounterTest, WaitsTwoHundredFramesAfterAStateSwitchThenMeasures)
{
    // Whatever the counter saw before, a switch to the race and back to the menus restarts it.
    StateManager::get()->setGameState(GUIEngine::GAME);
    // One call during the race lets the counter see that state. Without it the counter would
    // notice no switch and might go on from an earlier measurement.
    irr_driver->displayFPS();
    StateManager::get()->setGameState(GUIEngine::MENU);
    // Index 0 is now the first text after the return to the menus, so the measured one stands at
    // index 200.
    m_font.m_texts.clear();
    for (int i = 0; i < 201; i++)
        irr_driver->displayFPS();
    ASSERT_EQ(201u, m_font.m_texts.size());
    for (int i = 0; i < 200; i++)
        ASSERT_EQ("FPS: ...", m_font.m_texts[i].text) << i;
    // The measured text shows the driver's own frame rate and triangle count; a rate of 1 or
    // less never becomes the lowest, which stays at its start value 999.
    const RecordingFont::Text& measured = m_font.m_texts[200];
    video::IVideoDriver* driver = irr_driver->getVideoDriver();
    const int fps = driver->getFPS();
    // Adding 0.5 before rounding down rounds to the nearest thousand: 12500 primitives give 13.
    const int ktris = (int)std::floor(float(driver->getPrimitiveCountDrawn()) / 1000.0f + 0.5f);
    // The order is lowest, current, highest. A driver rate of 60 gives "60/60/60", while a rate of
    // 0 gives "999/0/0".
    const std::string expected = "FPS: " + std::to_string(fps > 1 ? fps : 999) + "/" + std::to_string(fps) + "/" +
                                 std::to_string(fps) + " - " + std::to_string(ktris) + " KTris";
    EXPECT_EQ(expected, measured.text);
    EXPECT_EQ(core::recti(100, 0, 400, 50), measured.position);
    EXPECT_EQ(video::SColor(255, 255, 0, 0), measured.color);
    EXPECT_EQ(video::SColor(255, 255, 0, 0), m_font.m_texts[0].color);

    // Entering the race restarts the wait.
    StateManager::get()->setGameState(GUIEngine::GAME);
    irr_driver->displayFPS();
    EXPECT_EQ("FPS: ...", m_font.m_texts.back().text);
}

TEST_F(FrameRateCounterTest, TheTextIsCutToItsBuffer)
{
    struct Case
    {
        float ktris;
        bool artist;
        std::string expected_start;
    };
    const Case cases[] = {
        {12.4f, false, "FPS: 30/60/90 - 12 KTris"},           {12.5f, false, "FPS: 30/60/90 - 13 KTris"},
        {1.5f, true, "FPS: 30/60/90 - 1.00/1.50/2.00 KTris"}, {3.0e30f, false, "FPS: 30/60/90 - 29999998"},
        {3.0e30f, true, "FPS: 30/60/90 - 1.00/29999998"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected_start);
        // Keeps the highest count from falling below the current one: 1.5 is paired with 2.0, and
        // 3.0e30 with itself.
        const float high = c.artist ? (c.ktris > 2.0f ? c.ktris : 2.0f) : c.ktris;
        const std::string text = IrrDriver::formatFPSText(30, 60, 90, 1.0f, c.ktris, high, c.artist);
        // With its closing zero a text of 63 characters fills 64 bytes.
        EXPECT_LE(text.size(), 63u);
        EXPECT_EQ(0u, text.rfind(c.expected_start, 0)) << text;
        if (c.ktris > 1e20f && c.artist)
        {
            // Only this case is long enough to be cut. The text before the large number takes 21
            // characters and each large number 34 with its decimals, so the second one runs past
            // 63. Without the artist's form the same number needs just 53.
            EXPECT_EQ(63u, text.size()) << text;
        }
    }
}
} // namespace
