// Cutscenes: trigger conditions, fade and subtitles at fixed times, skipping, the shipped intro
// played on the null device with a scripted clock (camera on its path, sounds scheduled), the
// second part of a sequence after the first unless skipped, and a tear-down without nodes left.
#include "race_world_env.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/referee.hpp"
#include "race/cutscene_world.hpp"
#include "states_screens/cutscene_gui.hpp"
#include "tracks/track.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using RaceWorldEnv::ShippedRace;

namespace
{
double g_now = 100.0;
double scriptedTime()
{
    return g_now;
}

std::string narrow(const irr::core::stringw& w)
{
    std::string s;
    for (unsigned int i = 0; i < w.size(); i++)
        s += (char)w[i];
    return s;
}

class CutsceneRace : public ShippedRace
{
protected:
    void SetUp() override
    {
        ShippedRace::SetUp();
        g_now = 100.0;
    }
    static size_t sceneNodes()
    {
        return irr_driver->getSceneManager()->getRootSceneNode()->getChildren().size();
    }
    /** The running cutscene on the scripted clock. */
    static CutsceneWorld* cutscene()
    {
        auto* world = dynamic_cast<CutsceneWorld*>(World::m_world);
        if (world)
            world->setRealTimeSource(scriptedTime);
        return world;
    }
    /** Frames of 1/25 s of the scripted clock, until the world changes or `seconds` passed. */
    static void play(double seconds)
    {
        World* world = World::m_world;
        for (int i = 0; i < (int)(seconds * 25.0) && World::m_world == world; i++)
        {
            g_now += 0.04;
            World::updateCurrentWorld(0.04f);
        }
    }
};
} // namespace

TEST(CutsceneRules, TriggerConditions)
{
    struct Case
    {
        const char* condition;
        CutsceneWorld::ConditionKind kind;
        float seconds;
    };
    const Case cases[] = {
        {"frame 50", CutsceneWorld::CONDITION_FRAME, 2.0f},   {"until 100", CutsceneWorld::CONDITION_UNTIL, 4.0f},
        {"frame 12.5", CutsceneWorld::CONDITION_FRAME, 0.5f}, {"frame x", CutsceneWorld::CONDITION_INVALID, 0},
        {"frame ", CutsceneWorld::CONDITION_INVALID, 0},      {"until 10s", CutsceneWorld::CONDITION_INVALID, 0},
        {"", CutsceneWorld::CONDITION_NONE, 0},               {"near", CutsceneWorld::CONDITION_NONE, 0},
        {"frame50", CutsceneWorld::CONDITION_NONE, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.condition);
        float seconds = -1.0f;
        EXPECT_EQ(c.kind, CutsceneWorld::readCondition(c.condition, &seconds));
        if (c.kind == CutsceneWorld::CONDITION_FRAME || c.kind == CutsceneWorld::CONDITION_UNTIL)
        {
            EXPECT_FLOAT_EQ(c.seconds, seconds);
        }
    }
}

TEST(CutsceneRules, FadeSubtitlesAndSkipping)
{
    struct Fade
    {
        double clock, duration;
        float level;
    };
    const Fade fades[] = {{0.0, 10.0, 1.0f}, {1.0, 10.0, 0.5f}, {5.0, 10.0, 0.0f},
                          {9.0, 10.0, 0.5f}, {10.0, 10.0, 1.0f}, {1.0, 2.5, 0.5f}};
    for (const Fade& f : fades)
        EXPECT_FLOAT_EQ(f.level, CutsceneWorld::fadeLevel(f.clock, f.duration)) << f.clock << "/" << f.duration;

    std::vector<Subtitle> subtitles(2);
    subtitles[0].m_from = 10;
    subtitles[0].m_to = 110;
    subtitles[0].m_text = L"first";
    subtitles[1].m_from = 100; // overlaps: the first in the list wins
    subtitles[1].m_to = 200;
    subtitles[1].m_text = L"second";
    EXPECT_EQ("", narrow(CutsceneWorld::subtitleAt(subtitles, 0.40)));      // frame 9
    EXPECT_EQ("first", narrow(CutsceneWorld::subtitleAt(subtitles, 0.44)));  // frame 10
    EXPECT_EQ("first", narrow(CutsceneWorld::subtitleAt(subtitles, 4.1)));   // frame 101.5
    EXPECT_EQ("second", narrow(CutsceneWorld::subtitleAt(subtitles, 4.44))); // frame 110
    EXPECT_EQ("", narrow(CutsceneWorld::subtitleAt(subtitles, 8.08)));      // frame 201

    EXPECT_DOUBLE_EQ(5.0, CutsceneWorld::durationAfterSkip(3.0, 10.0));
    EXPECT_DOUBLE_EQ(10.0, CutsceneWorld::durationAfterSkip(8.5, 10.0)) << "less than 2 s left: unchanged";

    EXPECT_EQ(0u, CutsceneGUI::fadeColor(0.0f).getAlpha());
    EXPECT_EQ(255u, CutsceneGUI::fadeColor(1.0f).getAlpha());
    EXPECT_EQ(255u, CutsceneGUI::fadeColor(1.7f).getAlpha());
    EXPECT_EQ(127u, CutsceneGUI::fadeColor(0.5f).getAlpha()) << "level × 255, truncated";
}

TEST_F(CutsceneRace, TheIntroPlaysOnItsCameraPathAndLeavesNoNodes)
{
    const size_t nodes_before = sceneNodes();
    testing::internal::CaptureStderr();
    CutsceneWorld::playSequence({"introcutscene"});
    testing::internal::GetCapturedStderr();
    CutsceneWorld* world = cutscene();
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    EXPECT_EQ("CUTSCENE", world->getIdent());
    EXPECT_EQ(0u, world->getNumKarts());
    // The camera path's last key is frame 275: (275 - 1) / 25 s.
    EXPECT_NEAR(10.96, world->getDuration(), 1e-4);
    ASSERT_NE(nullptr, world->getCamera());

    auto* gui = dynamic_cast<CutsceneGUI*>(world->getRaceGUI());
    ASSERT_NE(nullptr, gui);
    World::updateCurrentWorld(0.04f); // first frame
    EXPECT_FLOAT_EQ(0.995f, gui->getFadeLevel());
    g_now += 5.0; // a slow second frame does not count: the timing starts afresh
    World::updateCurrentWorld(0.04f);
    EXPECT_NEAR(0.01, world->getClock(), 1e-9);

    // At 99 frames (key 2 at frame 100 is (100 - 1) / 25 = 3.96 s): the camera at its second key.
    g_now += 3.96;
    World::updateCurrentWorld(0.04f);
    EXPECT_NEAR(3.96, world->getClock(), 1e-6);
    const irr::core::vector3df at = world->getCamera()->getPosition();
    EXPECT_NEAR(0.0f, at.X, 0.05f);
    EXPECT_NEAR(14.0f, at.Y, 0.05f);
    // The animations run on the frame steps, which start 0.01 s after the clock: 0.1 m short.
    EXPECT_NEAR(-30.0f, at.Z, 0.15f);
    // Its pitch on the curve is 12 - 90 degrees; the camera adds 90 (the engine may report it
    // turned by a whole circle).
    EXPECT_NEAR(12.0f, std::fmod(world->getCamera()->getRotation().X + 360.0f, 360.0f), 0.1f);
    EXPECT_FLOAT_EQ(0.0f, gui->getFadeLevel());
    EXPECT_EQ("Once upon a time, in a quiet village of kart makers...", narrow(gui->getSubtitle()));

    // Fire skips: the cutscene fades out and ends 2 s later.
    world->onFirePressed(nullptr);
    EXPECT_TRUE(world->isAborted());
    EXPECT_NEAR(5.96, world->getDuration(), 1e-6);
    g_now += 1.0;
    World::updateCurrentWorld(0.04f);
    EXPECT_NEAR(0.5f, gui->getFadeLevel(), 1e-4);
    EXPECT_FALSE(world->isRaceOver());
    play(2.0);
    EXPECT_EQ(nullptr, World::m_world) << "a skipped intro without GUI just ends";
    EXPECT_EQ(nodes_before, sceneNodes()) << "the cutscene left scene nodes behind";
}

TEST_F(CutsceneRace, TheGUILogTellsOnceWhenTheFirstFrameRanAndAKeySkips)
{
    // A test driving the window sends its key to skip the intro once told: a key before the first
    // frame is taken for the one that started the cutscene and does nothing.
    const int verbosity = UserConfigParams::m_verbosity;
    UserConfigParams::m_verbosity = UserConfigParams::LOG_GUI;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    CutsceneWorld::playSequence({"introcutscene"});
    CutsceneWorld* world = cutscene();
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    world->onFirePressed(nullptr);
    const bool skipped_before = world->isAborted();
    const std::string before = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    World::updateCurrentWorld(0.04f);
    World::updateCurrentWorld(0.04f);
    g_now += 1.0;
    World::updateCurrentWorld(0.04f);
    const std::string after = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    UserConfigParams::m_verbosity = verbosity;

    const std::string line = "[CutsceneWorld] first frame: a key now skips it\n";
    EXPECT_FALSE(skipped_before);
    EXPECT_EQ(std::string::npos, before.find(line)) << before;
    EXPECT_NE(std::string::npos, after.find(line)) << after;
    EXPECT_EQ(after.find(line), after.rfind(line)) << "told once: " << after;
    world->onFirePressed(nullptr);
    EXPECT_TRUE(world->isAborted());
}

TEST_F(CutsceneRace, TheSecondPartFollowsTheFirstUnlessSkipped)
{
    testing::internal::CaptureStderr();
    CutsceneWorld::playSequence({"introcutscene", "introcutscene2"});
    ASSERT_NE(nullptr, cutscene()) << race_manager->getStartError();
    play(12.0);
    CutsceneWorld* second = cutscene();
    ASSERT_NE(nullptr, second) << "the sequence stopped after its first part";
    EXPECT_EQ("introcutscene2", second->getTrack()->getIdent());
    EXPECT_EQ((std::vector<std::string>{"introcutscene", "introcutscene2"}), second->getParts());
    play(10.0);
    EXPECT_EQ(nullptr, World::m_world);

    CutsceneWorld::playSequence({"introcutscene", "introcutscene2"});
    ASSERT_NE(nullptr, cutscene());
    play(3.0);
    World::m_world->escapePressed();
    play(4.0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(nullptr, World::m_world) << "a skipped first part ends the sequence";
}

TEST_F(CutsceneRace, NoStartRefereeStandsInACutscene)
{
    // The start referee with its traffic light belongs to a race's start: the overlay of a
    // cutscene is built like a race display, but the scene must not show the referee.
    const bool was_loaded = Referee::isLoaded();
    if (!was_loaded)
        Referee::init();
    ASSERT_TRUE(Referee::isLoaded());
    testing::internal::CaptureStderr();
    CutsceneWorld::playSequence({"endcutscene"});
    CutsceneWorld* world = cutscene();
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    RaceGUIBase* gui = world->getRaceGUI();
    ASSERT_NE(nullptr, gui);
    ASSERT_NE(nullptr, gui->getReferee()) << "the display made its referee";
    // Each frame the driver updates the display before it draws the scene.
    for (int frame = 0; frame < 75; frame++)
    {
        g_now += 0.04;
        World::updateCurrentWorld(0.04f);
        if (World::m_world != world)
            break;
        gui->update(0.04f);
        irr::scene::ISceneNode* referee = gui->getReferee()->getSceneNode();
        const bool shown = referee != nullptr && referee->getParent() != nullptr;
        EXPECT_FALSE(shown) << "the referee stands in the cutscene's scene at frame " << frame;
        if (shown)
            break;
    }
    if (World::m_world == world)
    {
        world->escapePressed();
        play(4.0);
    }
    testing::internal::GetCapturedStderr();
    if (!was_loaded)
        Referee::cleanup();
}
