// MainLoop: the frame-rate cap, the step of a frame, and the loop's end.
#include "main_loop.hpp"

#include "config/user_config.hpp"
#include "guiengine/abstract_state_manager.hpp"
#include "network/network_manager.hpp"
#include "race/profile_world.hpp"
#include "states_screens/state_manager.hpp"
#include "utils/profiler.hpp"

#include <gtest/gtest.h>

#include <vector>

TEST(MainLoopWaitTime, FollowsTheCapInWholeMilliseconds)
{
    struct Case
    {
        unsigned int elapsed_ms;
        int cap;
        unsigned int wait_ms;
    };
    const Case cases[] = {
        {2, 120, 6},   // rate 500: 1000/120 - 1000/500 = 8 - 2
        {8, 120, 1},   // rate 125 is above the cap, but the integer waits are equal: at least 1 ms
        {9, 120, 0},   // rate 111 is within the cap
        {0, 120, 0},   // no time passed: within the cap, no division by zero
        {200, 120, 0}, // a long frame never waits
        {10, 35, 18},  // menus: 1000/35 - 1000/100 = 28 - 10
        {10, 0, 40},   // a cap of 0 is raised to 20: 50 - 10
        {10, -5, 40},  // so is a negative one
        {10, 19, 40},  // and one below 20
        {1, 20, 49},   // the longest wait at the lowest cap
        {49, 20, 0},   // rate 20 at the lowest cap
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.wait_ms, MainLoop::getWaitTime(c.elapsed_ms, c.cap))
            << "elapsed " << c.elapsed_ms << " ms, cap " << c.cap;
}

TEST(MainLoopWaitTime, TheCapIsThrottledInTheMenusAndNeverBelowTwenty)
{
    EXPECT_EQ(35, MainLoop::getFrameRateCap(true, 120));
    EXPECT_EQ(120, MainLoop::getFrameRateCap(false, 120));
    EXPECT_EQ(20, MainLoop::getFrameRateCap(false, 0));
    EXPECT_EQ(20, MainLoop::getFrameRateCap(false, -1));
    EXPECT_EQ(20, MainLoop::getFrameRateCap(false, 7));
}

namespace
{
/** A main loop on a clock of its own: sleeping advances the clock. */
class MainLoopClock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved_max_fps = UserConfigParams::m_max_fps;
        m_saved_state = StateManager::get()->getGameState();
        // A race: the cap is the setting, not the menus' throttle.
        StateManager::get()->setGameState(GUIEngine::GAME);
        m_loop.setTimeSource([this]() { return m_now; },
                             [this](uint32_t ms)
                             {
                                 m_sleeps.push_back(ms);
                                 m_now += ms;
                             });
    }
    void TearDown() override
    {
        UserConfigParams::m_max_fps = m_saved_max_fps;
        StateManager::get()->setGameState(m_saved_state);
        ProfileWorld::m_no_graphics = false;
        MainLoop::setFixedStep(0.0f);
    }

    /** Starts a frame `elapsed` ms after the previous one and returns its step. */
    float frameAfter(uint32_t elapsed)
    {
        m_now += elapsed;
        return m_loop.getLimitedDt();
    }

    MainLoop m_loop;
    uint32_t m_now = 1000;
    std::vector<uint32_t> m_sleeps;
    int m_saved_max_fps = 120;
    GUIEngine::GameState m_saved_state = GUIEngine::MENU;
};
} // namespace

TEST_F(MainLoopClock, AFastFrameSleepsUntilTheCapIsMet)
{
    UserConfigParams::m_max_fps = 120;
    m_now = 0;
    m_loop.getLimitedDt(); // the first frame's reference time
    const float dt = frameAfter(2);
    // 8 - 2 ms, measured again: 8 ms is still a rate of 125, one more millisecond.
    ASSERT_EQ(std::vector<uint32_t>({6, 1}), m_sleeps);
    EXPECT_FLOAT_EQ(0.009f, dt);
}

TEST_F(MainLoopClock, ALongFrameAdvancesTheGameByAtMostFiftyMilliseconds)
{
    UserConfigParams::m_max_fps = 120;
    m_loop.getLimitedDt();
    EXPECT_FLOAT_EQ(0.05f, frameAfter(200));
    EXPECT_TRUE(m_sleeps.empty());
}

TEST_F(MainLoopClock, NoElapsedTimeGivesAZeroStepWithoutSleeping)
{
    m_loop.getLimitedDt();
    EXPECT_FLOAT_EQ(0.0f, frameAfter(0));
    EXPECT_TRUE(m_sleeps.empty());
}

TEST_F(MainLoopClock, ANonPositiveCapStillLetsFramesThrough)
{
    for (int max_fps : {0, -3})
    {
        m_sleeps.clear();
        UserConfigParams::m_max_fps = max_fps;
        m_loop.getLimitedDt();
        // 20 frames a second at the most: 50 ms per frame.
        EXPECT_FLOAT_EQ(0.05f, frameAfter(10)) << max_fps;
        EXPECT_EQ(std::vector<uint32_t>({40}), m_sleeps) << max_fps;
    }
}

TEST_F(MainLoopClock, TheTimerWrappingAroundStillGivesTheRightStep)
{
    UserConfigParams::m_max_fps = 60;
    m_now = 0xFFFFFFF0u;
    m_loop.getLimitedDt();
    EXPECT_FLOAT_EQ(0.02f, frameAfter(20));
    EXPECT_TRUE(m_sleeps.empty());
}

TEST_F(MainLoopClock, WithoutGraphicsTheCapDoesNotApply)
{
    ProfileWorld::m_no_graphics = true;
    UserConfigParams::m_max_fps = 20;
    m_loop.getLimitedDt();
    EXPECT_FLOAT_EQ(0.001f, frameAfter(1));
    EXPECT_TRUE(m_sleeps.empty());
}

TEST_F(MainLoopClock, TheFixedStepGivesEveryFrameTheSameStepWhateverItTook)
{
    // A slow frame, a quick one and one of no time at all all step the game alike.
    MainLoop::setFixedStep(0.02f);
    UserConfigParams::m_max_fps = 120;
    m_loop.getLimitedDt();
    EXPECT_FLOAT_EQ(0.02f, frameAfter(200));
    EXPECT_TRUE(m_sleeps.empty());
    EXPECT_FLOAT_EQ(0.02f, frameAfter(0));
    EXPECT_FLOAT_EQ(0.02f, frameAfter(1));
}

TEST_F(MainLoopClock, TheFixedStepNeverRunsAheadOfRealTime)
{
    // 20 ms steps: at most 50 frames a second, however high the setting; a lower setting holds.
    MainLoop::setFixedStep(0.02f);
    UserConfigParams::m_max_fps = 120;
    m_loop.getLimitedDt();
    EXPECT_FLOAT_EQ(0.02f, frameAfter(5));
    ASSERT_EQ(std::vector<uint32_t>({15}), m_sleeps);
    m_sleeps.clear();
    UserConfigParams::m_max_fps = 25;
    EXPECT_FLOAT_EQ(0.02f, frameAfter(10));
    EXPECT_EQ(std::vector<uint32_t>({30}), m_sleeps);
}

TEST(MainLoopRaceStep, TheFixedStepThenProfilingThenTheFrameTime)
{
    const int saved_mode = ProfileWorld::m_profile_mode;
    struct Case
    {
        float fixed;
        int profile_mode;
        float expected;
    };
    for (const Case& c : {Case{0.0f, 0, 0.037f}, Case{0.05f, 0, 0.05f}, Case{0.0f, 1, MainLoop::PROFILE_DT},
                          Case{0.01f, 2, 0.01f},
                          // Out of range: clamped to 50 ms; a negative step is none.
                          Case{0.2f, 0, 0.05f}, Case{-1.0f, 0, 0.037f}})
    {
        MainLoop::setFixedStep(c.fixed);
        ProfileWorld::m_profile_mode = c.profile_mode;
        EXPECT_FLOAT_EQ(c.expected, MainLoop::getRaceStep(0.037f)) << c.fixed << " " << c.profile_mode;
    }
    MainLoop::setFixedStep(0.0f);
    ProfileWorld::m_profile_mode = saved_mode;
}

TEST_F(MainLoopClock, RunEndsAfterTheFrameThatAbortedItWithItsMarkersClosed)
{
    // Without graphics a frame is the network step only; the clock aborts the loop in the fifth
    // frame's time measurement, and that frame still completes.
    ProfileWorld::m_no_graphics = true;
    network_manager = new NetworkManager();
    int calls = 0;
    m_loop.setTimeSource(
        [&]()
        {
            if (++calls == 6)
                m_loop.abort();
            return m_now += 5;
        },
        [](uint32_t) {});
    m_loop.run();
    delete network_manager;
    network_manager = nullptr;
    EXPECT_TRUE(m_loop.isAborted());
    // One reading before the first frame and one per frame.
    EXPECT_EQ(6, calls);
    EXPECT_TRUE(profiler.getOpenMarkers().empty());
}
