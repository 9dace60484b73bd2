// Tests of the player's controller: actions into the control record, the steering ramp, the start
// penalty, the camera's look-back, rescue, feedback sounds and the beep of an overtaken kart.
#include "karts/controllers/player_controller.hpp"

#include "audio/sfx_base.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "items/attachment.hpp"
#include "items/item.hpp"
#include "karts/controllers/kart_control.hpp"
#include "karts/rescue_animation.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "states_screens/race_gui_base.hpp"
#include "tests/karts/kart_test_env.hpp"
#include "tests/support/test_world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
/** A sound that counts how often it was asked to play; it "plays" until stopped. */
class RecordingSFX : public SFXBase
{
public:
    bool init() override { return true; }
    void position(const Vec3&) override {}
    void setLoop(bool) override {}
    void play() override
    {
        plays++;
        status = SFX_PLAYING;
    }
    void stop() override { status = SFX_STOPPED; }
    void pause() override {}
    void resume() override {}
    void speed(float) override {}
    void volume(float) override {}
    void masterVolume(float) override {}
    SFXStatus getStatus() override { return status; }
    void onSoundEnabledBack() override {}
    void setRolloff(float) override {}
    SFXBuffer* getBuffer() const override { return nullptr; }

    int plays = 0;
    SFXStatus status = SFX_STOPPED;
};

/** A race display that records its messages as narrow text. */
class MessageGUI : public RaceGUIBase
{
public:
    struct Message
    {
        std::string text;
        const AbstractKart* kart;
        float time;
        irr::video::SColor color;
        bool important;
    };
    void addMessage(const irr::core::stringw& message, const AbstractKart* kart, float time,
                    const irr::video::SColor& color, bool important, bool) override
    {
        std::string text;
        for (unsigned int i = 0; i < message.size(); i++)
            text += (char)message[i];
        messages.push_back({text, kart, time, color, important});
    }
    std::vector<Message> messages;
};

/** A kart that stands still and records the feedback the controller gives it. Its full-steer
 *  time depends on how far it is already turned (0.5 s below half steering, 1 s above), so the
 *  ramp shows that it asks with the current steering. */
class FeedbackKart : public TestDoubles::StillKart
{
public:
    FeedbackKart(unsigned int id, const KartProperties* properties) : StillKart(id, properties) {}
    float getTimeFullSteer(float steer) const override { return steer < 0.5f ? 0.5f : 1.0f; }
    float getSpeed() const override { return speed; }
    float getEnergy() const override { return energy; }
    int getPosition() const override { return position; }
    void beep() override { beeps++; }
    void showZipperFire() override { zipper_fires++; }
    const Material* getMaterial() const override { return material; }
    const Material* getLastMaterial() const override { return last_material; }

    using AbstractKart::m_attachment;
    float speed = 0.0f;
    float energy = 0.0f;
    int position = 1;
    int beeps = 0;
    int zipper_fires = 0;
    const Material* material = nullptr;
    const Material* last_material = nullptr;
};

/** The controller with recording sounds in place of the sound manager's. */
class TestPlayerController : public PlayerController
{
public:
    TestPlayerController(AbstractKart* kart, StateManager::ActivePlayer* player)
        : PlayerController(kart, player, 0)
    {
        // Without a sound manager the controller has no sounds of its own.
        EXPECT_EQ(nullptr, m_penalty_sound);
        m_penalty_sound = &bzzt;
        m_zipper_sound = &wee;
        m_bad_item_sound = &ugh;
        m_collect_sound = &grab;
        m_energy_full_sound = &full;
    }
    ~TestPlayerController() override
    {
        m_penalty_sound = m_zipper_sound = m_bad_item_sound = m_collect_sound = m_energy_full_sound = nullptr;
    }
    using PlayerController::steer;

    RecordingSFX bzzt, wee, ugh, grab, full;
};

/** A world without track whose phase the test sets, with a recording race display. */
class ControllerWorld : public World
{
public:
    ControllerWorld()
    {
        m_race_gui = &gui;
        setPhase(PHASE_RACE);
    }
    ~ControllerWorld() override { m_race_gui = nullptr; }
    void addKart(AbstractKart* kart) { m_karts.push_back(kart); }
    void setGUI(RaceGUIBase* race_gui) { m_race_gui = race_gui; }
    MessageGUI gui;
};

class PlayerControllerTest : public KartTestEnv::KartTest
{
protected:
    void SetUp() override
    {
        KartTest::SetUp();
        race_manager = new RaceManager();
        m_race_world = std::make_unique<ControllerWorld>();
        m_player = std::make_unique<StateManager::ActivePlayer>(nullptr, nullptr);
        // Full steering in 0.5 s or 1 s (the kart's own), back to straight in 0.25 s.
        m_kart = std::make_unique<FeedbackKart>(0, modelFreeProperties("<turn time-reset-steer=\"0.25\"/>"));
        m_race_world->addKart(m_kart.get());
        m_controller = std::make_unique<TestPlayerController>(m_kart.get(), m_player.get());
        m_kart->setController(m_controller.get());
    }
    void TearDown() override
    {
        m_kart->setController(nullptr);
        m_controller.reset();
        m_others.clear();
        m_race_world.reset(); // deletes the cameras
        m_kart.reset();
        m_player.reset();
        delete race_manager;
        race_manager = nullptr;
        UserConfigParams::m_reverse_look_threshold.revertToDefaults();
        KartTest::TearDown();
    }
    /** The game's kart defaults with the given elements of a kart file; the kart has no model
     *  (a file of version 0 loads no meshes). */
    const KartProperties* modelFreeProperties(const std::string& inner)
    {
        const std::string path = m_dirs.tmp().write(
            "karts/pc/kart.xml",
            "<?xml version=\"1.0\"?>\n<kart version=\"0\" name=\"K\">\n" + inner + "\n</kart>\n");
        m_dirs.tmp().write("karts/pc/materials.xml", "<materials/>");
        m_properties.emplace_back(new KartProperties(path));
        return m_properties.back().get();
    }
    KartControl& controls() { return m_kart->getControls(); }
    /** Another kart of the world at a race position. */
    FeedbackKart* other(int position)
    {
        m_others.push_back(
            std::make_unique<FeedbackKart>((unsigned int)m_others.size() + 1, m_kart->getKartProperties()));
        m_others.back()->position = position;
        m_race_world->addKart(m_others.back().get());
        return m_others.back().get();
    }

    std::unique_ptr<ControllerWorld> m_race_world;
    std::unique_ptr<StateManager::ActivePlayer> m_player;
    std::unique_ptr<FeedbackKart> m_kart;
    std::unique_ptr<TestPlayerController> m_controller;
    std::vector<std::unique_ptr<FeedbackKart>> m_others;
};
} // namespace

TEST_F(PlayerControllerTest, ConstructionMakesTheCameraAndThePlayersKart)
{
    EXPECT_EQ(m_kart.get(), m_player->getKart());
    ASSERT_EQ(1u, Camera::m_all_cameras.size());
    EXPECT_EQ(m_controller->getCamera(), Camera::m_all_cameras[0]);
    EXPECT_EQ(m_kart.get(), m_controller->getCamera()->getKart());
    EXPECT_EQ(0, m_controller->getCamera()->getIndex());
    EXPECT_TRUE(m_controller->isPlayerController());
    EXPECT_FALSE(m_controller->isNetworkController());
    // A second player's camera takes the next index.
    FeedbackKart* second = other(2);
    PlayerController second_controller(second, nullptr, 7);
    ASSERT_EQ(2u, Camera::m_all_cameras.size());
    EXPECT_EQ(1, second_controller.getCamera()->getIndex());
}

TEST_F(PlayerControllerTest, ThrottleBrakeAndNitroFollowTheHeldKeys)
{
    struct Step
    {
        PlayerAction action;
        int value;
        float accel;
        bool brake;
        bool nitro;
    };
    const std::vector<Step> steps = {
        {PA_NITRO, 32768, 0.0f, false, false},       // nitro without throttle does nothing
        {PA_ACCEL, 32768, 1.0f, false, true},        // throttle brings the held nitro
        {PA_BRAKE, 32768, 0.0f, true, false},        // braking removes throttle and nitro
        {PA_BRAKE, 0, 1.0f, false, true},            // releasing restores the held throttle and nitro
        {PA_BRAKE, 16384, 1.0f, false, true},        // half a brake is no brake
        {PA_NITRO, 0, 1.0f, false, false},           //
        {PA_ACCEL, 16384, 0.5f, false, false},       // a half-pressed trigger
        {PA_BRAKE, 20000, 0.0f, true, false},        //
        {PA_ACCEL, 0, 0.0f, true, false},            // throttle released: the held brake stays
        {PA_BRAKE, 0, 0.0f, false, false},           //
        {PA_NITRO, 32768, 0.0f, false, false},       // nitro held without throttle ...
        {PA_BRAKE, 32768, 0.0f, true, false},        //
        {PA_BRAKE, 0, 0.0f, false, false},           // ... stays off when the brake is released
        {PA_NITRO, 0, 0.0f, false, false},           //
        {PA_MENU_SELECT, 32768, 0.0f, false, false}, // menu actions are ignored
    };
    for (size_t i = 0; i < steps.size(); i++)
    {
        SCOPED_TRACE(i);
        // A frame passes between the keys (a tap within one frame is held for a frame).
        m_controller->update(0.01f);
        m_controller->action(steps[i].action, steps[i].value);
        EXPECT_FLOAT_EQ(steps[i].accel, controls().m_accel);
        EXPECT_EQ(steps[i].brake, controls().m_brake);
        EXPECT_EQ(steps[i].nitro, controls().m_nitro);
    }
}

TEST_F(PlayerControllerTest, ButtonsAndDriftDirection)
{
    m_controller->action(PA_FIRE, 32768);
    m_controller->action(PA_LOOK_BACK, 1);
    EXPECT_TRUE(controls().m_fire);
    EXPECT_TRUE(controls().m_look_back);
    // Released before a frame saw it: pressed for the next frame, released after it.
    m_controller->action(PA_FIRE, 0);
    EXPECT_TRUE(controls().m_fire);
    m_controller->update(0.01f);
    EXPECT_TRUE(controls().m_fire);
    m_controller->update(0.01f);
    EXPECT_FALSE(controls().m_fire);
    // Released after a frame saw it: at once.
    m_controller->action(PA_FIRE, 32768);
    m_controller->update(0.01f);
    m_controller->action(PA_FIRE, 0);
    EXPECT_FALSE(controls().m_fire);
    m_controller->action(PA_RESCUE, 32768);
    EXPECT_TRUE(controls().m_rescue);

    // Drift while steering: a skid to that side; released: none.
    for (const auto& [steer, skid] : {std::pair{PA_STEER_LEFT, KartControl::SC_LEFT},
                                      std::pair{PA_STEER_RIGHT, KartControl::SC_RIGHT}})
    {
        SCOPED_TRACE(skid);
        m_controller->action(steer, 32768);
        m_controller->action(PA_DRIFT, 32768);
        EXPECT_EQ(skid, controls().m_skid);
        m_controller->action(PA_DRIFT, 0);
        EXPECT_EQ(KartControl::SC_NONE, controls().m_skid);
        m_controller->action(steer, 0);
    }

    // Drift first: no direction yet; the first steering gives it, later steering does not change it.
    m_controller->action(PA_DRIFT, 32768);
    EXPECT_EQ(KartControl::SC_NO_DIRECTION, controls().m_skid);
    m_controller->action(PA_STEER_RIGHT, 32768);
    EXPECT_EQ(KartControl::SC_RIGHT, controls().m_skid);
    m_controller->action(PA_STEER_LEFT, 32768);
    EXPECT_EQ(KartControl::SC_RIGHT, controls().m_skid);
}

TEST_F(PlayerControllerTest, LeftAndRightTogetherTheLastPressedWinsAndReleasingGivesBack)
{
    m_controller->action(PA_STEER_LEFT, 32768);
    EXPECT_EQ(32768, m_controller->getSteerValue());
    m_controller->action(PA_STEER_RIGHT, 32768);
    EXPECT_EQ(-32768, m_controller->getSteerValue());
    m_controller->action(PA_STEER_RIGHT, 0);
    EXPECT_EQ(32768, m_controller->getSteerValue()); // the held left key takes over
    m_controller->action(PA_STEER_RIGHT, 32768);
    m_controller->action(PA_STEER_LEFT, 0);
    EXPECT_EQ(-32768, m_controller->getSteerValue());
    m_controller->action(PA_STEER_RIGHT, 0);
    EXPECT_EQ(0, m_controller->getSteerValue());
}

TEST_F(PlayerControllerTest, KeysRampTheSteeringSticksSteerInProportion)
{
    // A held left key: the step is dt / the full-steer time at the current steering (0.5 s
    // below half, 1 s above).
    m_controller->action(PA_STEER_LEFT, 32768);
    const std::vector<float> left = {-0.2f, -0.4f, -0.6f, -0.7f, -0.8f, -0.9f, -1.0f, -1.0f};
    for (size_t i = 0; i < left.size(); i++)
    {
        m_controller->update(0.1f);
        EXPECT_NEAR(left[i], controls().m_steer, 1e-5f) << "frame " << i;
    }
    // Released: back to straight by dt / "time-reset-steer" (0.25 s), stopping at 0.
    m_controller->action(PA_STEER_LEFT, 0);
    for (float expected : {-0.6f, -0.2f, 0.0f, 0.0f})
    {
        m_controller->update(0.1f);
        EXPECT_NEAR(expected, controls().m_steer, 1e-5f);
    }
    // Turning the other way from the left starts at the reset speed until straight.
    m_controller->action(PA_STEER_LEFT, 32768);
    m_controller->update(0.1f);
    m_controller->action(PA_STEER_LEFT, 0);
    m_controller->action(PA_STEER_RIGHT, 32768);
    m_controller->update(0.1f); // -0.2 + 0.1 / 0.25
    EXPECT_NEAR(0.2f, controls().m_steer, 1e-5f);
    m_controller->action(PA_STEER_RIGHT, 0);

    // Sticks: proportional at once, except at their very end, which ramps like a key.
    struct Case
    {
        PlayerAction action;
        int value;
        float expected;
    };
    const std::vector<Case> cases = {
        {PA_STEER_LEFT, 16384, -16384.0f / 32767.0f},
        {PA_STEER_RIGHT, 16384, 16384.0f / 32767.0f},
        {PA_STEER_LEFT, 32766, -32766.0f / 32767.0f},
        {PA_STEER_LEFT, 32767, -0.2f}, // from 0: one ramp step
        {PA_STEER_RIGHT, 32767, 0.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        controls().m_steer = 0.0f;
        m_controller->action(c.action, c.value);
        m_controller->update(0.1f);
        EXPECT_NEAR(c.expected, controls().m_steer, 1e-5f);
        m_controller->action(c.action, 0);
    }
}

TEST_F(PlayerControllerTest, SkidBonusStraightensTheSteering)
{
    controls().m_steer = -0.7f;
    m_controller->skidBonusTriggered();
    EXPECT_EQ(0.0f, controls().m_steer);
}

TEST_F(PlayerControllerTest, AcceleratingInTheSetPhaseEarnsThePenaltyOnce)
{
    ASSERT_FLOAT_EQ(1.0f, qvr_config->m_penalty_time);
    // In the ready phase the input is only cleared.
    m_race_world->setPhase(WorldStatus::PHASE_READY);
    m_controller->action(PA_ACCEL, 32768);
    m_controller->update(0.1f);
    EXPECT_EQ(0.0f, controls().m_accel);
    EXPECT_EQ(0.0f, m_controller->getStartPenaltyTime());
    EXPECT_EQ(0, m_controller->bzzt.plays);
    EXPECT_TRUE(m_race_world->gui.messages.empty());

    m_race_world->setPhase(WorldStatus::PHASE_SET);
    m_controller->action(PA_ACCEL, 32768);
    m_controller->update(0.1f);
    m_controller->action(PA_ACCEL, 32768);
    m_controller->update(0.1f); // a second offence: no second penalty
    EXPECT_EQ(0.0f, controls().m_accel);
    EXPECT_FLOAT_EQ(1.0f, m_controller->getStartPenaltyTime());
    EXPECT_EQ(1, m_controller->bzzt.plays);
    const auto& messages = m_race_world->gui.messages;
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("Penalty time!!", messages[0].text);
    EXPECT_EQ(irr::video::SColor(255, 255, 128, 0), messages[0].color);
    EXPECT_EQ("Don't accelerate before go", messages[1].text);
    EXPECT_EQ(irr::video::SColor(255, 210, 100, 50), messages[1].color);
    for (const auto& m : messages)
    {
        EXPECT_EQ(m_kart.get(), m.kart);
        EXPECT_FLOAT_EQ(2.0f, m.time);
        EXPECT_TRUE(m.important);
    }

    // After the go the throttle is refused until the penalty has run down.
    m_race_world->setPhase(WorldStatus::PHASE_GO);
    m_controller->action(PA_ACCEL, 32768);
    EXPECT_EQ(0.0f, controls().m_accel);
    for (int i = 0; i < 9; i++)
        m_controller->update(0.1f);
    EXPECT_GT(m_controller->getStartPenaltyTime(), 0.0f);
    m_controller->action(PA_ACCEL, 32768);
    EXPECT_EQ(0.0f, controls().m_accel);
    m_controller->update(0.1f);
    m_controller->update(0.1f);
    EXPECT_EQ(0.0f, m_controller->getStartPenaltyTime());
    m_controller->action(PA_ACCEL, 32768);
    EXPECT_EQ(1.0f, controls().m_accel);
}

TEST_F(PlayerControllerTest, PenaltyWithoutRaceDisplayStillApplies)
{
    m_race_world->setGUI(nullptr);
    m_race_world->setPhase(WorldStatus::PHASE_SET);
    m_controller->action(PA_FIRE, 32768);
    m_controller->update(0.1f);
    EXPECT_FLOAT_EQ(1.0f, m_controller->getStartPenaltyTime());
    EXPECT_EQ(1, m_controller->bzzt.plays);
}

TEST_F(PlayerControllerTest, ResetClearsThePenaltyResettingInputKeepsIt)
{
    m_race_world->setPhase(WorldStatus::PHASE_SET);
    m_controller->action(PA_ACCEL, 32768);
    m_controller->update(0.1f);
    ASSERT_GT(m_controller->getStartPenaltyTime(), 0.0f);
    m_race_world->setPhase(WorldStatus::PHASE_RACE);

    m_controller->action(PA_STEER_LEFT, 32768);
    m_controller->action(PA_NITRO, 32768);
    m_controller->action(PA_FIRE, 32768);
    m_controller->action(PA_LOOK_BACK, 32768);
    m_controller->action(PA_DRIFT, 32768);
    controls().m_steer = -0.5f;
    m_controller->resetInputState();
    EXPECT_EQ(KartControl(), controls());
    EXPECT_EQ(0, m_controller->getSteerValue());
    EXPECT_GT(m_controller->getStartPenaltyTime(), 0.0f);
    // The nitro key held before is forgotten.
    m_controller->reset();
    EXPECT_EQ(0.0f, m_controller->getStartPenaltyTime());
    m_controller->action(PA_ACCEL, 32768);
    EXPECT_FALSE(controls().m_nitro);
}

TEST_F(PlayerControllerTest, CameraLooksBackOnRequestOrWhenDrivingBackwards)
{
    Camera* camera = m_controller->getCamera();
    m_controller->action(PA_LOOK_BACK, 32768);
    m_controller->update(0.01f);
    EXPECT_EQ(Camera::CM_REVERSE, camera->getMode());
    m_controller->action(PA_LOOK_BACK, 0);
    m_controller->update(0.01f);
    EXPECT_EQ(Camera::CM_NORMAL, camera->getMode());

    // Driving backwards faster than the threshold looks back only when the threshold is set.
    m_kart->speed = -6.0f;
    UserConfigParams::m_reverse_look_threshold = 0;
    m_controller->update(0.01f);
    EXPECT_EQ(Camera::CM_NORMAL, camera->getMode());
    UserConfigParams::m_reverse_look_threshold = 5;
    m_controller->update(0.01f);
    EXPECT_EQ(Camera::CM_REVERSE, camera->getMode());
    m_kart->speed = -4.0f;
    m_controller->update(0.01f);
    EXPECT_EQ(Camera::CM_NORMAL, camera->getMode());

    // A close-up camera is left alone; the end-of-race camera too.
    camera->setMode(Camera::CM_CLOSEUP);
    m_controller->update(0.01f);
    EXPECT_EQ(Camera::CM_CLOSEUP, camera->getMode());
    m_controller->finishedRace(12.0f);
    EXPECT_EQ(Camera::CM_FINAL, camera->getMode());
    m_controller->action(PA_LOOK_BACK, 32768);
    m_controller->update(0.01f);
    EXPECT_EQ(Camera::CM_FINAL, camera->getMode());
}

TEST_F(PlayerControllerTest, RescueStartsOnceAndAnimationsBuzz)
{
    m_controller->update(0.01f);
    EXPECT_EQ(0, m_controller->bzzt.plays);
    m_controller->action(PA_RESCUE, 32768);
    m_controller->update(0.01f);
    auto* rescue = dynamic_cast<RescueAnimation*>(m_kart->getKartAnimation());
    ASSERT_NE(nullptr, rescue);
    EXPECT_FALSE(rescue->isAutoRescue());
    EXPECT_FALSE(controls().m_rescue);
    EXPECT_EQ(1, m_controller->bzzt.plays);
    // A rescue asked for during an animation waits; the buzz goes on every frame.
    m_controller->action(PA_RESCUE, 32768);
    m_controller->update(0.01f);
    EXPECT_EQ(rescue, m_kart->getKartAnimation());
    EXPECT_TRUE(controls().m_rescue);
    EXPECT_EQ(2, m_controller->bzzt.plays);
}

TEST_F(PlayerControllerTest, NoBuzzDuringAnAnimationWhileTheKartIsBeingReset)
{
    Attachment attachment(m_kart.get());
    m_kart->m_attachment = &attachment;
    new RescueAnimation(m_kart.get());
    attachment.set(Attachment::ATTACH_RESET, 2.0f);
    m_controller->update(0.01f);
    EXPECT_EQ(0, m_controller->bzzt.plays);
    attachment.clear();
    m_controller->update(0.01f);
    EXPECT_EQ(1, m_controller->bzzt.plays);
    m_kart->m_attachment = nullptr;
}

TEST_F(PlayerControllerTest, ZipperFeedback)
{
    const Material* road = reinterpret_cast<const Material*>(0x10);
    const Material* zipper = reinterpret_cast<const Material*>(0x20);
    m_controller->handleZipper(true);
    EXPECT_EQ(1, m_controller->wee.plays);
    EXPECT_EQ(1, m_kart->zipper_fires);
    // Without the sound flag: only on a new surface and when the sound is not playing yet.
    m_kart->material = m_kart->last_material = zipper;
    m_controller->wee.stop();
    m_controller->handleZipper(false);
    EXPECT_EQ(1, m_controller->wee.plays);
    m_kart->last_material = road;
    m_controller->wee.status = SFXBase::SFX_PLAYING;
    m_controller->handleZipper(false);
    EXPECT_EQ(1, m_controller->wee.plays);
    m_controller->wee.stop();
    m_controller->handleZipper(false);
    EXPECT_EQ(2, m_controller->wee.plays);
    EXPECT_EQ(4, m_kart->zipper_fires);
}

TEST_F(PlayerControllerTest, CollectedItemSounds)
{
    const float max = m_kart->getKartProperties()->getNitroMax();
    ASSERT_GT(max, 4.0f);
    struct Case
    {
        Item::ItemType type;
        float before, after;
        int energy_target;
        const char* sound; // the one sound that plays, or "" for none
    };
    const std::vector<Case> cases = {
        {Item::ITEM_NITRO_BIG, max - 1.0f, max, 0, "full"},
        {Item::ITEM_NITRO_BIG, max, max, 0, "grab"}, // already full
        {Item::ITEM_NITRO_SMALL, 1.0f, 2.0f, 0, "grab"},
        {Item::ITEM_NITRO_SMALL, 1.0f, 2.0f, 2, "full"}, // the challenge's target reached
        {Item::ITEM_NITRO_SMALL, 2.0f, 3.0f, 2, "grab"},
        {Item::ITEM_BONUS_BOX, 0.0f, 0.0f, 0, "grab"},
        {Item::ITEM_BANANA, 0.0f, 0.0f, 0, "ugh"},
        {Item::ITEM_BUBBLEGUM, 0.0f, 0.0f, 0, "ugh"},
        {Item::ITEM_TRIGGER, 0.0f, 0.0f, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.sound) + " " + std::to_string(int(c.type)) + " " +
                     std::to_string(c.after));
        TestPlayerController& pc = *m_controller;
        pc.full.plays = pc.grab.plays = pc.ugh.plays = 0;
        race_manager->setEnergyTarget(c.energy_target);
        m_kart->energy = c.after;
        const Item item(c.type, Vec3(0, 0, 0), Vec3(0, 1, 0), nullptr, nullptr);
        pc.collectedItem(item, 0, c.before);
        EXPECT_EQ(std::string(c.sound) == "full", pc.full.plays == 1);
        EXPECT_EQ(std::string(c.sound) == "grab", pc.grab.plays == 1);
        EXPECT_EQ(std::string(c.sound) == "ugh", pc.ugh.plays == 1);
        EXPECT_LE(pc.full.plays + pc.grab.plays + pc.ugh.plays, 1);
    }
}

TEST_F(PlayerControllerTest, OvertakenKartMakesTheKartBelowItsNewPlaceBeep)
{
    m_kart->position = 2;
    FeedbackKart* first = other(1);
    FeedbackKart* third = other(3);
    FeedbackKart* fourth = other(4);
    // Dropping from 2nd to 3rd: the kart at place 4 beeps.
    m_controller->setPosition(3);
    EXPECT_EQ(1, fourth->beeps);
    EXPECT_EQ(0, third->beeps);
    EXPECT_EQ(0, first->beeps);
    // Keeping or improving the place: nobody beeps.
    m_kart->position = 3;
    m_controller->setPosition(3);
    m_controller->setPosition(1);
    EXPECT_EQ(1, fourth->beeps);
    EXPECT_EQ(0, third->beeps + first->beeps);
    // Dropping to the last place: there is no kart below, nobody beeps.
    m_controller->setPosition(4);
    EXPECT_EQ(1, fourth->beeps);
    EXPECT_EQ(0, m_kart->beeps);
}
