// Items and powerups with real karts on a generated track with physics: karts driven over a bonus
// box, a nitro and a banana, and every powerup kind fired by a kart's controller as in a race.
#include "config/qvr_config.hpp"
#include "items/attachment.hpp"
#include "items/item.hpp"
#include "items/item_manager.hpp"
#include "items/powerup.hpp"
#include "items/powerup_manager.hpp"
#include "items/projectile_test_env.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/controllers/kart_control.hpp"
#include "karts/kart_properties.hpp"
#include "karts/max_speed.hpp"
#include "race/race_manager.hpp"
#include "states_screens/race_gui_base.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ProjectileTestEnv;

namespace
{
using PM = PowerupManager;

/** Drives straight on at the given throttle, presses fire (with look-back if asked) when told,
 *  and records the items the kart reports. */
class DrivingController : public Controller
{
public:
    // The base class keeps the kart; the throttle is stored here because update() writes the
    // controls anew each frame.
    explicit DrivingController(AbstractKart* kart, float accel) : Controller(kart), m_accel(accel) {}
    void update(float) override
    {
        m_controls->m_accel = m_accel;
        m_controls->m_steer = 0.0f;
        m_controls->m_look_back = m_look_back;
        // Fire reads true while the counter runs and false afterwards, so each call of fire() is
        // one press that ends by itself.
        m_controls->m_fire = m_fire_frames > 0;
        if (m_fire_frames > 0)
            m_fire_frames--;
    }
    // Only the type at the moment of collection is kept, not the item: a switch can change an
    // item's type, and a used-up gum disappears from the item manager.
    void collectedItem(const Item& item, int, float) override { m_collected.push_back(item.getType()); }
    /** Fire is held for a few frames: the kart uses one powerup per press. */
    void fire(bool look_back = false)
    {
        m_look_back = look_back;
        // The next three updates see fire pressed; the fourth releases it.
        m_fire_frames = 3;
    }

    float m_accel;
    bool m_look_back = false;
    int m_fire_frames = 0;
    std::vector<Item::ItemType> m_collected;
};

/** A race display that keeps the messages' text. */
class MessageGUI : public RaceGUIBase
{
public:
    // Each wide character is cut down to one char, which is enough to search for plain English
    // words in a message.
    void addMessage(const irr::core::stringw& message, const AbstractKart*, float, const irr::video::SColor&,
                    bool, bool) override
    {
        std::string text;
        for (unsigned int i = 0; i < message.size(); i++)
            text += (char)message[i];
        m_messages.push_back(text);
    }
    // Messages pile up in order until a test clears them, so a test that expects an exact count
    // must start from an empty list.
    std::vector<std::string> m_messages;
};

class ItemWorldTest : public ProjectileTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because it provides m_world, which the last step here needs.
        ProjectileTest::SetUp();
        race_manager = new RaceManager();
        powerup_manager = new PowerupManager();
        // The world gets the address of a fixture member, so it has to be detached again in
        // TearDown().
        m_world->setRaceGUI(&m_gui);
    }
    void TearDown() override
    {
        // Detached first, so that nothing in the base teardown can reach the display through the
        // world.
        m_world->setRaceGUI(nullptr);
        // The base fixture is torn down while both managers still exist; only then are they
        // deleted, in the reverse order of their creation.
        ProjectileTest::TearDown();
        delete powerup_manager;
        powerup_manager = nullptr;
        delete race_manager;
        race_manager = nullptr;
    }
    /** Every bonus box gives one of `type` (every position class draws only that kind). */
    void boxesGive(PM::PowerupType type, unsigned int karts)
    {
        std::string w;
        // Builds ten weights, with a 1 at the place of the type's enum value. The zipper is the
        // fourth kind, so it gives "0 0 0 1 0 0 0 0 0 0".
        for (int i = 1; i <= 10; i++)
            w += std::string(i > 1 ? " " : "") + (i == (int)type ? "1" : "0");
        std::string text = "<powerup>";
        // All position classes get the same list, so a kart's race position does not matter. The
        // triple weights are all 0, so a box gives exactly one powerup.
        for (const char* c : {"first", "top33", "mid33", "end33", "last", "battle", "tuto"})
            text += std::string("<") + c + " w=\"" + w + "\" w-multi=\"0 0 0 0 0 0 0 0 0 0\"/>";
        const std::unique_ptr<XMLNode> root = parse(text + "</powerup>");
        powerup_manager->loadPowerups(*root, "powerup.xml");
        // The draw lists are built here from the loaded weights, so this has to follow
        // loadPowerups().
        powerup_manager->updateWeightsForRace(karts);
    }
    /** A kart at (x, z) heading along +z, driven by a `DrivingController`, in race position
     *  `position`. */
    Kart* driver(float x, float z, float accel, int position = 1)
    {
        Kart* k = kartAt(x, z);
        k->setController(new DrivingController(k, accel));
        k->setPosition(position);
        return k;
    }
    static DrivingController* controller(Kart* k)
    {
        // The cast is unchecked: it is valid only for karts made by driver(), which installs this
        // controller type.
        return static_cast<DrivingController*>(k->getController());
    }
    /** One race frame: karts, physics, projectiles, then the items (as the track updates them). */
    void raceFrame()
    {
        frame();
        ItemManager::get()->update(kStep);
    }
    void race(float seconds)
    {
        // Rounded, not cut off: a quotient that float arithmetic leaves just below a whole number
        // would otherwise lose a frame.
        for (int i = 0; i < (int)std::lround(seconds / kStep); i++)
            raceFrame();
    }
    /** An item of the track lying on the ground at (x, z). */
    static Item* place(Item::ItemType type, float x, float z)
    {
        return ItemManager::get()->newItem(type, Vec3(x, 0.0f, z), Vec3(0, 1, 0));
    }

    MessageGUI m_gui;
};
} // namespace

TEST_F(ItemWorldTest, AKartDrivenOverABoxANitroAndABananaCollectsEachOnceAndGetsItsEffect)
{
    boxesGive(PM::POWERUP_ANCHOR, 1);
    Kart* k = driver(0, 0, 1.0f);
    Item* box = place(Item::ITEM_BONUS_BOX, 0, 6);
    Item* nitro = place(Item::ITEM_NITRO_BIG, 0, 12);
    Item* banana = place(Item::ITEM_BANANA, 0, 18);
    const float big = k->getKartProperties()->getNitroBigContainer();
    // The energy check at the end expects exactly one container. With a tank smaller than two
    // containers, a nitro counted twice could be hidden by the upper limit.
    ASSERT_GT(k->getKartProperties()->getNitroMax(), 2 * big) << "a second nitro would show";

    // Negative means not collected yet; the loop then stores the kart's z once, in the first frame
    // in which the item reads as collected.
    float box_at = -1.0f, nitro_at = -1.0f, banana_at = -1.0f;
    // The frame limit ends the loop if the kart gets stuck; the assertion after it then reports
    // that the kart never came past z 22.
    for (int i = 0; i < 6 * 60 && k->getXYZ().getZ() < 22.0f; i++)
    {
        raceFrame();
        if (box_at < 0 && box->isCollected())
            box_at = k->getXYZ().getZ();
        if (nitro_at < 0 && nitro->isCollected())
            nitro_at = k->getXYZ().getZ();
        if (banana_at < 0 && banana->isCollected())
            banana_at = k->getXYZ().getZ();
    }
    ASSERT_GE(k->getXYZ().getZ(), 22.0f) << "the kart drove past all three";
    // Each is collected when the kart reaches it.
    EXPECT_NEAR(6.0f, box_at, 0.9f);
    EXPECT_NEAR(12.0f, nitro_at, 0.9f);
    EXPECT_NEAR(18.0f, banana_at, 0.9f);
    // Comparing the whole list checks the order and also that no item was reported twice while the
    // kart was rolling over it.
    EXPECT_EQ((std::vector<Item::ItemType>{Item::ITEM_BONUS_BOX, Item::ITEM_NITRO_BIG, Item::ITEM_BANANA}),
              controller(k)->m_collected);
    EXPECT_EQ(PM::POWERUP_ANCHOR, k->getPowerup()->getType());
    EXPECT_EQ(1, k->getPowerup()->getNum());
    EXPECT_FLOAT_EQ(big, k->getEnergy());
    const Attachment::AttachmentType got = k->getAttachment()->getType();
    // A banana may attach any of these three, so the test accepts each of them.
    EXPECT_TRUE(got == Attachment::ATTACH_PARACHUTE || got == Attachment::ATTACH_BOMB ||
                got == Attachment::ATTACH_ANVIL)
        << got;
    EXPECT_TRUE(box->isCollected() && nitro->isCollected() && banana->isCollected());

    // They come back after their return time; the kart has driven on and takes nothing more.
    race(2.1f);
    EXPECT_FALSE(box->isCollected());
    // The kart was already past the last item, at z 18, when they returned, so the count stays at
    // three.
    EXPECT_EQ(3u, controller(k)->m_collected.size());
}

TEST_F(ItemWorldTest, AKartStandingOnABoxTakesItAgainWhenItReturns)
{
    boxesGive(PM::POWERUP_ZIPPER, 1);
    // Zero throttle keeps the kart on the box, which lies at the same spot.
    Kart* k = driver(0, 0, 0.0f);
    Item* box = place(Item::ITEM_BONUS_BOX, 0, 0);
    race(0.5f);
    EXPECT_TRUE(box->isCollected());
    EXPECT_EQ(1u, controller(k)->m_collected.size());
    race(1.4f);
    // About 1.9 s have passed since the start, just short of the 2 s the box stays away.
    EXPECT_EQ(1u, controller(k)->m_collected.size()) << "away for 2 s";
    race(0.3f);
    // At about 2.2 s the box is back and the standing kart has taken it a second time.
    EXPECT_EQ(2u, controller(k)->m_collected.size());
    // The second box gives the same kind, so the number goes up to two and the first zipper is not
    // replaced.
    EXPECT_EQ(2, k->getPowerup()->getNum());
}

TEST_F(ItemWorldTest, ADroppedGumStaysBehindItsOwnerAndSlowsTheKartThatFollows)
{
    // Both karts drive along x = 0, so the follower, starting 8 behind, must run over whatever the
    // owner drops.
    Kart* owner = driver(0, 8, 1.0f);
    Kart* follower = driver(0, 0, 1.0f);
    owner->getPowerup()->set(PM::POWERUP_BUBBLEGUM, 1);
    race(0.5f);
    // Copied before the firing frame, because the owner drives on while the gum is being dropped.
    const Vec3 dropped_at = owner->getXYZ();
    controller(owner)->fire(/*look_back*/ true);
    raceFrame();
    // The track has no items of its own here, so the dropped gum is the only one and has index 0.
    ASSERT_EQ(1u, ItemManager::get()->getNumberOfItems());
    const Item* gum = ItemManager::get()->getItem(0);
    EXPECT_EQ(Item::ITEM_BUBBLEGUM, gum->getType());
    EXPECT_NEAR(dropped_at.getZ(), gum->getXYZ().getZ(), 0.5f) << "under the kart when dropped";
    EXPECT_NEAR(-0.05f, gum->getXYZ().getY(), 0.01f) << "just below the ground";
    EXPECT_EQ(PM::POWERUP_NOTHING, owner->getPowerup()->getType());
    EXPECT_FALSE(owner->isShielded());

    // Kept as a number because the gum can be removed when it is hit; the pointer must not be used
    // after that.
    const float gum_z = gum->getXYZ().getZ();

    for (int i = 0; i < 4 * 60 && controller(follower)->m_collected.empty(); i++)
        raceFrame();
    EXPECT_TRUE(controller(owner)->m_collected.empty()) << "the owner drove away from it";
    EXPECT_LT(gum_z + 3.0f, owner->getXYZ().getZ()) << "left behind";
    ASSERT_EQ(std::vector<Item::ItemType>{Item::ITEM_BUBBLEGUM}, controller(follower)->m_collected);
    EXPECT_NEAR(gum_z, follower->getXYZ().getZ(), 1.0f);
    if (qvr_config->m_bubblegum_disappear_counter == 1)
    {
        EXPECT_EQ(nullptr, ItemManager::get()->getItem(0)) << "used up by its one hit";
    }
    // The owner never touched the gum, so its maximum speed serves as the unslowed reference.
    const float full = owner->getCurrentMaxSpeed();
    // The slowdown fades in, so the check waits until it has reached its full strength, plus a
    // small margin.
    race(follower->getKartProperties()->getBubblegumFadeInTime() + 0.1f);
    EXPECT_LT(follower->getCurrentMaxSpeed(), 0.9f * full) << "the gum slows the follower";
}

TEST_F(ItemWorldTest, AGumWithoutLookBackIsAShieldThatDrivesThroughGum)
{
    Kart* k = driver(0, 0, 1.0f);
    k->getPowerup()->set(PM::POWERUP_BUBBLEGUM, 1);
    Item* gum = place(Item::ITEM_BUBBLEGUM, 0, 8);
    controller(k)->fire();
    raceFrame();
    ASSERT_TRUE(k->isShielded());
    EXPECT_EQ(Attachment::ATTACH_BUBBLEGUM_SHIELD, k->getAttachment()->getType());
    // The frame that raised the shield may already have taken one time step off it, hence the
    // tolerance of one step.
    EXPECT_NEAR(qvr_config->m_bubblegum_shield_time, k->getShieldTime(), kStep + 1e-4f);
    // z 12 lies 4 beyond the gum, so the kart has certainly driven across it by then.
    for (int i = 0; i < 3 * 60 && k->getXYZ().getZ() < 12.0f; i++)
        raceFrame();
    ASSERT_GE(k->getXYZ().getZ(), 12.0f);
    EXPECT_TRUE(controller(k)->m_collected.empty()) << "the shield keeps the kart off the gum";
    EXPECT_EQ(gum, ItemManager::get()->getItem(0)) << "the gum stays";
    EXPECT_TRUE(k->isShielded());
}

TEST_F(ItemWorldTest, AZipperMakesTheKartFasterThanItsTwin)
{
    Kart* k = driver(0, 0, 1.0f);
    Kart* twin = driver(10, 0, 1.0f);
    k->getPowerup()->set(PM::POWERUP_ZIPPER, 1);
    race(1.0f);
    // Equal speeds before the press show that the difference measured later comes from the zipper
    // alone.
    ASSERT_NEAR(twin->getSpeed(), k->getSpeed(), 0.1f);
    controller(k)->fire();
    race(0.5f);
    EXPECT_GT(k->getSpeedIncreaseTimeLeft(MaxSpeed::SPEED_UP_ZIPPER), 0.0f);
    EXPECT_GT(k->getSpeed(), twin->getSpeed() + 2.0f);
    EXPECT_EQ(PM::POWERUP_NOTHING, k->getPowerup()->getType());
}

TEST_F(ItemWorldTest, TheSwitchTurnsABoxIntoABananaForTheKartThatDrivesOverIt)
{
    // Boxes would give a zipper, so an empty powerup slot at the end proves that the item acted as
    // a banana.
    boxesGive(PM::POWERUP_ZIPPER, 2);
    // The user stands 10 to the side without throttle, so it cannot take the item itself.
    Kart* user = driver(10, 0, 0.0f);
    Kart* k = driver(0, 0, 1.0f);
    Item* box = place(Item::ITEM_BONUS_BOX, 0, 8);
    user->getPowerup()->set(PM::POWERUP_SWITCH, 1);
    controller(user)->fire();
    raceFrame();
    EXPECT_EQ(Item::ITEM_BANANA, box->getType());
    EXPECT_EQ(1u, m_gui.m_messages.size());
    for (int i = 0; i < 3 * 60 && controller(k)->m_collected.empty(); i++)
        raceFrame();
    EXPECT_EQ(std::vector<Item::ItemType>{Item::ITEM_BANANA}, controller(k)->m_collected);
    EXPECT_EQ(PM::POWERUP_NOTHING, k->getPowerup()->getType()) << "a banana, not a box";
    EXPECT_NE(Attachment::ATTACH_NOTHING, k->getAttachment()->getType());
}

TEST_F(ItemWorldTest, TheParachuteAndTheAnchorSlowTheKartsTheyHit)
{
    // Three karts abreast in race positions 1, 2 and 3; the last one fires.
    struct Case
    {
        PM::PowerupType kind;
        Attachment::AttachmentType hits;
        // Index i stands for race position i + 1. The parachute hits both karts ahead of the
        // firing one, the anchor only the leader.
        bool hit[3];
    } cases[] = {
        {PM::POWERUP_PARACHUTE, Attachment::ATTACH_PARACHUTE, {true, true, false}},
        {PM::POWERUP_ANCHOR, Attachment::ATTACH_ANVIL, {true, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(PM::getPowerupName(c.kind));
        // The display outlives each case, and the count of one message below is per case.
        m_gui.m_messages.clear();
        std::vector<Kart*> karts;
        // Gives x = -10, 0 and 10 with race positions 1, 2 and 3. Equal throttle and start line
        // keep the speeds comparable.
        for (int i = 0; i < 3; i++)
            karts.push_back(driver(-10.0f + 10.0f * i, 0, 1.0f, i + 1));
        race(1.5f);
        const float before = karts[2]->getSpeed();
        karts[2]->getPowerup()->set(c.kind, 1);
        controller(karts[2])->fire();
        raceFrame();
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(c.hit[i] ? c.hits : Attachment::ATTACH_NOTHING, karts[i]->getAttachment()->getType())
                << i;
        ASSERT_EQ(1u, m_gui.m_messages.size());
        if (c.kind == PM::POWERUP_ANCHOR)
        {
            EXPECT_NE(std::string::npos, m_gui.m_messages[0].find("Box")) << m_gui.m_messages[0];
            // Halving leaves 0.5 of the earlier speed; the limit of 0.6 leaves room for what else
            // happens within that frame.
            EXPECT_LT(karts[0]->getBody()->getLinearVelocity().length(), 0.6f * before)
                << "the anchor halves the leader's speed at once";
        }
        race(1.0f);
        // The third kart fired and was not hit, so it is the yardstick for the other two.
        for (int i = 0; i < 2; i++)
        {
            if (c.hit[i])
            {
                EXPECT_LT(karts[i]->getSpeed(), 0.8f * karts[2]->getSpeed()) << i;
            }
            else
            {
                // Reached only for the second kart in the anchor case, which must still keep pace
                // with the kart that fired.
                EXPECT_NEAR(karts[2]->getSpeed(), karts[i]->getSpeed(), 0.5f) << i;
            }
        }
        // The karts are stripped and removed from both the world and the fixture, so the next case
        // starts with only its own three.
        for (Kart* k : karts)
            k->getAttachment()->clear();
        m_world->clearKarts();
        m_karts.clear();
    }
}
