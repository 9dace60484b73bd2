// When the default computer driver uses its powerup (per kind: the kart ahead or behind and their
// distances, a projectile coming close, the time since its last shot, its shield and position),
// what the boss is handed, and which items on the road ahead it steers for or around.
#include "karts/controllers/skidding_ai.hpp"

#include "config/qvr_config.hpp"
#include "items/attachment.hpp"
#include "items/flyable.hpp"
#include "items/item_manager.hpp"
#include "items/powerup.hpp"
#include "items/projectile_manager.hpp"
#include "karts/controllers/ai_properties.hpp"
#include "karts/kart_properties.hpp"
#include "race/race_manager.hpp"
#include "support/game_dirs.hpp"
#include "support/test_env.hpp"
#include "support/test_world.hpp"
#include "tracks/driveline_builder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>

namespace
{
/** A kart without physics that carries a real powerup and attachment, with speed, position,
 *  shield and squash set by the test. */
class ItemKart : public TestDoubles::StillKart
{
public:
    ItemKart(unsigned int id, const KartProperties* properties) : StillKart(id, properties), m_powerup(this)
    {
        m_attachment = new Attachment(this);
    }
    ~ItemKart() override { delete m_attachment; }
    Powerup* getPowerup() override { return &m_powerup; }
    const Powerup* getPowerup() const override { return &m_powerup; }
    void setPowerup(PowerupManager::PowerupType type, int count) override { m_powerup.set(type, count); }
    float getSpeed() const override { return speed; }
    int getPosition() const override { return position; }
    bool isShielded() const override { return shield > 0.0f; }
    float getShieldTime() const override { return shield; }
    bool isSquashed() const override { return squashed; }
    float getEnergy() const override { return energy; }
    void setEnergy(float e) override { energy = e; }
    float getCurrentMaxSpeed() const override { return 30.0f; }
    bool isOnGround() const override { return true; }

    Powerup m_powerup;
    float speed = 20.0f;
    int position = 3;
    float shield = 0.0f;
    bool squashed = false;
    float energy = 0.0f;
};

/** A projectile that only stands where it is put. */
class StandingProjectile : public Flyable
{
public:
    StandingProjectile(AbstractKart* owner, const Vec3& at) : Flyable(owner, PowerupManager::POWERUP_CAKE)
    {
        setXYZ(at);
    }
    irr::core::stringw getHitString(const AbstractKart*) const override { return L""; }
};

class OpenAI : public SkiddingAI
{
public:
    using SkiddingAI::evaluateItems;
    using SkiddingAI::handleBossPowerups;
    using SkiddingAI::handleItemCollectionAndAvoidance;
    using SkiddingAI::handleItems;
    using SkiddingAI::handleNitroAndZipper;
    using SkiddingAI::m_avoid_item_close;
    using SkiddingAI::m_distance_ahead;
    using SkiddingAI::m_distance_behind;
    using SkiddingAI::m_kart_ahead;
    using SkiddingAI::m_kart_behind;
    using SkiddingAI::m_superpower;
    using SkiddingAI::m_time_since_last_shot;
    using SkiddingAI::m_track_node;
    using SkiddingAI::SkiddingAI;
    using SkiddingAI::useZipperForNitro;
};

class KartsWorld : public TestDoubles::TrackPhysicsWorld
{
public:
    KartsWorld() : TrackPhysicsWorld(nullptr) { setPhase(PHASE_RACE); }
    ~KartsWorld() override { m_karts.clear(); }
    void add(AbstractKart* kart) { m_karts.push_back(kart); }
};

class ItemAITest : public ::testing::Test
{
protected:
    ItemAITest() : m_dirs(std::filesystem::path(TestEnv::repositoryDataDir()).parent_path().string()) {}
    void SetUp() override
    {
        TestEnv::startFileManager();
        qvr_config = new QVRConfig();
        qvr_config->load(TestEnv::repositoryDataDir() + "/qvr_config.xml");
        race_manager = new RaceManager();
        m_properties.copyFrom(qvr_config->getDefaultKartProperties());
        projectile_manager = new ProjectileManager();
    }
    void TearDown() override
    {
        delete projectile_manager;
        projectile_manager = nullptr;
        delete race_manager;
        race_manager = nullptr;
        delete qvr_config;
        qvr_config = nullptr;
        TestEnv::stopFileManager();
    }
    TestEnv::GameDirs m_dirs;
    KartProperties m_properties;
};

struct FireCase
{
    const char* name;
    RaceManager::Difficulty difficulty;
    PowerupManager::PowerupType powerup;
    float t;             // seconds since the last shot
    float ahead, behind; // distances along the track; negative: no such kart
    float ahead_speed;   // the kart ahead's speed (this kart drives at 20)
    float shield;        // remaining shield time
    int position;        // this kart's race position
    float projectile;    // distance of a projectile from this kart; negative: none
    bool fire, backwards;
};

void PrintTo(const FireCase& c, std::ostream* os)
{
    *os << c.name;
}

class FireRuleTest : public ItemAITest, public ::testing::WithParamInterface<FireCase>
{
};
} // namespace

TEST_P(FireRuleTest, FiresByTheRulesOfItsKind)
{
    const FireCase& c = GetParam();
    race_manager->setDifficulty(c.difficulty);
    KartsWorld world;
    ItemKart kart(0, &m_properties), ahead(1, &m_properties), behind(2, &m_properties);
    for (ItemKart* k : {&kart, &ahead, &behind})
        world.add(k);
    kart.position = c.position;
    kart.shield = c.shield;
    kart.m_powerup.set(c.powerup, 1);
    // The karts stand on a line: their distances along the track are their distances in space.
    kart.setXYZ(Vec3(0, 0, 0));
    ahead.setXYZ(Vec3(0, 0, std::max(0.0f, c.ahead)));
    behind.setXYZ(Vec3(0, 0, -std::max(0.0f, c.behind)));
    ahead.speed = c.ahead_speed;
    behind.speed = 20.0f;
    if (c.projectile >= 0.0f)
        projectile_manager->addProjectile(new StandingProjectile(&behind, Vec3(c.projectile, 0, 0)));
    OpenAI ai(&kart);
    ai.m_kart_ahead = c.ahead >= 0.0f ? &ahead : nullptr;
    ai.m_distance_ahead = c.ahead >= 0.0f ? c.ahead : 10000000.0f;
    ai.m_kart_behind = c.behind >= 0.0f ? &behind : nullptr;
    ai.m_distance_behind = c.behind >= 0.0f ? c.behind : 10000000.0f;
    ai.m_time_since_last_shot = c.t - 0.1f;
    kart.getControls().m_fire = true;
    ai.handleItems(0.1f);
    EXPECT_EQ(c.fire, kart.getControls().m_fire);
    EXPECT_EQ(c.fire && c.backwards, kart.getControls().m_look_back);
    // A shot starts the wait for the next one; holding on keeps counting.
    EXPECT_NEAR(c.fire ? 0.0f : c.t, ai.m_time_since_last_shot, 1e-4f);
}

using RM = RaceManager;
using PM = PowerupManager;
// Easy drivers fire at random (every 10 s); the best ones by the rules. Shipped constants: switch
// time 5, parachute time-other 8, anvil time 2.5, swatter distance 3, shield-incoming-radius 10
// for the best.
INSTANTIATE_TEST_SUITE_P(
    Rules, FireRuleTest,
    ::testing::Values(
        // Random use: every 10 s, wherever the others are.
        FireCase{"RandomBowlingAfterTenSeconds", RM::DIFFICULTY_EASY, PM::POWERUP_BOWLING, 10.1f, -1, -1, 20,
                 0, 2, -1, true, false},
        FireCase{"RandomBowlingWaits", RM::DIFFICULTY_EASY, PM::POWERUP_BOWLING, 9.9f, 5, -1, 20, 0, 2, -1,
                 false, false},
        FireCase{"RandomSwitchEvenWhenLeading", RM::DIFFICULTY_EASY, PM::POWERUP_SWITCH, 10.1f, -1, 5, 20, 0,
                 1, -1, true, false},
        // Switch: never when leading; otherwise after the switch time + 2.
        FireCase{"SwitchNeverWhenLeading", RM::DIFFICULTY_BEST, PM::POWERUP_SWITCH, 100, -1, 5, 20, 0, 1, -1,
                 false, false},
        FireCase{"SwitchSecondAfterSevenSeconds", RM::DIFFICULTY_BEST, PM::POWERUP_SWITCH, 7.1f, 5, 5, 20, 0,
                 2, -1, true, false},
        FireCase{"SwitchSecondHoldsBefore", RM::DIFFICULTY_BEST, PM::POWERUP_SWITCH, 6.9f, 5, 5, 20, 0, 2, -1,
                 false, false},
        // Cake: at the nearer kart, behind within 25 or ahead within 20.
        FireCase{"CakeBackAtAKartBehindAt22", RM::DIFFICULTY_BEST, PM::POWERUP_CAKE, 3.1f, 24, 22, 20, 0, 2,
                 -1, true, true},
        FireCase{"CakeForwardAtAKartAheadAt19", RM::DIFFICULTY_BEST, PM::POWERUP_CAKE, 3.1f, 19, 26, 20, 0, 2,
                 -1, true, false},
        FireCase{"CakeHoldsWithKartsAt21And26", RM::DIFFICULTY_BEST, PM::POWERUP_CAKE, 3.1f, 21, 26, 20, 0, 2,
                 -1, false, false},
        FireCase{"CakeHoldsWithinThreeSeconds", RM::DIFFICULTY_BEST, PM::POWERUP_CAKE, 2.9f, 5, -1, 20, 0, 2,
                 -1, false, false},
        FireCase{"CakeHoldsWhileShielded", RM::DIFFICULTY_BEST, PM::POWERUP_CAKE, 3.1f, 5, -1, 20, 2.5f, 2,
                 -1, false, false},
        // Bowling: behind within 30, ahead within 10, after 5 s.
        FireCase{"BowlingForwardAtAKartAheadAt8", RM::DIFFICULTY_BEST, PM::POWERUP_BOWLING, 5.1f, 8, -1, 20,
                 0, 2, -1, true, false},
        FireCase{"BowlingHoldsForAKartAheadAt12", RM::DIFFICULTY_BEST, PM::POWERUP_BOWLING, 5.1f, 12, -1, 20,
                 0, 2, -1, false, false},
        FireCase{"BowlingBackAtAKartBehindAt25", RM::DIFFICULTY_BEST, PM::POWERUP_BOWLING, 5.1f, 40, 25, 20,
                 0, 2, -1, true, true},
        FireCase{"BowlingHoldsWithinFiveSeconds", RM::DIFFICULTY_BEST, PM::POWERUP_BOWLING, 4.9f, 8, -1, 20,
                 0, 2, -1, false, false},
        // Plunger: at the nearer kart within 30, anyway after 10 s (backwards with nobody around).
        FireCase{"PlungerForwardAtAKartAheadAt20", RM::DIFFICULTY_BEST, PM::POWERUP_PLUNGER, 5.1f, 20, 25, 20,
                 0, 2, -1, true, false},
        FireCase{"PlungerBackAtTheNearerKartBehind", RM::DIFFICULTY_BEST, PM::POWERUP_PLUNGER, 5.1f, 40, 20,
                 20, 0, 2, -1, true, true},
        FireCase{"PlungerHoldsForFarKarts", RM::DIFFICULTY_BEST, PM::POWERUP_PLUNGER, 6, 40, 40, 20, 0, 2, -1,
                 false, false},
        FireCase{"PlungerBackwardsAloneAfterTenSeconds", RM::DIFFICULTY_BEST, PM::POWERUP_PLUNGER, 10.1f, -1,
                 -1, 20, 0, 1, -1, true, true},
        FireCase{"PlungerAloneHoldsBefore", RM::DIFFICULTY_BEST, PM::POWERUP_PLUNGER, 9.9f, -1, -1, 20, 0, 1,
                 -1, false, false},
        // Bubble gum: a shield against a projectile within 10, else onto the road before a kart
        // 3 .. 15 behind.
        FireCase{"GumShieldsAgainstAProjectileAt6", RM::DIFFICULTY_BEST, PM::POWERUP_BUBBLEGUM, 0.5f, -1, -1,
                 20, 0, 2, 6, true, false},
        FireCase{"GumIgnoresAProjectileAt12", RM::DIFFICULTY_BEST, PM::POWERUP_BUBBLEGUM, 0.5f, -1, -1, 20, 0,
                 2, 12, false, false},
        FireCase{"GumNoSecondShieldWhileShielded", RM::DIFFICULTY_BEST, PM::POWERUP_BUBBLEGUM, 0.5f, -1, -1,
                 20, 1.0f, 2, 6, false, false},
        FireCase{"GumBackBeforeAKartBehindAt10", RM::DIFFICULTY_BEST, PM::POWERUP_BUBBLEGUM, 3.1f, -1, 10, 20,
                 0, 2, -1, true, true},
        FireCase{"GumHoldsForAKartTooClose", RM::DIFFICULTY_BEST, PM::POWERUP_BUBBLEGUM, 3.1f, -1, 2, 20, 0,
                 2, -1, false, false},
        FireCase{"GumHoldsForAKartFarBehind", RM::DIFFICULTY_BEST, PM::POWERUP_BUBBLEGUM, 3.1f, -1, 16, 20, 0,
                 2, -1, false, false},
        // Rubber ball: whenever there is a kart ahead.
        FireCase{"BallAtAKartAhead", RM::DIFFICULTY_BEST, PM::POWERUP_RUBBERBALL, 0.2f, 80, -1, 20, 0, 2, -1,
                 true, false},
        FireCase{"BallHoldsWhenLeading", RM::DIFFICULTY_BEST, PM::POWERUP_RUBBERBALL, 20, -1, 5, 20, 0, 1, -1,
                 false, false},
        FireCase{"BallHoldsWhileShielded", RM::DIFFICULTY_BEST, PM::POWERUP_RUBBERBALL, 0.2f, 80, -1, 20,
                 2.5f, 2, -1, false, false},
        // Swatter: a slower kart ahead or any kart behind within its reach of 3.
        FireCase{"SwatterASlowerKartAhead", RM::DIFFICULTY_BEST, PM::POWERUP_SWATTER, 0.2f, 2.5f, -1, 15, 0,
                 2, -1, true, false},
        FireCase{"SwatterMissesAFasterKartAhead", RM::DIFFICULTY_BEST, PM::POWERUP_SWATTER, 0.2f, 2.5f, -1,
                 25, 0, 2, -1, false, false},
        FireCase{"SwatterAKartBehind", RM::DIFFICULTY_BEST, PM::POWERUP_SWATTER, 0.2f, -1, 2.5f, 20, 0, 2, -1,
                 true, false},
        FireCase{"SwatterHoldsOutOfReach", RM::DIFFICULTY_BEST, PM::POWERUP_SWATTER, 0.2f, 3.5f, 3.5f, 15, 0,
                 2, -1, false, false},
        // Parachute after time-other + 1, anchor after anvil time + 1 and 3 s when not leading.
        FireCase{"ParachuteAfterNineSeconds", RM::DIFFICULTY_BEST, PM::POWERUP_PARACHUTE, 9.1f, 5, 5, 20, 0,
                 2, -1, true, false},
        FireCase{"ParachuteHoldsBefore", RM::DIFFICULTY_BEST, PM::POWERUP_PARACHUTE, 8.9f, 5, 5, 20, 0, 2, -1,
                 false, false},
        FireCase{"AnchorWhenNotLeading", RM::DIFFICULTY_BEST, PM::POWERUP_ANCHOR, 3.6f, 5, 5, 20, 0, 2, -1,
                 true, false},
        FireCase{"AnchorHoldsBeforeTheAnvilTime", RM::DIFFICULTY_BEST, PM::POWERUP_ANCHOR, 3.4f, 5, 5, 20, 0,
                 2, -1, false, false},
        FireCase{"AnchorNeverWhenLeading", RM::DIFFICULTY_BEST, PM::POWERUP_ANCHOR, 30, -1, 5, 20, 0, 1, -1,
                 false, false},
        // Zippers belong to the nitro rules.
        FireCase{"ZipperNeverHere", RM::DIFFICULTY_BEST, PM::POWERUP_ZIPPER, 30, 5, 5, 20, 0, 2, -1, false,
                 false}),
    [](const testing::TestParamInfo<FireCase>& info) { return std::string(info.param.name); });

// Outside a lap race (an arena: no driveline, the world is no linear race) the driver has no
// distances along a track: nobody counts as just ahead or behind, and driving on does not read
// the missing race's distances (it crashed there).
TEST_F(ItemAITest, OutsideALapRaceNobodyIsAheadOrBehind)
{
    race_manager->setMinorMode(RaceManager::MINOR_MODE_3_STRIKES);
    race_manager->setDifficulty(RaceManager::DIFFICULTY_BEST);
    KartsWorld world;
    ItemKart kart(0, &m_properties), leader(1, &m_properties), last(2, &m_properties);
    for (ItemKart* k : {&kart, &leader, &last})
        world.add(k);
    kart.position = 2;
    leader.position = 1;
    last.position = 3;
    leader.setXYZ(Vec3(0, 0, 5));
    last.setXYZ(Vec3(0, 0, -5));
    OpenAI ai(&kart);
    ai.m_kart_ahead = &leader;
    ai.m_kart_behind = &last;
    for (int i = 0; i < 30; i++)
        ai.update(1.0f / 60.0f);
    EXPECT_EQ(nullptr, ai.m_kart_ahead);
    EXPECT_EQ(nullptr, ai.m_kart_behind);
    EXPECT_GE(ai.m_distance_ahead, 10000000.0f);
    EXPECT_GE(ai.m_distance_behind, 10000000.0f);
}

TEST_F(ItemAITest, InTheLastLapTheLastGumGoesOntoTheRoadBehind)
{
    race_manager->setDifficulty(RaceManager::DIFFICULTY_BEST);
    race_manager->setNumLaps(3);
    TestDoubles::LapRaceWorld world;
    ItemKart kart(0, &m_properties);
    world.add(&kart);
    const struct
    {
        int lap;
        float t;
        bool fire;
    } rows[] = {{0, 5.0f, false}, {1, 5.0f, false}, {2, 2.0f, false}, {2, 5.0f, true}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.lap);
        world.kartInfo(0).m_race_lap = r.lap;
        kart.m_powerup.set(PowerupManager::POWERUP_BUBBLEGUM, 1);
        OpenAI ai(&kart);
        ai.m_time_since_last_shot = r.t - 0.1f;
        kart.getControls().m_fire = true;
        kart.getControls().m_look_back = false;
        ai.handleItems(0.1f);
        EXPECT_EQ(r.fire, kart.getControls().m_fire);
        EXPECT_EQ(r.fire, kart.getControls().m_look_back);
    }
}

TEST_F(ItemAITest, NothingToFireAndTheBossHandOuts)
{
    race_manager->setDifficulty(RaceManager::DIFFICULTY_BEST);
    KartsWorld world;
    ItemKart kart(0, &m_properties);
    world.add(&kart);
    OpenAI ai(&kart);
    // No powerup: nothing fired, no time counted.
    kart.getControls().m_fire = true;
    ai.handleItems(0.5f);
    EXPECT_FALSE(kart.getControls().m_fire);
    EXPECT_FLOAT_EQ(0.0f, ai.m_time_since_last_shot);

    const unsigned int seed = (unsigned int)std::time(nullptr);
    std::printf("seed %u\n", seed);
    std::srand(seed);
    ai.m_superpower = 1;
    for (int i = 0; i < 30; i++)
    {
        // Third place: a zipper, bubble gum or swatter and 7 nitro.
        kart.m_powerup.set(PowerupManager::POWERUP_NOTHING, 0);
        kart.position = 3;
        kart.energy = 1.0f;
        ai.handleBossPowerups();
        const PowerupManager::PowerupType t = kart.m_powerup.getType();
        EXPECT_TRUE(t == PowerupManager::POWERUP_ZIPPER || t == PowerupManager::POWERUP_BUBBLEGUM ||
                    t == PowerupManager::POWERUP_SWATTER)
            << t;
        EXPECT_FLOAT_EQ(8.0f, kart.energy);
        // A full slot is left alone.
        ai.handleBossPowerups();
        EXPECT_EQ(t, kart.m_powerup.getType());
        EXPECT_FLOAT_EQ(8.0f, kart.energy);
        // Leading: bubble gum, swatter or bowling ball and 4 nitro.
        kart.m_powerup.set(PowerupManager::POWERUP_NOTHING, 0);
        kart.position = 1;
        ai.handleBossPowerups();
        const PowerupManager::PowerupType l = kart.m_powerup.getType();
        EXPECT_TRUE(l == PowerupManager::POWERUP_BOWLING || l == PowerupManager::POWERUP_BUBBLEGUM ||
                    l == PowerupManager::POWERUP_SWATTER)
            << l;
        EXPECT_FLOAT_EQ(12.0f, kart.energy);
    }
    // The boss fires a bowling ball backwards once 3 s have passed, and then waits 2 to 5 s.
    kart.m_powerup.set(PowerupManager::POWERUP_BOWLING, 1);
    ai.m_time_since_last_shot = 2.9f;
    ai.handleItems(0.05f);
    EXPECT_FALSE(kart.getControls().m_fire);
    ai.handleItems(0.1f);
    EXPECT_TRUE(kart.getControls().m_fire);
    EXPECT_TRUE(kart.getControls().m_look_back);
    EXPECT_GE(ai.m_time_since_last_shot, -2.0f);
    EXPECT_LE(ai.m_time_since_last_shot, 1.0f);
}

TEST_F(ItemAITest, ItemsOnTheRoadAheadAreSteeredForOrAround)
{
    // A straight road of 20 quads, 10 long and 8 wide, along +z; the kart at its start.
    auto graph = DrivelineBuilder::build(DrivelineBuilder::road(20), std::nullopt);
    ItemManager::create();
    race_manager->setDifficulty(RaceManager::DIFFICULTY_BEST);
    KartsWorld world;
    ItemKart kart(0, &m_properties);
    world.add(&kart);
    kart.setXYZ(Vec3(0, 0, 2));
    kart.energy = 0.0f;
    OpenAI ai(&kart);
    ai.m_track_node = 0;
    const Vec3 far_aim(0, 0, 100);
    const Vec3 up(0, 1, 0);

    // Nothing on the road: the aim stays.
    Vec3 aim = far_aim;
    ai.handleItemCollectionAndAvoidance(&aim, 10);
    EXPECT_FALSE(ai.m_avoid_item_close);
    EXPECT_EQ(far_aim, aim);

    // A banana 35 ahead lies beyond the 30 the driver looks along its path.
    Item* far_banana = ItemManager::get()->newItem(Item::ITEM_BANANA, Vec3(0, 0, 35), up);
    ai.handleItemCollectionAndAvoidance(&aim, 10);
    EXPECT_FALSE(ai.m_avoid_item_close);
    EXPECT_EQ(far_aim, aim);

    // A banana 15 ahead on the line to the aim: the aim moves beside it.
    Item* banana = ItemManager::get()->newItem(Item::ITEM_BANANA, Vec3(0.5f, 0, 15), up);
    ai.handleItemCollectionAndAvoidance(&aim, 10);
    EXPECT_TRUE(ai.m_avoid_item_close);
    ASSERT_NE(nullptr, banana->getAvoidPoint(0));
    EXPECT_TRUE(aim == *banana->getAvoidPoint(0) || aim == *banana->getAvoidPoint(1))
        << TestEnv::vecText(aim);
    const irr::core::line2df new_line(aim.getX(), aim.getZ(), 0, 2);
    EXPECT_FALSE(banana->hitLine(new_line));
    ItemManager::get()->deleteItem(banana);
    ItemManager::get()->deleteItem(far_banana);

    // Good items at a small angle off the aim: the sorting puts the nearest first; a big nitro
    // that would overflow the tank is neither steered for nor avoided.
    std::vector<const Item*> avoid, collect;
    Item* box = ItemManager::get()->newItem(Item::ITEM_BONUS_BOX, Vec3(1, 0, 20), up);
    Item* small = ItemManager::get()->newItem(Item::ITEM_NITRO_SMALL, Vec3(-1, 0, 12), up);
    Item* big = ItemManager::get()->newItem(Item::ITEM_NITRO_BIG, Vec3(0, 0, 16), up);
    Item* aside = ItemManager::get()->newItem(Item::ITEM_BONUS_BOX, Vec3(3.5f, 0, 4), up); // 60 degrees off
    for (const Item* item : {(const Item*)box, (const Item*)small, (const Item*)big, (const Item*)aside})
        ai.evaluateItems(item, 0.0f, &avoid, &collect);
    EXPECT_TRUE(avoid.empty());
    EXPECT_EQ((std::vector<const Item*>{small, big, box}), collect);
    kart.energy = m_properties.getNitroMax();
    collect.clear();
    for (const Item* item : {(const Item*)box, (const Item*)small, (const Item*)big})
        ai.evaluateItems(item, 0.0f, &avoid, &collect);
    EXPECT_EQ((std::vector<const Item*>{small, box}), collect);
    EXPECT_TRUE(avoid.empty());
    // A collected item (waiting to return) is not seen at all.
    box->setReturnTime(2.0f);
    collect.clear();
    ai.evaluateItems(box, 0.0f, &avoid, &collect);
    EXPECT_TRUE(collect.empty());
    ItemManager::destroy();
}

TEST_F(ItemAITest, ZippersAreFiredOnLongStraightsOrInsteadOfNitro)
{
    // A straight road of 20 quads, 10 long, closed into a loop: the straight runs from node 0 to
    // the end of the road.
    auto graph = DrivelineBuilder::build(DrivelineBuilder::road(20), std::nullopt);
    race_manager->setDifficulty(RaceManager::DIFFICULTY_BEST); // straight-length-for-zipper 35
    KartsWorld world;
    ItemKart kart(0, &m_properties);
    world.add(&kart);
    kart.m_powerup.set(PowerupManager::POWERUP_ZIPPER, 1);
    kart.speed = 20.0f;
    OpenAI ai(&kart);
    const struct
    {
        int node;
        bool bad_items_close;
        bool fire;
    } cases[] = {
        {0, false, true},   // about 180 of straight ahead
        {12, false, true},  // still more than 35
        {17, false, false}, // too little straight left
        {0, true, false},   // bad items ahead: no zipper without nitro to burn
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("node " + std::to_string(c.node));
        kart.setXYZ(Vec3(0, 0, 10.0f * c.node + 5));
        ai.m_track_node = c.node;
        ai.m_avoid_item_close = c.bad_items_close;
        kart.getControls().m_fire = false;
        ai.handleNitroAndZipper();
        EXPECT_EQ(c.fire, kart.getControls().m_fire);
        EXPECT_FALSE(kart.getControls().m_nitro);
    }
    // Nearly standing with nitro: the zipper gets the kart going instead of the nitro.
    ai.m_avoid_item_close = false;
    kart.speed = 3.0f;
    kart.energy = 5.0f;
    kart.getControls().m_fire = false;
    ai.handleNitroAndZipper();
    EXPECT_TRUE(kart.getControls().m_nitro);
    ai.useZipperForNitro();
    EXPECT_FALSE(kart.getControls().m_nitro);
    EXPECT_TRUE(kart.getControls().m_fire);
    // Without a zipper the nitro stays.
    kart.m_powerup.set(PowerupManager::POWERUP_NOTHING, 0);
    kart.getControls().m_fire = false;
    ai.handleNitroAndZipper();
    ai.useZipperForNitro();
    EXPECT_TRUE(kart.getControls().m_nitro);
    EXPECT_FALSE(kart.getControls().m_fire);
}
