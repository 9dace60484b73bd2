// Kart events with real physics and as tables: kart-kart and track crashes (push-back, the crash
// sound rule), collected items, the finish, squashing.
#include "audio/music_manager.hpp"
#include "audio/sfx_base.hpp"
#include "audio/sfx_buffer.hpp"
#include "audio/sfx_manager.hpp"
#include "items/attachment.hpp"
#include "items/item.hpp"
#include "karts/abstract_kart_animation.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/controllers/end_controller.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_test_env.hpp"
#include "karts/max_speed.hpp"
#include "physics/bt_kart.hpp"
#include "progression/challenge.hpp"
#include "progression/challenge_data.hpp"
#include "config/player_profile.hpp"
#include "progression/unlock_manager.hpp"
#include "support/test_env.hpp"
#include "utils/string_utils.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace KartTestEnv;

namespace
{
/** Drives straight on and records what the kart tells its controller. */
class RecordingController : public Controller
{
public:
    // With the default of 0 the kart gets no throttle, so whatever moves it comes from the test
    // itself.
    explicit RecordingController(AbstractKart* kart, float accel = 0.0f) : Controller(kart), m_accel(accel) {}
    void update(float) override { m_controls->m_accel = m_accel; }
    void collectedItem(const Item&, int add_info, float previous_energy) override
    {
        m_items++;
        m_add_info = add_info;
        m_previous_energy = previous_energy;
    }
    // Adds 1 only when a kart is passed; a null pointer leaves the count as it is.
    void crashed(const AbstractKart* other) override { m_kart_crashes += other != nullptr; }
    // Counts every call, whatever the material: the tests here report track crashes with a null
    // one.
    void crashed(const Material*) override { m_track_crashes++; }
    void finishedRace(float time) override
    {
        m_finishes++;
        m_finish_time = time;
    }
    float m_accel;
    int m_items = 0, m_add_info = 0, m_kart_crashes = 0, m_track_crashes = 0, m_finishes = 0;
    // The energy starts at -1, a value no test sets, so a call that never came cannot pass for one
    // that told 0.
    float m_previous_energy = -1.0f, m_finish_time = 0.0f;
};

// Fixture for events on shipped karts whose controller is a recorder. Tests make karts with
// kart(), advance them with run() and read the outcome from the kart or from recorder(). The race
// manager and the audio managers are made only by tests that need them, and TearDown() deletes
// them for all.
class EventTest : public ShippedKartTest
{
protected:
    void TearDown() override
    {
        // Deleting a null pointer does nothing, so tests that never made a race manager or the
        // audio managers pass through here too.
        delete race_manager;
        race_manager = nullptr;
        ShippedKartTest::TearDown();
        // The karts gave their sounds back when they went.
        delete sfx_manager;
        sfx_manager = nullptr;
        delete music_manager;
        music_manager = nullptr;
    }
    /** The audio managers over OpenAL's null device with "crash" and "boing" (short beeps) as
     *  the only sounds; karts made afterwards get them. */
    void startSounds()
    {
        // Both sounds share one beep, so only the file name tells them apart, which is what
        // playing() returns. The files and their list are in place before the managers are made.
        const std::string beep = TestEnv::readFile(TestEnv::fixturesDir() + "/audio/beep_mono.ogg");
        writeData("sfx/crash.ogg", beep);
        writeData("sfx/boing.ogg", beep);
        writeData("sfx/sfx.xml", "<sfx-config><sfx filename=\"crash.ogg\" positional=\"true\"/>"
                                 "<sfx filename=\"boing.ogg\" positional=\"true\"/></sfx-config>");
        music_manager = new MusicManager();
        sfx_manager = new SFXManager();
    }
    /** The file names of the managed sounds playing now. */
    static std::vector<std::string> playing()
    {
        // A sound without a buffer has no file to name and is left out. The folder is cut off, so
        // results compare with plain names such as "crash.ogg".
        std::vector<std::string> names;
        for (SFXBase* sound : sfx_manager->getManagedSources())
            if (sound->getStatus() == SFXBase::SFX_PLAYING && sound->getBuffer())
                names.push_back(StringUtils::getBasename(sound->getBuffer()->getFileName()));
        return names;
    }
    Kart* kart(const btTransform& start, float accel = 0.0f)
    {
        Kart* k = shippedKart("pim", start);
        k->setController(new RecordingController(k, accel));
        return k;
    }
    // The cast is unchecked and holds only while the recorder is still the kart's controller.
    // finishedRace() can put an EndController in its place, so the finish test keeps its own
    // pointer to the recorder.
    RecordingController* recorder(Kart* k) { return static_cast<RecordingController*>(k->getController()); }
    /** Frames with the world clock running. */
    void run(float seconds)
    {
        // Rounding, not truncating, keeps a quotient that lands just below a whole number from
        // losing a frame; run(kStep) is exactly one frame.
        for (int i = 0; i < (int)std::lround(seconds / kStep); i++)
        {
            // The clock moves before the frame, so whatever happens in the frame sees the new
            // time. Tests that set the clock by hand call runShipped() directly instead.
            m_world->setTime(m_world->getTime() + kStep);
            runShipped(kStep);
        }
    }
};
} // namespace

TEST_F(EventTest, TwoKartsDrivenIntoEachOtherBounceApartAndTheCrashSoundKeepsItsPace)
{
    Kart* a = kart(at(btVector3(0, 0.5f, -15)), 1.0f);
    // Half a turn about the vertical axis makes this kart face the other one, 30 units away, so
    // full throttle on both brings them head-on.
    Kart* b = kart(at(btVector3(0, 0.5f, 15), btQuaternion(btVector3(0, 1, 0), 3.14159265f)), 1.0f);
    float closest = 100.0f;
    bool touched = false, parted = false;
    for (int i = 0; i < 4 * 60 && !parted; i++)
    {
        run(kStep);
        const float d = (b->getXYZ() - a->getXYZ()).length();
        closest = std::min(closest, d);
        // Stays true once the first contact was told. The parting test needs it, and then takes
        // the relative velocity along the line from a to b: with b 2 units ahead of a in z and the
        // two separating at 4, the product is 8, above the limit of 1. While they approach, it is
        // negative.
        touched = touched || recorder(a)->m_kart_crashes > 0;
        // Apart again: the karts move away from each other.
        parted = touched && (b->getVelocity() - a->getVelocity()).dot(b->getXYZ() - a->getXYZ()) > 1.0f;
    }
    ASSERT_TRUE(touched) << "closest " << closest;
    EXPECT_TRUE(parted) << "they bounce apart";
    EXPECT_GT(recorder(b)->m_kart_crashes, 0) << "both karts are told";
    EXPECT_GE(a->getCrashSoundsPlayed(), 1);
    // The first crash may sound at once, then one more for each full half second: at a clock of
    // 1.7 that allows 1 + 3 = 4.
    EXPECT_LE(a->getCrashSoundsPlayed(), 1 + (int)(m_world->getTime() / 0.5f)) << "at most one every 0.5 s";
}

TEST_F(EventTest, CrashSoundRuleOncePerHalfSecondAndNotWhileBouncingBack)
{
    Kart* k = kart(at(btVector3(0, 0.5f, 0)));
    run(0.5f);
    // The sounds are running totals, so the rows depend on their order. The sound at 1.0 silences
    // 1.2 and 1.49; 1.51 is 0.51 later and plays the second; 1.6 is too soon after that, and 2.2
    // is 0.69 later and plays the third.
    struct Case
    {
        float time;
        int sounds;
    } cases[] = {{1.0f, 1}, {1.2f, 1}, {1.49f, 1}, {1.51f, 2}, {1.6f, 2}, {2.2f, 3}};
    for (const Case& c : cases)
    {
        // The bounce-back of the last crash is over; the kart moves.
        runShipped(0.15f);
        k->getBody()->setLinearVelocity(btVector3(0, 0, 5));
        m_world->setTime(c.time);
        // Tells whether this very call played a sound, since only then is the short bounce-back
        // expected.
        const int before = k->getCrashSoundsPlayed();
        // This test starts no audio managers, so it relies on the kart's counter and not on sounds
        // being heard.
        k->playCrashSFX(nullptr, nullptr);
        EXPECT_EQ(c.sounds, k->getCrashSoundsPlayed()) << "at " << c.time;
        if (k->getCrashSoundsPlayed() > before)
        {
            EXPECT_FLOAT_EQ(0.1f, k->getBounceBackTime()) << "the engine rests a moment";
        }
    }
    // A track push-back first: that crash plays nothing.
    m_world->setTime(5.0f);
    // The last sound was at 2.2, so the half-second rule alone would allow one at 5.0. The
    // sideways normal starts a push-back first, and that keeps the total at 3, while the driver is
    // still told of the crash.
    k->crashed(nullptr, Vec3(1, 0, 0));
    EXPECT_EQ(3, k->getCrashSoundsPlayed());
    EXPECT_EQ(1, recorder(k)->m_track_crashes);
}

TEST_F(EventTest, ACrashWithAShieldedKartBoingsAndAnyOtherCrashes)
{
    startSounds();
    if (!SFXManager::sfxAllowed())
        GTEST_SKIP() << "no audio device";
    // The karts stand 10 units apart, so the only crash is the one each row asks for.
    Kart* a = kart(at(btVector3(0, 0.5f, 0)));
    Kart* b = kart(at(btVector3(10, 0.5f, 0)));
    run(0.5f);
    const struct
    {
        bool a_shielded, b_shielded;
        const char* sound;
    } rows[] = {
        {false, false, "crash.ogg"},
        {false, true, "boing.ogg"},
        {true, false, "boing.ogg"},
        {true, true, "boing.ogg"},
    };
    // Each row moves the clock on by a full second, so the half-second rule cannot silence it.
    float clock = 10.0f;
    for (const auto& r : rows)
    {
        SCOPED_TRACE(std::to_string(r.a_shielded) + std::to_string(r.b_shielded));
        // Both karts are set in every row, because a shield from the row before would otherwise
        // carry over.
        for (auto [k, shielded] : {std::pair{a, r.a_shielded}, std::pair{b, r.b_shielded}})
        {
            if (shielded)
                k->getAttachment()->set(Attachment::ATTACH_BUBBLEGUM_SHIELD, 10.0f);
            else
                k->getAttachment()->clear();
            ASSERT_EQ(shielded, k->isShielded());
        }
        // Well after the last crash, and moving.
        runShipped(0.15f);
        // A beep left from the row before would show up in playing(), and the comparison below
        // wants exactly one name.
        for (SFXBase* sound : sfx_manager->getManagedSources())
            sound->stop();
        ASSERT_TRUE(playing().empty());
        clock += 1.0f;
        m_world->setTime(clock);
        a->getBody()->setLinearVelocity(btVector3(0, 0, 5));
        // Only a is asked to play, with b as the other kart, so the rows with one shield check
        // both sides of the pair.
        a->playCrashSFX(nullptr, b);
        EXPECT_EQ(std::vector<std::string>{r.sound}, playing());
    }
}

TEST_F(EventTest, ATrackCrashPushesTheKartAwaySideways)
{
    Kart* k = kart(at(btVector3(0, 0.5f, 0)));
    run(0.5f);
    // A wall to the kart's left with a normal that also points up: only the sideways part pushes.
    k->crashed(nullptr, Vec3(0.6f, 0.8f, 0.0f));
    EXPECT_FLOAT_EQ(0.1f, k->getVehicle()->getTimedImpulseTimeLeft());
    // Without its upward part the normal (0.6, 0.8, 0) becomes (0.6, 0, 0), which has the
    // direction (1, 0, 0). The length check that follows shows that the push has the full
    // configured strength and is not scaled down by the tilt.
    EXPECT_NEAR(1.0f, k->getVehicle()->getTimedImpulse().normalized().getX(), 1e-4f);
    EXPECT_NEAR(k->getKartProperties()->getCollisionTerrainImpulse(),
                k->getVehicle()->getTimedImpulse().length(), 1e-2f);
    EXPECT_FLOAT_EQ(0.2f, k->getBounceBackTime()) << "set before the sound rule, which then plays nothing";
    run(0.5f);
    EXPECT_GT(k->getXYZ().getX(), 0.05f) << "pushed along the normal";
    // The floor (a normal nearly straight up) pushes nothing.
    run(0.5f);
    // The first push must have run out, or the zero expected after the floor contact would prove
    // nothing.
    ASSERT_EQ(0.0f, k->getVehicle()->getTimedImpulseTimeLeft());
    k->crashed(nullptr, Vec3(0.2f, 0.98f, 0));
    EXPECT_EQ(0.0f, k->getVehicle()->getTimedImpulseTimeLeft());
}

// The chassis touching the floor (a landing, a bump) is no crash: the computer driver counts
// crashes to notice that it is stuck, and karts at full speed were rescued over and over.
TEST_F(EventTest, TheFloorUnderTheChassisIsNoCrashForTheDriverOrTheSound)
{
    Kart* k = kart(at(btVector3(0, 0.5f, 0)));
    run(0.5f);
    k->getBody()->setLinearVelocity(btVector3(0, 0, 20));
    float time = 1.0f;
    // The upward parts here are 1, 0.98 and 0.97, and all count as floor; the leaning wall further
    // down has 0.9 and does not. The limit therefore has to lie between 0.9 and 0.97.
    for (const Vec3& floor : {Vec3(0, 1, 0), Vec3(0.2f, 0.98f, 0), Vec3(0, 0.97f, -0.24f)})
    {
        // Contacts a second apart rule out the half-second rule as the cause of the silence.
        m_world->setTime(time += 1.0f);
        k->crashed(nullptr, floor);
    }
    EXPECT_EQ(0, recorder(k)->m_track_crashes);
    EXPECT_EQ(0, k->getCrashSoundsPlayed());
    // A wall that leans back still is a wall (its push-back keeps the sound quiet).
    m_world->setTime(time += 1.0f);
    k->crashed(nullptr, Vec3(0, 0.9f, -0.43f));
    EXPECT_EQ(1, recorder(k)->m_track_crashes);
}

TEST_F(EventTest, CollectedItemsAddEnergyUpToTheCapAndTellThePreviousEnergy)
{
    Kart* k = kart(at(btVector3(0, 0.5f, 0)));
    const KartProperties& kp = *k->getKartProperties();
    const float max = kp.getNitroMax(), big = kp.getNitroBigContainer(), small = kp.getNitroSmallContainer();
    // Keeps the first row meaningful: a big container taken at zero energy must fit without
    // reaching the cap.
    ASSERT_GT(max, big);
    // Nitro adds its container's amount but stops at the maximum, so a big one taken at max - 0.5
    // gives only 0.5, and a small one at the maximum gives nothing. A bonus box leaves the energy
    // alone.
    struct Case
    {
        Item::ItemType type;
        float before, after;
    } cases[] = {
        {Item::ITEM_NITRO_BIG, 0.0f, big},       {Item::ITEM_NITRO_SMALL, 1.0f, 1.0f + small},
        {Item::ITEM_NITRO_BIG, max - 0.5f, max}, {Item::ITEM_NITRO_SMALL, max, max},
        {Item::ITEM_BONUS_BOX, 2.0f, 2.0f},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        Item item(c.type, Vec3(0, 0, 0), Vec3(0, 1, 0), nullptr, nullptr);
        k->setEnergy(c.before);
        k->collectedItem(&item, 7);
        EXPECT_FLOAT_EQ(c.after, k->getEnergy()) << "case " << n;
        EXPECT_FLOAT_EQ(c.before, recorder(k)->m_previous_energy) << "case " << n;
        EXPECT_EQ(7, recorder(k)->m_add_info);
        // The increment also moves the case number on, so it has to come after the messages that
        // print n.
        EXPECT_EQ(++n, recorder(k)->m_items);
    }
}

TEST_F(EventTest, BubbleGumSlowsTheKartDownForItsTime)
{
    Kart* k = kart(at(btVector3(0, 0.5f, 0)));
    const KartProperties& kp = *k->getKartProperties();
    // Taken before the gum is collected, as the reference for both the slow-down and the recovery.
    const float full = k->getCurrentMaxSpeed();
    Item gum(Item::ITEM_BUBBLEGUM, Vec3(0, 0, 0), Vec3(0, 1, 0), nullptr, nullptr);
    k->collectedItem(&gum, -1);
    // The slow-down fades in, so the reduced limit is read a little after the fade has ended.
    run(kp.getBubblegumFadeInTime() + 0.1f);
    EXPECT_NEAR(full * kp.getBubblegumSpeedFraction(), k->getCurrentMaxSpeed(), 0.01f * full);
    run(kp.getBubblegumTime());
    EXPECT_NEAR(full, k->getCurrentMaxSpeed(), 1e-3f);
}

TEST_F(EventTest, TheFinishCountsOnceAndChoosesTheEndAnimationByPosition)
{
    race_manager = new RaceManager();
    // An animation of -1 means that none is chosen. With four karts, a normal race is lost from
    // position 3 on. Follow-the-leader compares with 0.7 x 4 = 2.8, so 2 wins and 3 loses. The
    // easter egg mode wins even in last place.
    struct Case
    {
        RaceManager::MinorRaceModeType mode;
        int position;
        int animation;
    } cases[] = {
        {RaceManager::MINOR_MODE_NORMAL_RACE, 1, KartModel::FRAME_WIN_START},
        {RaceManager::MINOR_MODE_NORMAL_RACE, 2, KartModel::FRAME_WIN_START}, // not above half of 4
        {RaceManager::MINOR_MODE_NORMAL_RACE, 3, KartModel::FRAME_LOSE_START},
        {RaceManager::MINOR_MODE_TIME_TRIAL, 4, KartModel::FRAME_LOSE_START},
        {RaceManager::MINOR_MODE_FOLLOW_LEADER, 2, KartModel::FRAME_WIN_START},
        {RaceManager::MINOR_MODE_FOLLOW_LEADER, 3, KartModel::FRAME_LOSE_START}, // 3 >= 0.7 x 4
        {RaceManager::MINOR_MODE_3_STRIKES, 1, -1},
        {RaceManager::MINOR_MODE_EASTER_EGG, 4, KartModel::FRAME_WIN_START},
        {RaceManager::MINOR_MODE_CUTSCENE, 1, -1}, // no end driver either
    };
    // Only the first kart finishes; the others are there because the limits depend on the number
    // of karts.
    std::vector<Kart*> karts;
    for (int i = 0; i < 4; i++)
        karts.push_back(kart(at(btVector3(5.0f * i, 0.5f, 0))));
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string((int)c.mode) + " position " + std::to_string(c.position));
        race_manager->setMinorMode(c.mode);
        Kart* k = karts[0];
        // Clears the finish of the row before, since a kart that has already finished ignores
        // finishedRace(). The new recorder then replaces the end controller that row may have
        // left.
        k->reset();
        RecordingController* driver = new RecordingController(k);
        k->setController(driver);
        k->setPosition(c.position);
        k->finishedRace(12.5f);
        const bool ends = c.mode != RaceManager::MINOR_MODE_CUTSCENE;
        EXPECT_EQ(ends, dynamic_cast<EndController*>(k->getController()) != nullptr);
        // A different time shows that the second call changes nothing. The cutscene row is the
        // strictest here: the recorder is still in control, so a repeated finish would reach it.
        k->finishedRace(20.0f);
        EXPECT_EQ(1, driver->m_finishes) << "only the first call counts";
        EXPECT_FLOAT_EQ(12.5f, driver->m_finish_time);
        EXPECT_FLOAT_EQ(12.5f, k->getFinishTime());
        EXPECT_TRUE(k->hasFinishedRace());
        EXPECT_EQ(c.animation, k->getEndAnimation());
    }
}

namespace
{
/** A challenge whose result the test decides. */
class DecidedChallenge : public ChallengeData
{
public:
    // Every instance has the id "c", by which the test makes it current. The major mode decides
    // whether one race settles the challenge.
    DecidedChallenge(bool grand_prix, bool fulfilled) : m_fulfilled(fulfilled)
    {
        m_id = "c";
        m_version = 2;
        m_mode = grand_prix ? MAJOR_GRAND_PRIX : MAJOR_SINGLE_RACE;
    }
    bool isChallengeFulfilled() const override { return m_fulfilled; }
    bool m_fulfilled;
};
} // namespace

TEST_F(EventTest, InASingleRaceChallengeTheEndAnimationFollowsTheChallengeNotThePosition)
{
    race_manager = new RaceManager();
    race_manager->setMinorMode(RaceManager::MINOR_MODE_NORMAL_RACE);
    UnlockManager unlocks;
    // The global points at a local object, so it is set back to null before the test ends.
    unlock_manager = &unlocks;
    auto* player = new PlayerProfile(L"Ann");
    // The player is listed before the slots are created, and the slot is then chosen by the
    // player's id.
    UserConfigParams::m_all_players.push_back(player);
    unlocks.createSlotsIfNeeded();
    unlocks.setCurrentGameSlotId(player->getUniqueId());
    // Each row sets the position against the challenge result, so the animation shows which of the
    // two decided: last place with a fulfilled single race wins, while last place in a fulfilled
    // grand prix loses.
    struct Case
    {
        bool grand_prix, fulfilled;
        int position;
        int animation;
    } cases[] = {
        {false, true, 4, KartModel::FRAME_WIN_START},
        {false, false, 1, KartModel::FRAME_LOSE_START},
        // A grand-prix challenge is not decided by one race: the position decides.
        {true, false, 1, KartModel::FRAME_WIN_START},
        {true, true, 4, KartModel::FRAME_LOSE_START},
    };
    std::vector<Kart*> karts;
    for (int i = 0; i < 4; i++)
        karts.push_back(kart(at(btVector3(5.0f * i, 0.5f, 0))));
    for (const Case& c : cases)
    {
        SCOPED_TRACE("grand prix " + std::to_string(c.grand_prix) + " fulfilled " +
                     std::to_string(c.fulfilled) + " position " + std::to_string(c.position));
        // Each row adds its challenge under the same id, so the rows hold only if "c" then means
        // the newest one.
        unlocks.addChallenge(std::make_unique<DecidedChallenge>(c.grand_prix, c.fulfilled));
        unlocks.getCurrentGameSlot()->setCurrentChallenge("c");
        ASSERT_NE(nullptr, unlocks.getCurrentGameSlot()->getCurrentChallenge());
        Kart* k = karts[0];
        k->reset();
        k->setController(new RecordingController(k));
        k->setPosition(c.position);
        k->finishedRace(12.5f);
        EXPECT_EQ(c.animation, k->getEndAnimation());
        unlocks.getCurrentGameSlot()->setCurrentChallenge("");
    }
    // Taken off the list before it is deleted, so the list never holds a dangling pointer.
    UserConfigParams::m_all_players.remove(player);
    delete player;
    unlock_manager = nullptr;
}

TEST_F(EventTest, SquashFlattensAndSlowsUnlessInvulnerable)
{
    Kart* k = kart(at(btVector3(0, 0.5f, 0)));
    run(0.2f);
    k->setInvulnerableTime(1.0f);
    k->setSquash(2.0f, 0.5f);
    EXPECT_FALSE(k->isSquashed()) << "invulnerable";
    // Ends the protection at once, so the same squash call that was ignored before now takes
    // effect.
    k->setInvulnerableTime(0.0f);
    k->setSquash(2.0f, 0.5f);
    EXPECT_TRUE(k->isSquashed());
    // The second argument of setSquash() becomes the node's vertical scale.
    EXPECT_FLOAT_EQ(0.5f, k->getNode()->getScale().Y);
    // Slightly longer than the 2 seconds asked for, so the squash has run out and the height must
    // be back to full.
    run(2.1f);
    EXPECT_FALSE(k->isSquashed());
    EXPECT_FLOAT_EQ(1.0f, k->getNode()->getScale().Y);
}
