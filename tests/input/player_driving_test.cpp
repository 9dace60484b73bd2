// End to end on the null device: key events through the input manager drive a real kart with its
// physics on a shipped track through the player's controller (throttle, steering both ways, brake,
// nitro and fire).
#include "input/device_manager.hpp"
#include "input/input_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/kart_control.hpp"
#include "karts/controllers/player_controller.hpp"
#include "karts/kart_properties_manager.hpp"
#include "race/race_world_env.hpp"
#include "states_screens/state_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
/** A normal race whose player karts are real karts driven by the player's controller, and which
 *  counts the fire presses that reach it. */
class PlayerRace : public StandardRace
{
public:
    static inline int fire_presses = 0;

    AbstractKart* createKart(const std::string& ident, int index, int local_player_id, int global_player_id,
                             RaceManager::KartType type) override
    {
        AbstractKart* kart = StandardRace::createKart(ident, index, local_player_id, global_player_id, type);
        // The world's own kart factory may already give players their controller.
        if (type == RaceManager::KT_PLAYER && !dynamic_cast<PlayerController*>(kart->getController()))
        {
            kart->setController(new PlayerController(
                kart, StateManager::get()->getActivePlayer(local_player_id), (unsigned int)local_player_id));
        }
        return kart;
    }
    void onFirePressed(Controller* controller) override
    {
        EXPECT_TRUE(controller && controller->isPlayerController());
        fire_presses++;
    }
};

irr::SEvent keyEvent(irr::EKEY_CODE key, bool pressed)
{
    irr::SEvent event{};
    event.EventType = irr::EET_KEY_INPUT_EVENT;
    event.KeyInput.Key = key;
    event.KeyInput.PressedDown = pressed;
    return event;
}

class PlayerDrivingTest : public RaceWorldEnv::ShippedRace
{
protected:
    void SetUp() override
    {
        ShippedRace::SetUp();
        kart_properties_manager = new KartPropertiesManager();
        kart_properties_manager->unloadAllKarts();
        KartPropertiesManager::addKartSearchDir(TestEnv::repositoryDataDir() + "/karts/");
        testing::internal::CaptureStderr();
        kart_properties_manager->loadAllKarts(false);
        testing::internal::GetCapturedStderr();
        testing::internal::CaptureStdout();
        input_manager = new InputManager();
        testing::internal::GetCapturedStdout();
        input_manager->getDeviceManager()->setAssignMode(ASSIGN_FIXED);
        StateManager::get()->createActivePlayer(nullptr, input_manager->getDeviceManager()->getKeyboard(0));
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE, [] { return new PlayerRace(); });
        PlayerRace::fire_presses = 0;
    }
    void TearDown() override
    {
        delete World::m_world;
        StateManager::get()->setGameState(GUIEngine::MENU);
        StateManager::get()->resetActivePlayers();
        delete input_manager;
        input_manager = nullptr;
        kart_properties_manager->unloadAllKarts();
        delete kart_properties_manager;
        kart_properties_manager = nullptr;
        ShippedRace::TearDown();
    }

    void key(irr::EKEY_CODE code, bool pressed) { input_manager->input(keyEvent(code, pressed)); }
    /** A race of one on meadow: the player's kart alone on the track, starting at once. */
    /** A one-lap race of one player's kart alone on the meadow; with the countdown, it goes
     *  through its whole start (track intro, "Ready", "Set", "Go!"), otherwise it starts at once. */
    static void startSoloRace(bool with_countdown = false)
    {
        race_manager->setNumLocalPlayers(1);
        race_manager->setNumPlayers(1);
        race_manager->setPlayerKart(0, RemoteKartInfo(0, "tilly", L"Ann", 0));
        race_manager->setNumKarts(1);
        race_manager->setAIKartList({});
        race_manager->setTrack("meadow");
        race_manager->setNumLaps(1);
        race_manager->setMajorMode(RaceManager::MAJOR_MODE_SINGLE);
        UserConfigParams::m_race_now = !with_countdown;
        race_manager->startNew(false);
        UserConfigParams::m_race_now = false;
    }
    void run(float seconds)
    {
        for (int i = 0; i < (int)std::lround(seconds * 60.0f); i++)
            World::updateCurrentWorld(1.0f / 60.0f);
    }
};
} // namespace

TEST_F(PlayerDrivingTest, KeysDriveThePlayersKartOnAShippedTrack)
{
    startSoloRace();
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    AbstractKart* kart = World::m_world->getKart(0);
    ASSERT_NE(nullptr, dynamic_cast<PlayerController*>(kart->getController()));
    EXPECT_EQ(kart, StateManager::get()->getActivePlayer(0)->getKart());
    StateManager::get()->setGameState(GUIEngine::GAME);
    input_manager->setMode(InputManager::IDM_IN_GAME);
    const KartControl& controls = kart->getControls();

    run(1.0f); // the kart settles on the ground
    const Vec3 start = kart->getXYZ();
    const float start_heading = kart->getHeading();
    EXPECT_LT(kart->getSpeed(), 1.0f);

    // Up arrow: the kart drives forwards, along its heading.
    key(irr::KEY_UP, true);
    EXPECT_FLOAT_EQ(1.0f, controls.m_accel);
    run(1.5f);
    const Vec3 moved = kart->getXYZ() - start;
    const Vec3 forward(std::sin(start_heading), 0.0f, std::cos(start_heading));
    EXPECT_GT(kart->getSpeed(), 5.0f);
    EXPECT_GT(moved.dot(forward), 3.0f) << "moved " << moved.getX() << " " << moved.getZ();

    // Left arrow, then right arrow: the heading turns one way, then the other.
    auto turn = [&](irr::EKEY_CODE code)
    {
        const float before = kart->getHeading();
        key(code, true);
        run(0.5f);
        const float steer = controls.m_steer;
        key(code, false);
        float change = kart->getHeading() - before;
        if (change > M_PI)
            change -= 2 * M_PI;
        if (change < -M_PI)
            change += 2 * M_PI;
        return std::pair<float, float>(steer, change);
    };
    const auto [left_steer, left_turn] = turn(irr::KEY_LEFT);
    run(0.5f);
    const auto [right_steer, right_turn] = turn(irr::KEY_RIGHT);
    EXPECT_FLOAT_EQ(-1.0f, left_steer);
    EXPECT_FLOAT_EQ(1.0f, right_steer);
    EXPECT_GT(std::fabs(left_turn), 0.1f);
    EXPECT_GT(std::fabs(right_turn), 0.1f);
    EXPECT_LT(left_turn * right_turn, 0.0f) << "left " << left_turn << ", right " << right_turn;

    // N with the throttle burns nitro.
    kart->setEnergy(5.0f);
    key(irr::KEY_KEY_N, true);
    EXPECT_TRUE(controls.m_nitro);
    run(0.5f);
    EXPECT_LT(kart->getEnergy(), 5.0f);
    key(irr::KEY_KEY_N, false);
    EXPECT_FALSE(controls.m_nitro);

    // Space fires once per press.
    key(irr::KEY_SPACE, true);
    run(0.2f);
    key(irr::KEY_SPACE, false);
    run(0.1f);
    EXPECT_EQ(1, PlayerRace::fire_presses);

    // Down arrow instead of up: the kart brakes.
    key(irr::KEY_UP, false);
    const float fast = kart->getSpeed();
    ASSERT_GT(fast, 5.0f);
    key(irr::KEY_DOWN, true);
    EXPECT_TRUE(controls.m_brake);
    run(1.0f);
    EXPECT_LT(kart->getSpeed(), fast * 0.5f);
    key(irr::KEY_DOWN, false);
}

TEST_F(PlayerDrivingTest, AKeyTapBetweenTwoFramesCountsOnce)
{
    startSoloRace();
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    AbstractKart* kart = World::m_world->getKart(0);
    StateManager::get()->setGameState(GUIEngine::GAME);
    input_manager->setMode(InputManager::IDM_IN_GAME);
    run(1.0f); // the kart settles on the ground

    // Press and release arrive together between two frames (a tap shorter than a frame).
    const auto tap = [&](irr::EKEY_CODE code)
    {
        key(code, true);
        key(code, false);
        World::updateCurrentWorld(1.0f / 60.0f);
    };

    // Fire: the frame after the tap sees one press, and the next frames none.
    tap(irr::KEY_SPACE);
    EXPECT_EQ(1, PlayerRace::fire_presses);
    run(0.2f);
    EXPECT_EQ(1, PlayerRace::fire_presses);
    EXPECT_FALSE(kart->getControls().m_fire);
    // Two taps with a frame between them are two presses.
    tap(irr::KEY_SPACE);
    World::updateCurrentWorld(1.0f / 60.0f);
    tap(irr::KEY_SPACE);
    EXPECT_EQ(3, PlayerRace::fire_presses);

    // Nitro with the throttle held: the tap burns some.
    key(irr::KEY_UP, true);
    run(0.5f);
    kart->setEnergy(5.0f);
    tap(irr::KEY_KEY_N);
    EXPECT_LT(kart->getEnergy(), 5.0f);
    run(0.1f);
    EXPECT_FALSE(kart->getControls().m_nitro);
    key(irr::KEY_UP, false);

    // Rescue: the tap starts it.
    tap(irr::KEY_BACK);
    EXPECT_NE(nullptr, kart->getKartAnimation()) << "the rescue tap was not seen";

    // A key held over frames is released at once when let go.
    key(irr::KEY_SPACE, true);
    run(0.1f);
    key(irr::KEY_SPACE, false);
    EXPECT_FALSE(kart->getControls().m_fire);
}

TEST_F(PlayerDrivingTest, AThrottleHeldThroughSetEarnsThePenaltyAndDrivesWhenTheStartIsOver)
{
    // Up is pressed at "Ready" and held. A desktop repeats a held key only while it is the last
    // key pressed (a tap of another key stops it), a gamepad trigger never repeats: held through
    // "Set", with or without repeats, the throttle earns the early-start penalty, and the kart
    // drives when the penalty is over. A throttle let go before "Set" earns nothing. A held brake
    // wins over a throttle that sent no new press, both when the penalty ends and at "Go!"; a brake
    // held with it through "Set" and let go before the penalty is over lets the kart drive only
    // when the penalty is over.
    enum UpPressed
    {
        AT_READY,          // held from "Ready"
        RELEASED_AT_READY, // pressed and let go again before "Set"
        JUST_BEFORE_GO,    // pressed, with Down after it, after the last frame of "Set"
    };
    enum DownReleased
    {
        AFTER_START,     // after the start (and its penalty) is over
        AT_GO,           // at "Go!", when the penalty begins to run
        DURING_PENALTY,  // half a second into the penalty
    };
    struct Case
    {
        const char* name;
        UpPressed up;
        bool repeats;       // the last key pressed is sent again every other frame while held
        bool down;          // Down is held with Up from the same moment
        DownReleased down_released;
        irr::EKEY_CODE tap; // tapped while Up is held (KEY_KEY_CODES_COUNT: no tap)
        WorldStatus::Phase tap_phase;
        bool penalty;
    };
    constexpr irr::EKEY_CODE NO_TAP = irr::KEY_KEY_CODES_COUNT;
    const WorldStatus::Phase READY = WorldStatus::PHASE_READY, SET = WorldStatus::PHASE_SET;
    const Case cases[] = {
        {"held through Set, no repeats", AT_READY, false, false, AFTER_START, NO_TAP, READY, true},
        {"held through Set, repeated", AT_READY, true, false, AFTER_START, NO_TAP, READY, true},
        {"held, fire tapped at Ready", AT_READY, false, false, AFTER_START, irr::KEY_SPACE, READY, true},
        {"held, rescue tapped at Ready", AT_READY, false, false, AFTER_START, irr::KEY_BACK, READY, true},
        {"held, fire tapped at Set", AT_READY, false, false, AFTER_START, irr::KEY_SPACE, SET, true},
        {"pressed and let go at Ready", RELEASED_AT_READY, false, false, AFTER_START, NO_TAP, READY, false},
        {"held with Down through Set", AT_READY, false, true, AFTER_START, NO_TAP, READY, true},
        {"held with Down through Set, Down let go at Go", AT_READY, false, true, AT_GO, NO_TAP, READY, true},
        {"held with Down through Set, Down let go at Go, repeated", AT_READY, true, true, AT_GO, NO_TAP, READY,
         true},
        {"held with Down through Set, Down let go in the penalty", AT_READY, false, true, DURING_PENALTY, NO_TAP,
         READY, true},
        {"held with Down through Set, Down let go in the penalty, repeated", AT_READY, true, true,
         DURING_PENALTY, NO_TAP, READY, true},
        {"pressed with Down just before Go", JUST_BEFORE_GO, false, true, AFTER_START, NO_TAP, READY, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        startSoloRace(/*with_countdown*/ true);
        ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
        World* world = World::m_world;
        AbstractKart* kart = world->getKart(0);
        auto* controller = dynamic_cast<PlayerController*>(kart->getController());
        ASSERT_NE(nullptr, controller);
        const KartControl& controls = kart->getControls();
        StateManager::get()->setGameState(GUIEngine::GAME);
        input_manager->setMode(InputManager::IDM_IN_GAME);

        // Frames of 1/60 s; with repeats, the last key pressed is sent again before every other
        // frame while it is held.
        bool up_held = false;
        irr::EKEY_CODE repeating = NO_TAP;
        const auto press = [&](irr::EKEY_CODE code, bool pressed)
        {
            key(code, pressed);
            if (pressed)
                repeating = code;
            else if (repeating == code)
                repeating = NO_TAP;
        };
        int frames = 0;
        const auto frame = [&]
        {
            if (c.repeats && repeating != NO_TAP && frames % 2 == 0)
                key(repeating, true);
            frames++;
            World::updateCurrentWorld(1.0f / 60.0f);
        };
        const auto runFor = [&](float seconds)
        {
            for (int i = 0; i < (int)std::lround(seconds * 60.0f); i++)
                frame();
        };
        const auto runTo = [&](WorldStatus::Phase phase)
        {
            for (int i = 0; i < 600 && world->getPhase() != phase; i++)
                frame();
            return world->getPhase() == phase;
        };

        ASSERT_TRUE(runTo(READY)) << "no \"Ready\" within 10 s";
        if (c.up != JUST_BEFORE_GO)
        {
            press(irr::KEY_UP, true);
            up_held = true;
            if (c.down)
                press(irr::KEY_DOWN, true);
            runFor(0.2f);
        }
        if (c.up == RELEASED_AT_READY)
        {
            ASSERT_EQ(READY, world->getPhase());
            press(irr::KEY_UP, false);
            up_held = false;
        }
        if (c.tap != NO_TAP)
        {
            ASSERT_TRUE(runTo(c.tap_phase)) << "no tap phase within 10 s";
            runFor(0.2f);
            ASSERT_EQ(c.tap_phase, world->getPhase());
            press(c.tap, true);
            runFor(0.1f);
            press(c.tap, false);
        }
        // To the last frame of "Set": the phase turns to "Go!" when "Set" has lasted 2 s.
        ASSERT_TRUE(runTo(SET)) << "no \"Set\" within 10 s";
        for (int i = 0; i < 600 && world->getPhaseTimer() <= 2.0f; i++)
            frame();
        ASSERT_EQ(SET, world->getPhase());
        if (c.up == JUST_BEFORE_GO)
        {
            press(irr::KEY_UP, true);
            press(irr::KEY_DOWN, true);
            up_held = true;
        }
        frame();
        ASSERT_EQ(WorldStatus::PHASE_GO, world->getPhase()) << "the frame after the last of \"Set\"";
        EXPECT_EQ(nullptr, kart->getKartAnimation()) << "the rescue tap of the countdown rescued the kart";

        if (c.penalty)
        {
            // The penalty keeps its full length: the kart stands for it, the throttle still held,
            // also when the brake held with it is let go meanwhile.
            EXPECT_GT(controller->getStartPenaltyTime(), 0.0f);
            if (c.down_released == AT_GO)
                press(irr::KEY_DOWN, false);
            runFor(0.5f);
            EXPECT_EQ(0.0f, controls.m_accel);
            EXPECT_LT(kart->getSpeed(), 0.5f);
            if (c.down_released == DURING_PENALTY)
                press(irr::KEY_DOWN, false);
            const float rest = controller->getStartPenaltyTime();
            EXPECT_GT(rest, 0.0f);
            float accel_in_penalty = 0.0f, top_speed = 0.0f;
            for (int i = 0; i < 600 && controller->getStartPenaltyTime() > 0.0f; i++)
            {
                accel_in_penalty = std::max(accel_in_penalty, controls.m_accel);
                frame();
                top_speed = std::max(top_speed, kart->getSpeed());
            }
            EXPECT_EQ(0.0f, accel_in_penalty) << "the throttle was on before the penalty was over";
            EXPECT_LT(top_speed, 0.5f) << "the kart moved before the penalty was over";
            EXPECT_EQ(0.0f, controller->getStartPenaltyTime()) << "the penalty did not end within 10 s";
        }
        else
            EXPECT_EQ(0.0f, controller->getStartPenaltyTime());

        if (c.down && c.down_released == AFTER_START)
        {
            // The held brake wins: the kart does not drive forwards until Down is let go.
            EXPECT_EQ(0.0f, controls.m_accel);
            runFor(0.5f);
            EXPECT_LT(kart->getSpeed(), 0.5f);
            press(irr::KEY_DOWN, false);
        }
        else if (!up_held)
        {
            // Nothing held at "Go!": the kart stands until Up is pressed.
            EXPECT_EQ(0.0f, controls.m_accel);
            runFor(0.5f);
            EXPECT_LT(kart->getSpeed(), 0.5f);
            press(irr::KEY_UP, true);
            up_held = true;
        }

        // The held key drives the kart off.
        const Vec3 start = kart->getXYZ();
        EXPECT_FLOAT_EQ(1.0f, controls.m_accel);
        runFor(1.5f);
        EXPECT_GT(kart->getSpeed(), 5.0f);
        EXPECT_GT((kart->getXYZ() - start).length(), 3.0f);
        press(irr::KEY_UP, false);
        up_held = false;
        EXPECT_EQ(0.0f, controls.m_accel);

        delete World::m_world; // the next case starts a race of its own
        ASSERT_EQ(nullptr, World::m_world);
    }
}
