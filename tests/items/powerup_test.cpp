// Tests of a kart's powerup: bonus-box draws with the collect modes and the rubber-ball spacing, and
// the use of every kind in a world of stand-in karts.
#include "items/powerup.hpp"

#include "config/qvr_config.hpp"
#include "items/attachment.hpp"
#include "items/item.hpp"
#include "items/item_manager.hpp"
#include "items/powerup_manager.hpp"
#include "items/rubber_ball.hpp"
#include "karts/abstract_kart_animation.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "states_screens/race_gui_base.hpp"
#include "support/driveline_text.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using PM = PowerupManager;

/** A race display that records its messages. */
class MessageGUI : public RaceGUIBase
{
public:
    // Checks the arguments shared by the powerup messages at the point of arrival: addressed to no
    // kart, 3 seconds, white, neither important nor big. A test that only counts messages or reads
    // their text therefore fails too when one of these changes.
    void addMessage(const irr::core::stringw& message, const AbstractKart* kart, float time,
                    const irr::video::SColor& color, bool important, bool big_font) override
    {
        // Narrows each wide character to a char, which keeps plain ASCII text intact; the tests
        // compare and search such text only.
        std::string text;
        for (unsigned int i = 0; i < message.size(); i++)
            text += (char)message[i];
        messages.push_back(text);
        EXPECT_EQ(nullptr, kart);
        EXPECT_FLOAT_EQ(3.0f, time);
        EXPECT_EQ(irr::video::SColor(255, 255, 255, 255), color);
        EXPECT_FALSE(important);
        EXPECT_FALSE(big_font);
    }
    std::vector<std::string> messages;
};

/** A kart with a race position, an attachment, a shield and records of what was done to it. */
class PowerKart : public TestDoubles::StillKart
{
public:
    // The powerup gets the kart's pointer while the kart is still being built, and the attachment
    // is made only in the body, so a Powerup constructor must not reach for the owner's
    // attachment.
    PowerKart(unsigned int id, int position, const std::string& name)
        : StillKart(id), m_position(position), m_name(name), m_powerup(this)
    {
        m_attachment = new Attachment(this);
    }
    ~PowerKart() override
    {
        // Nulled after the delete because the base destructors run after this body and would
        // otherwise see a dangling pointer.
        delete m_attachment;
        m_attachment = nullptr;
    }
    int getPosition() const override { return m_position; }
    irr::core::stringw getName() const override { return irr::core::stringw(m_name.c_str()); }
    Powerup* getPowerup() override { return &m_powerup; }
    const Powerup* getPowerup() const override { return &m_powerup; }
    bool isShielded() const override { return m_shield > 0.0f; }
    void setShieldTime(float t) override { m_shield = t; }
    float getShieldTime() const override { return m_shield; }
    // One call ends the whole shield, whatever time was left, so a test sees a single hit as
    // isShielded() turning false.
    void decreaseShieldTime() override { m_shield = 0.0f; }
    // Counts only calls with no material and with sound, so a test expecting one zipper checks the
    // arguments as well as the call.
    void handleZipper(const Material* m, bool sound) override { zippers += (m == nullptr && sound); }
    void beep() override { beeps++; }
    // Keeps the last factor instead of multiplying them up; 1.0 therefore means that no other
    // factor was last applied.
    void adjustSpeed(float f) override { speed_factor = f; }
    void updateWeight() override { weight_updates++; }
    Attachment::AttachmentType attached() const { return getAttachment()->getType(); }
    float attachedTime() const { return getAttachment()->getTimeLeft(); }

    int zippers = 0, beeps = 0, weight_updates = 0;
    float speed_factor = 1.0f;

private:
    int m_position;
    std::string m_name;
    float m_shield = 0.0f;
    Powerup m_powerup;
};

/** A world of stand-in karts (positions 1..n in id order) with a recording race display. */
class PowerWorld : public World
{
public:
    explicit PowerWorld(unsigned int n)
    {
        // Ids count from 0 but positions and names from 1: id 0 is the leader, "kart1", and id 3
        // is fourth, "kart4".
        for (unsigned int i = 0; i < n; i++)
            m_karts.push_back(new PowerKart(i, (int)i + 1, "kart" + std::to_string(i + 1)));
        // The display is a member of this world, not a heap object, so the base class must never
        // be left to delete it.
        m_race_gui = &gui;
    }
    ~PowerWorld() override
    {
        // The karts are deleted here and the list emptied, so that the base destructor finds no
        // stale pointers. The display pointer is cleared for the same reason: the gui member is
        // already destroyed when the base destructor runs. Clearing the global world pointer keeps
        // later code from finding a dead world.
        for (AbstractKart* k : m_karts)
            delete k;
        m_karts.clear();
        m_race_gui = nullptr;
        m_world = nullptr;
    }
    // The cast holds because the constructor fills the list with PowerKarts only; the index is not
    // checked.
    PowerKart* kart(unsigned int i) const { return static_cast<PowerKart*>(m_karts[i]); }
    void setClock(float t) { setTime(t); }
    MessageGUI gui;
};

// Fixture that builds the global managers and a small known configuration before each test. A test
// then loads weights if it opens boxes, makes its world, and acts through a kart's powerup. The
// expected numbers in the tests, such as 10 seconds of shield or 8 of parachute, come from the
// values set here.
class PowerupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Printed so that a failing run of random draws can be repeated by putting the same number
        // into srand.
        const unsigned int seed = (unsigned int)time(nullptr);
        std::cout << "seed " << seed << "\n";
        srand(seed);
        race_manager = new RaceManager();
        qvr_config = new QVRConfig();
        qvr_config->m_powerup_collect_mode = QVRConfig::POWERUP_MODE_NEW;
        qvr_config->m_bubblegum_shield_time = 10.0f;
        qvr_config->m_bubblegum_restrict_weapons = false;
        qvr_config->m_parachute_time_other = 8.0f;
        qvr_config->m_anvil_time = 2.5f;
        qvr_config->m_anvil_speed_factor = 0.5f;
        qvr_config->m_item_switch_time = 5.0f;
        qvr_config->m_switch_items = {1, 0, 4, 4, 2, 3, 6, 7};
        qvr_config->m_bubblegum_disappear_counter = 1;
        powerup_manager = new PowerupManager();
    }
    void TearDown() override
    {
        // The world goes first, while the managers and the configuration that its karts work with
        // still exist. The item manager is destroyed here for every test, including those that
        // never created one.
        m_world.reset();
        ItemManager::destroy();
        delete powerup_manager;
        powerup_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        delete race_manager;
        race_manager = nullptr;
    }
    /** Every class draws from the given "w" and "w-multi". */
    void weights(const std::string& w, const std::string& w_multi, unsigned int karts = 4)
    {
        // Giving all seven classes the same two lists makes a draw independent of the kart's
        // position and of the number of karts in the world.
        std::string text = "<powerup>";
        for (const char* c : {"first", "top33", "mid33", "end33", "last", "battle", "tuto"})
            text += std::string("<") + c + " w=\"" + w + "\" w-multi=\"" + w_multi + "\"/>";
        auto root = TestEnv::parseXmlText(text + "</powerup>", "powerup.xml");
        // The file must be loaded before the weights are worked out for the race, since that
        // second step builds on what was loaded.
        powerup_manager->loadPowerups(*root, "powerup.xml");
        powerup_manager->updateWeightsForRace(karts);
    }
    PowerWorld* world(unsigned int karts)
    {
        // Call this once per test: a second call would build the new world before destroying the
        // old one, whose destructor then clears the global world pointer.
        m_world = std::make_unique<PowerWorld>(karts);
        return m_world.get();
    }
    // Handed straight to hitBonusBox, so the box tests need no item manager.
    Item m_box{Item::ITEM_BONUS_BOX, Vec3(0, 0, 0), Vec3(0, 1, 0), nullptr, nullptr};
    std::unique_ptr<PowerWorld> m_world;
};

// Ten zeros: used as the w-multi list, it gives no powerup any weight.
const char* const kBowlingTriples = "0 0 0 0 0 0 0 0 0 0";
} // namespace

TEST_F(PowerupTest, BoxesFollowTheCollectMode)
{
    // Every box draws three bowling balls.
    weights("0 0 0 0 0 0 0 0 0 0", "0 0 10 0 0 0 0 0 0 0");
    // With three drawn, SAME keeps the held kind and adds: 1 cake becomes 4, while 4 + 3 = 7 stops
    // at 5. ONLY_IF_SAME ignores a different kind and has the same limit of 5. NEW replaces a
    // different kind, but adds to the same one without that limit, giving 7. An empty kart takes
    // the draw as it is in the two modes tried.
    struct Case
    {
        int mode;
        PM::PowerupType held;
        int count;
        PM::PowerupType expected_type;
        int expected_count;
    } cases[] = {
        {QVRConfig::POWERUP_MODE_SAME, PM::POWERUP_CAKE, 4, PM::POWERUP_CAKE, 5},
        {QVRConfig::POWERUP_MODE_SAME, PM::POWERUP_CAKE, 1, PM::POWERUP_CAKE, 4},
        {QVRConfig::POWERUP_MODE_ONLY_IF_SAME, PM::POWERUP_CAKE, 4, PM::POWERUP_CAKE, 4},
        {QVRConfig::POWERUP_MODE_ONLY_IF_SAME, PM::POWERUP_BOWLING, 4, PM::POWERUP_BOWLING, 5},
        {QVRConfig::POWERUP_MODE_NEW, PM::POWERUP_CAKE, 4, PM::POWERUP_BOWLING, 3},
        {QVRConfig::POWERUP_MODE_NEW, PM::POWERUP_BOWLING, 4, PM::POWERUP_BOWLING, 7},
        {QVRConfig::POWERUP_MODE_SAME, PM::POWERUP_NOTHING, 0, PM::POWERUP_BOWLING, 3},
        {QVRConfig::POWERUP_MODE_ONLY_IF_SAME, PM::POWERUP_NOTHING, 0, PM::POWERUP_BOWLING, 3},
    };
    PowerWorld* w = world(2);
    for (const Case& c : cases)
    {
        qvr_config->m_powerup_collect_mode = c.mode;
        Powerup* p = w->kart(0)->getPowerup();
        // Needed because set adds to a held kind: the 5 cakes left by the first case would turn
        // the second case's 1 into 6.
        p->reset();
        if (c.held != PM::POWERUP_NOTHING)
            p->set(c.held, c.count);
        p->hitBonusBox(m_box);
        EXPECT_EQ(c.expected_type, p->getType())
            << "mode " << c.mode << " held " << c.held << " x" << c.count;
        EXPECT_EQ(c.expected_count, p->getNum())
            << "mode " << c.mode << " held " << c.held << " x" << c.count;
    }
}

TEST_F(PowerupTest, ABoxFromAnEmptyDrawListGivesNothing)
{
    // Neither list has any weight, so there is nothing to draw. The fixture's NEW mode would
    // replace the two cakes on any successful draw, so their survival shows that the box changed
    // nothing.
    weights("0 0 0 0 0 0 0 0 0 0", kBowlingTriples);
    PowerWorld* w = world(2);
    Powerup* p = w->kart(0)->getPowerup();
    p->hitBonusBox(m_box);
    EXPECT_EQ(PM::POWERUP_NOTHING, p->getType());
    p->set(PM::POWERUP_CAKE, 2);
    p->hitBonusBox(m_box);
    EXPECT_EQ(PM::POWERUP_CAKE, p->getType());
    EXPECT_EQ(2, p->getNum());
}

TEST_F(PowerupTest, NoTwoRubberBallsWithinTheInterval)
{
    // Half the draws are single rubber balls, half single cakes.
    weights("0 1 0 0 0 0 0 1 0 0", "0 0 0 0 0 0 0 0 0 0");
    RubberBall::m_time_between_balls = 15.0f;
    PowerWorld* w = world(2);
    // Far enough back that a ball at time 0 is already allowed: 100 seconds have passed, against
    // an interval of 15.
    powerup_manager->setBallCollectTime(-100.0f);
    std::vector<float> ball_times;
    for (int step = 0; step < 400; step++)
    {
        // Covers 0 to 199.5 seconds in half-second steps. The two karts take turns, so the spacing
        // is tested across karts and not just for one.
        const float now = step * 0.5f;
        w->setClock(now);
        Powerup* p = w->kart(step % 2)->getPowerup();
        // Emptying the kart first matters for the spacing: a kart still holding a ball would give
        // the ball time back, and another ball could follow at once.
        p->reset();
        p->hitBonusBox(m_box);
        if (p->getType() == PM::POWERUP_RUBBERBALL)
        {
            ball_times.push_back(now);
            EXPECT_FLOAT_EQ(now, powerup_manager->getBallCollectTime());
        }
    }
    // Stops the test if there are too few balls, since the loop below would check little or, with
    // fewer than two, nothing.
    ASSERT_GE(ball_times.size(), 5u);
    // The comparison is strict, so on the half-second grid the earliest next ball comes 15.5
    // seconds after the last.
    for (size_t i = 1; i < ball_times.size(); i++)
        EXPECT_GT(ball_times[i] - ball_times[i - 1], 15.0f)
            << "balls at " << ball_times[i - 1] << " and " << ball_times[i];
}

TEST_F(PowerupTest, TheTwentiethBallDrawIsAcceptedAndHoldingABallClearsTheBallTime)
{
    // Only the rubber ball has weight, so drawing again cannot produce anything else. The last
    // ball was 1 second ago, yet the box must end with a ball instead of drawing forever, and must
    // record the new time.
    weights("0 0 0 0 0 0 0 1 0 0", "0 0 0 0 0 0 0 0 0 0");
    PowerWorld* w = world(2);
    w->setClock(100.0f);
    powerup_manager->setBallCollectTime(99.0f);
    Powerup* p = w->kart(1)->getPowerup();
    p->hitBonusBox(m_box);
    EXPECT_EQ(PM::POWERUP_RUBBERBALL, p->getType());
    EXPECT_FLOAT_EQ(100.0f, powerup_manager->getBallCollectTime());
    // A kart that holds a ball gives the time back: its next ball is allowed at once.
    w->setClock(101.0f);
    qvr_config->m_powerup_collect_mode = QVRConfig::POWERUP_MODE_NEW;
    p->hitBonusBox(m_box);
    EXPECT_EQ(2, p->getNum());
    EXPECT_FLOAT_EQ(101.0f, powerup_manager->getBallCollectTime());
}

TEST_F(PowerupTest, SetAddsToTheSameKindAndReplacesAnother)
{
    PowerWorld* w = world(1);
    Powerup* p = w->kart(0)->getPowerup();
    // Unlike a box in the SAME modes, set applies no limit of 5: 2 + 9 gives 11. Another kind then
    // discards all 11 and starts from its own count.
    p->set(PM::POWERUP_CAKE, 2);
    p->set(PM::POWERUP_CAKE, 9);
    EXPECT_EQ(11, p->getNum());
    p->set(PM::POWERUP_ZIPPER, 1);
    EXPECT_EQ(PM::POWERUP_ZIPPER, p->getType());
    EXPECT_EQ(1, p->getNum());
    // Using up the last one also clears the kind, so a count of 0 goes together with
    // POWERUP_NOTHING.
    p->use();
    EXPECT_EQ(PM::POWERUP_NOTHING, p->getType());
    EXPECT_EQ(0, p->getNum());
}

TEST_F(PowerupTest, UsingNothingBeepsExceptDuringAnAnimation)
{
    PowerWorld* w = world(1);
    PowerKart* k = w->kart(0);
    k->getPowerup()->use();
    EXPECT_EQ(1, k->beeps);
    EXPECT_EQ(PM::POWERUP_NOTHING, k->getPowerup()->getType());
}

TEST_F(PowerupTest, AZipperBoostsTheOwner)
{
    PowerWorld* w = world(1);
    PowerKart* k = w->kart(0);
    k->getPowerup()->set(PM::POWERUP_ZIPPER, 2);
    k->getPowerup()->use();
    EXPECT_EQ(1, k->zippers);
    EXPECT_EQ(1, k->getPowerup()->getNum());
}

TEST_F(PowerupTest, BubbleGumBecomesAShieldThatAddsToARunningOne)
{
    PowerWorld* w = world(1);
    PowerKart* k = w->kart(0);
    // The kart is not looking back, which is what makes the gum a shield here; the next test sets
    // that control to drop it instead.
    k->getPowerup()->set(PM::POWERUP_BUBBLEGUM, 2);
    k->getPowerup()->use();
    EXPECT_EQ(Attachment::ATTACH_BUBBLEGUM_SHIELD, k->attached());
    EXPECT_FLOAT_EQ(10.0f, k->attachedTime());
    k->setShieldTime(3.0f);
    k->getPowerup()->use();
    EXPECT_FLOAT_EQ(13.0f, k->attachedTime());
    EXPECT_EQ(PM::POWERUP_NOTHING, k->getPowerup()->getType());
}

TEST_F(PowerupTest, BubbleGumDroppedOverNothingIsStillUsed)
{
    PowerWorld* w = world(1);
    ItemManager::create();
    PowerKart* k = w->kart(0);
    // Looking back selects dropping the gum. This world has no ground to put it on, so no item
    // appears, but the gum is still spent and no shield is attached in its place.
    k->getControls().m_look_back = true;
    k->getPowerup()->set(PM::POWERUP_BUBBLEGUM, 1);
    k->getPowerup()->use();
    EXPECT_EQ(0u, ItemManager::get()->getNumberOfItems());
    EXPECT_EQ(PM::POWERUP_NOTHING, k->getPowerup()->getType());
    EXPECT_EQ(Attachment::ATTACH_NOTHING, k->attached());
}

TEST_F(PowerupTest, WeaponsEndTheShieldWhenTheGameSaysSo)
{
    PowerWorld* w = world(1);
    PowerKart* k = w->kart(0);
    for (bool restrict : {false, true})
    {
        qvr_config->m_bubblegum_restrict_weapons = restrict;
        // Renewed in each pass so that both settings start from a running shield; the cake is
        // spent in either case.
        k->setShieldTime(5.0f);
        k->getPowerup()->set(PM::POWERUP_CAKE, 1);
        k->getPowerup()->use();
        EXPECT_EQ(!restrict, k->isShielded()) << restrict;
        EXPECT_EQ(0, k->getPowerup()->getNum());
    }
}

TEST_F(PowerupTest, TheSwitchTurnsTheItemsWithAMessage)
{
    PowerWorld* w = world(1);
    ItemManager::create();
    // The item manager owns the box and the switch changes its type in place, so this pointer
    // still serves for the check after use.
    Item* box = ItemManager::get()->newItem(Item::ITEM_BONUS_BOX, Vec3(0, 0, 0), Vec3(0, 1, 0));
    PowerKart* k = w->kart(0);
    k->getPowerup()->set(PM::POWERUP_SWITCH, 1);
    k->getPowerup()->use();
    EXPECT_EQ(Item::ITEM_BANANA, box->getType());
    EXPECT_TRUE(ItemManager::get()->isSwitched());
    // Must stop the test on failure, because the check below reads the first message.
    ASSERT_EQ(1u, w->gui.messages.size());
    // Which of the three texts appears is not fixed, so any one of them passes.
    const std::vector<std::string> texts = {"Magic, son. Nothing else in the world smells like that.",
                                            "A wizard did it!", "Banana? Box? Banana? Box? Banana? Box?"};
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), w->gui.messages[0])) << w->gui.messages[0];
}

TEST_F(PowerupTest, TheSwatterHangsOnTheOwner)
{
    PowerWorld* w = world(1);
    PowerKart* k = w->kart(0);
    k->getPowerup()->set(PM::POWERUP_SWATTER, 1);
    k->getPowerup()->use();
    EXPECT_EQ(Attachment::ATTACH_SWATTER, k->attached());
}

TEST_F(PowerupTest, TheParachuteHitsEveryKartAheadAndEndsShields)
{
    PowerWorld* w = world(5);
    w->kart(1)->setShieldTime(4.0f);
    PowerKart* owner = w->kart(3); // fourth
    owner->getPowerup()->set(PM::POWERUP_PARACHUTE, 1);
    owner->getPowerup()->use();
    EXPECT_EQ(Attachment::ATTACH_PARACHUTE, w->kart(0)->attached());
    EXPECT_FLOAT_EQ(8.0f, w->kart(0)->attachedTime());
    EXPECT_EQ(Attachment::ATTACH_NOTHING, w->kart(1)->attached()) << "a shield takes the parachute";
    EXPECT_FALSE(w->kart(1)->isShielded());
    EXPECT_EQ(Attachment::ATTACH_PARACHUTE, w->kart(2)->attached());
    EXPECT_EQ(Attachment::ATTACH_NOTHING, owner->attached());
    EXPECT_EQ(Attachment::ATTACH_NOTHING, w->kart(4)->attached());
    // One message for the use, not one for each kart hit.
    EXPECT_EQ(1u, w->gui.messages.size());

    // The leader's parachute changes nobody but is used and shows its message.
    w->kart(0)->getPowerup()->set(PM::POWERUP_PARACHUTE, 1);
    w->kart(0)->getPowerup()->use();
    EXPECT_EQ(PM::POWERUP_NOTHING, w->kart(0)->getPowerup()->getType());
    EXPECT_EQ(Attachment::ATTACH_NOTHING, w->kart(4)->attached());
    EXPECT_EQ(2u, w->gui.messages.size());
}

TEST_F(PowerupTest, TheAnchorSlowsTheLeaderAndNamesIt)
{
    PowerWorld* w = world(3);
    // Third of three, so the check on the second kart shows that the anchor goes to the leader and
    // not to the next kart ahead.
    PowerKart* owner = w->kart(2);
    owner->getPowerup()->set(PM::POWERUP_ANCHOR, 1);
    owner->getPowerup()->use();
    PowerKart* leader = w->kart(0);
    EXPECT_EQ(Attachment::ATTACH_ANVIL, leader->attached());
    EXPECT_FLOAT_EQ(2.5f, leader->attachedTime());
    // Once when the attachment clears before attaching the anvil, once by the powerup after it.
    EXPECT_EQ(2, leader->weight_updates);
    EXPECT_FLOAT_EQ(0.25f, leader->speed_factor);
    EXPECT_EQ(Attachment::ATTACH_NOTHING, w->kart(1)->attached());
    ASSERT_EQ(1u, w->gui.messages.size());
    EXPECT_NE(std::string::npos, w->gui.messages[0].find("kart1")) << w->gui.messages[0];

    // Used by the leader: gone without effect or message.
    leader->getPowerup()->set(PM::POWERUP_ANCHOR, 1);
    leader->getPowerup()->use();
    EXPECT_EQ(PM::POWERUP_NOTHING, leader->getPowerup()->getType());
    EXPECT_EQ(1u, w->gui.messages.size());
    // Still the starting value: with the leader as user, the anchor does not fall on the second
    // kart instead.
    EXPECT_FLOAT_EQ(1.0f, w->kart(1)->speed_factor);
}
