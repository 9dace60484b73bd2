// Headless races of eight computer drivers with items on every shipped race track (real karts,
// physics, items, powerups and projectiles, fixed 1/60 s steps, one lap): the drivers collect
// items and use their powerups, the race still finishes, and no kart is rescued more often than
// the rescue rules allow. The counts per kind are printed.
#include "ai_race_env.hpp"

#include "items/attachment.hpp"
#include "items/item.hpp"
#include "items/item_manager.hpp"
#include "items/powerup.hpp"
#include "items/powerup_manager.hpp"
#include "items/projectile_manager.hpp"
#include "tracks/quad_graph.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

using AIRaceEnv::AIRace;
using AIRaceEnv::AIRaceTest;

namespace
{
/** What the drivers of one race did with items. */
struct ItemCounts
{
    std::array<int, Item::ITEM_COUNT> collected{};
    std::array<int, PowerupManager::POWERUP_MAX> used{};
};

/** The default AI, counting the items its kart collects and the powerups it fires. */
class CountingAI : public SkiddingAI
{
public:
    CountingAI(AbstractKart* kart, ItemCounts* counts) : SkiddingAI(kart), m_counts(counts) {}
    void collectedItem(const Item& item, int add_info, float previous_energy) override
    {
        if (item.getType() < Item::ITEM_COUNT)
            m_counts->collected[item.getType()]++;
        SkiddingAI::collectedItem(item, add_info, previous_energy);
    }
    void update(float dt) override
    {
        SkiddingAI::update(dt);
        // The kart uses its powerup when fire goes down (and it is in no animation).
        const bool fire = m_kart->getControls().m_fire;
        const Powerup* powerup = m_kart->getPowerup();
        if (fire && !m_fired && powerup && !m_kart->getKartAnimation() &&
            powerup->getType() > PowerupManager::POWERUP_NOTHING &&
            powerup->getType() < PowerupManager::POWERUP_MAX)
            m_counts->used[powerup->getType()]++;
        m_fired = fire;
    }

private:
    ItemCounts* m_counts;
    bool m_fired = false;
};

class ItemRace : public AIRace
{
public:
    AbstractKart* createKart(const std::string& ident, int index, int local_player_id, int global_player_id,
                             RaceManager::KartType /*type*/) override
    {
        // Made without a controller of the world's choice: the kart would go back to that one at
        // the reset before the start.
        AbstractKart* kart =
            World::createKart(ident, index, local_player_id, global_player_id, RaceManager::KT_GHOST);
        kart->setController(new CountingAI(kart, &counts));
        return kart;
    }
    static inline ItemCounts counts;
};

/** The race set-up plus what items need: the powerups with their projectile kinds. */
class AIItemRace : public AIRaceTest, public ::testing::WithParamInterface<std::string>
{
protected:
    void SetUp() override
    {
        AIRaceTest::SetUp();
        projectile_manager = new ProjectileManager();
        projectile_manager->loadData();
        powerup_manager = new PowerupManager();
        powerup_manager->loadAllPowerups();
        race_manager->setWorldFactory(RaceManager::MINOR_MODE_NORMAL_RACE, [] { return new ItemRace(); });
        ItemRace::counts = ItemCounts();
    }
    AIRace* runItemRace(const std::string& track, const std::vector<std::string>& karts);
    void TearDown() override
    {
        delete World::m_world;
        World::m_world = nullptr;
        delete powerup_manager;
        powerup_manager = nullptr;
        delete projectile_manager;
        projectile_manager = nullptr;
        AIRaceTest::TearDown();
    }
};

/** Runs one race of eight karts over one lap on the test's track, prints what the drivers did
 *  with items and returns the world (still running, or showing the result). */
AIRace* AIItemRace::runItemRace(const std::string& track, const std::vector<std::string>& karts)
{
    const unsigned int seed = 7;
    std::printf("seed %u\n", seed);
    std::srand(seed);
    start(track, karts, 1, RaceManager::DIFFICULTY_BEST);
    AIRace* world = static_cast<AIRace*>(World::m_world);
    if (!world)
        return nullptr;
    const float lap_length = QuadGraph::m_quad_graph->getLapLength();
    // Generous: one lap and the way to the line at 6 m/s (items slow karts down).
    const float limit = (lap_length + 100.0f) / 6.0f + 20.0f;
    const float dt = 1.0f / 60.0f;
    int frames = 0;
    while (world->getPhase() < WorldStatus::PHASE_RESULT_DISPLAY && frames * dt < limit)
    {
        World::updateCurrentWorld(dt);
        frames++;
    }
    const ItemCounts& c = ItemRace::counts;
    std::printf("[ %s ] %.0f s of racing; collected:", track.c_str(), frames * dt);
    for (int i = 0; i < Item::ITEM_COUNT; i++)
        if (c.collected[(size_t)i])
            std::printf(" %s %d", ItemManager::getItemTypeName((Item::ItemType)i), c.collected[(size_t)i]);
    std::printf("; used:");
    for (int i = 1; i < PowerupManager::POWERUP_MAX; i++)
        if (c.used[(size_t)i])
            std::printf(" %s %d", PowerupManager::getPowerupName((PowerupManager::PowerupType)i),
                        c.used[(size_t)i]);
    std::printf("; rescues:");
    for (unsigned int i = 0; i < karts.size(); i++)
    {
        int total = 0;
        for (int r : world->rescues(i))
            total += r;
        std::printf(" %d", total);
    }
    std::printf("\n");
    return world;
}

const std::vector<std::string> kEightKarts = {"tilly", "bruno",  "kessa", "oskar",
                                              "pim",   "zorvek", "tilly", "bruno"};
} // namespace

TEST_P(AIItemRace, EightKartsCollectAndUseItemsAndFinishWithinTheRescueRules)
{
    AIRace* world = runItemRace(GetParam(), kEightKarts);
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    const ItemCounts& c = ItemRace::counts;
    EXPECT_GT(c.collected[Item::ITEM_BONUS_BOX], 0);
    // The kinds every track's draw hands out most: gum and projectiles.
    int kinds = 0;
    for (int i = 1; i < PowerupManager::POWERUP_MAX; i++)
        kinds += c.used[(size_t)i] > 0;
    EXPECT_GE(kinds, 4);
    EXPECT_GT(c.used[PowerupManager::POWERUP_BUBBLEGUM], 0);
    EXPECT_GT(c.used[PowerupManager::POWERUP_CAKE] + c.used[PowerupManager::POWERUP_BOWLING] +
                  c.used[PowerupManager::POWERUP_PLUNGER],
              0);
    // Nitro cans, gum lying on the road and zippers are printed above but not required: which of
    // them a one-lap race meets depends on the track's layout and the draws.

    // Items or not, every kart reaches the line within the rescue rules.
    EXPECT_EQ(WorldStatus::PHASE_RESULT_DISPLAY, world->getPhase());
    for (unsigned int i = 0; i < kEightKarts.size(); i++)
    {
        SCOPED_TRACE("kart " + std::to_string(i) + " " + kEightKarts[i]);
        EXPECT_TRUE(world->getKart(i)->hasFinishedRace());
        const std::vector<int>& rescues = world->rescues(i);
        for (size_t lap = 0; lap < rescues.size(); lap++)
        {
            EXPECT_LE(rescues[lap], 2) << "lap " << lap;
        }
    }
    race_manager->exitRace();
}

INSTANTIATE_TEST_SUITE_P(Shipped, AIItemRace, ::testing::ValuesIn(TestEnv::shippedRaceTracks()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

namespace
{
/** A race of two computer karts with the item managers of AIItemRace, not run per track. */
class RaceProjectiles : public AIItemRace
{
protected:
    /** Starts the race on meadow and runs it past the start, so that karts may fire. */
    void startRace()
    {
        start("meadow", {"tilly", "bruno"}, 1, RaceManager::DIFFICULTY_HARD);
        ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
        for (int frame = 0; frame < 240 && World::m_world; frame++)
            World::updateCurrentWorld(1.0f / 60.0f);
        ASSERT_NE(nullptr, World::m_world) << "the race ended by itself within four seconds";
    }
    /** The first kart fires a plunger: a projectile with a band back to the kart. */
    static void firePlunger()
    {
        ASSERT_NE(nullptr, projectile_manager->newProjectile(World::m_world->getKart(0), PowerupManager::POWERUP_PLUNGER));
        World::updateCurrentWorld(1.0f / 60.0f);
        ASSERT_EQ(1u, projectile_manager->getProjectiles().size()) << "the plunger ended within one frame";
    }
};
} // namespace

TEST_F(RaceProjectiles, AreGoneAfterARestartAndAfterTheRaceSoTheNextRaceNeverAsksTheirKarts)
{
    startRace();
    firePlunger();
    World::m_world->reset();
    EXPECT_TRUE(projectile_manager->getProjectiles().empty()) << "a restarted race kept a projectile";

    firePlunger();
    race_manager->exitRace();
    ASSERT_EQ(nullptr, World::m_world);
    EXPECT_TRUE(projectile_manager->getProjectiles().empty()) << "a projectile outlived its race";

    // The next race runs its frames: a plunger left from the last race would update its band
    // against a deleted kart here (the address checker reports it, a release build may crash).
    startRace();
    race_manager->exitRace();
}
