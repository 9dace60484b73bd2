// The race modes on the shipped tracks, driven by test karts without a window: follow the leader
// on the meadow, the three-strikes battle in both arenas, soccer on the field and the egg hunt.
#include "race_world_env.hpp"

#include "items/item.hpp"
#include "items/item_manager.hpp"
#include "physics/physical_object.hpp"
#include "tracks/track_object.hpp"
#include "tracks/track_object_manager.hpp"
#include "race/easter_egg_hunt.hpp"
#include "states_screens/race_gui_base.hpp"
#include "race/follow_the_leader.hpp"
#include "race/soccer_world.hpp"
#include "race/three_strikes_battle.hpp"
#include "states_screens/arenas_screen.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using RaceWorldEnv::ShippedRace;

namespace
{
// Fixed step of a frame. Frame counts are seconds / DT cut to an integer, so 8 s are about 240
// frames and may be one fewer through rounding.
constexpr float DT = 1.0f / 30.0f;

/** A kart driven along the driveline (races) or standing where it is put (arenas, fields), with a scene node,
 *  so that the spare tires of a battle have somewhere to sit. */
template <typename Base> class TestModeWorld : public Base
{
public:
    // Both statics exist once per Base: setting them for follow the leader does not touch the
    // battle or soccer worlds, while World3 to World6 below are the same type and share them.
    // createKart reads them, so they must be set before the race starts.
    static inline bool rail = false;
    // Speed by kart index; karts beyond the end of the list drive at 20.
    static inline std::vector<float> speeds;

    // Stands in for the real race display, as no window exists. `this->` is needed here and below
    // because the members come from a base that depends on the template parameter.
    void createRaceGUI() override { this->m_race_gui = new RaceWorldEnv::RecordingGUI(); }
    // Replaces the base's kart creation completely, so it also has to do what the worlds rely on:
    // place the kart at its start, give it a controller and a scene node, and count the players.
    // Positions begin at index + 1.
    AbstractKart* createKart(const std::string& ident, int index, int, int, RaceManager::KartType type) override
    {
        const btTransform start = this->m_track->getStartTransform((unsigned int)startFor(index));
        const bool player = type == RaceManager::KT_PLAYER;
        RaceDoubles::PlaceKart* kart;
        // Both branches make the same kind of kart; the controller makes the difference. A
        // RailDriver moves it at its speed, while a TestController leaves it to the test.
        if (rail)
        {
            kart = new RaceWorldEnv::RailKart((unsigned int)index, ident, index + 1);
            kart->setTrans(start);
            const float speed = (unsigned int)index < speeds.size() ? speeds[index] : 20.0f;
            kart->setController(new RaceWorldEnv::RailDriver(kart, player, speed));
        }
        else
        {
            // Standing where the test puts it: the arena's mounds are no place for a box body.
            kart = new RaceWorldEnv::RailKart((unsigned int)index, ident, index + 1);
            kart->setTrans(start);
            kart->setController(new RaceDoubles::TestController(kart, player));
        }
        // The battle hangs its tires below this node as named children, which the battle test
        // searches for by name.
        kart->setNode(irr_driver->getSceneManager()->addEmptySceneNode());
        if (player)
            this->m_num_players++;
        return kart;
    }
    // The controllers run before the base, so that the world judges positions, hits and
    // eliminations by where the karts are in this same frame. Finished and eliminated karts are no
    // longer driven.
    void update(float dt) override
    {
        for (AbstractKart* kart : this->m_karts)
            if (kart->getController() && !kart->hasFinishedRace() && !kart->isEliminated())
                kart->getController()->update(dt);
        Base::update(dt);
    }
    // Lets a mode assign start places by something other than the kart index; TestSoccer uses it
    // for the teams.
    virtual int startFor(int index) { return index; }
};

// Takes the start from SoccerWorld's own rule, so that a kart begins in the half of its team. With
// the plain index the teams would stand on the wrong places.
class TestSoccer : public TestModeWorld<SoccerWorld>
{
public:
    int startFor(int index) override { return startOfKart(index); }
};

class RaceModes : public ShippedRace
{
protected:
    // The statics outlive a test, so speeds left by one follow-the-leader test would drive the
    // next. The battle and soccer worlds have their own `rail`, which their tests set themselves.
    void SetUp() override
    {
        ShippedRace::SetUp();
        TestModeWorld<FollowTheLeaderRace>::rail = true;
        TestModeWorld<FollowTheLeaderRace>::speeds.clear();
        TestModeWorld<EasterEggHunt>::rail = false;
    }
    /** Runs the world until it shows its results or `seconds` of race time have passed. */
    static bool runUntilResults(float seconds, const std::function<void()>& each_frame = {})
    {
        // Gives up after the number of frames that fit into `seconds`, or when the world is gone,
        // and then returns false. The callback runs after the update and before the check, so it
        // also sees the frame in which the results appear.
        for (int i = 0; i < (int)(seconds / DT) && World::m_world; i++)
        {
            World::updateCurrentWorld(DT);
            if (each_frame)
                each_frame();
            // The goal phase lies behind the result phase in the enumeration although the match
            // goes on after it, so the comparison alone would stop at the first goal.
            if (World::m_world->getPhase() >= WorldStatus::PHASE_RESULT_DISPLAY &&
                World::m_world->getPhase() != WorldStatus::PHASE_GOAL)
                return true;
        }
        return false;
    }
};
} // namespace

// An interval grows by per_kart for each kart: with 5 karts and 2 s, 30 becomes 30 + 10 = 40, and
// 20 and 10 become 30 and 20. One interval of 30 with 4 karts and 1.5 s gives 36.
TEST(FollowTheLeaderIntervals, EachIntervalGrowsWithTheKartsAndTheLastOneRepeats)
{
    struct Case
    {
        std::vector<float> configured;
        float per_kart;
        unsigned int karts;
        std::vector<float> expected;
    } cases[] = {
        {{30, 20, 10}, 2.0f, 5, {40, 30, 20}},
        {{30}, 1.5f, 4, {36}},
        {{}, 2.0f, 3, {36}}, // no intervals configured: one of 30 s, never an empty list
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FollowTheLeaderRace::computeIntervals(c.configured, c.per_kart, c.karts));
}

// Six computer karts drive at fixed, falling speeds, so the order of elimination is known
// beforehand: 5, 4, 3, 2. Kart 1 stays as second, since the race ends with two karts.
TEST_F(RaceModes, FollowTheLeaderOnTheMeadowEliminatesTheLastKartsUntilTheLeaderWins)
{
    using World6 = TestModeWorld<FollowTheLeaderRace>;
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_FOLLOW_LEADER, [] { return new World6(); });
    race_manager->setMinorMode(RaceManager::MINOR_MODE_FOLLOW_LEADER);
    // The leader (kart 0) drives fastest; the others ever slower.
    World6::speeds = {30, 26, 23, 20, 17, 14};
    start("meadow", 6, 0, 1);
    // The cast gives null both when the race did not start and when it got another kind of world;
    // the message then shows the start error.
    auto* world = dynamic_cast<FollowTheLeaderRace*>(World::m_world);
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    ASSERT_EQ(6u, world->getNumKarts());
    // 30, 20, 10 s plus 6 karts × 1.5 s.
    EXPECT_EQ(std::vector<float>({39, 29, 19}), world->getIntervals());
    EXPECT_EQ(WorldStatus::CLOCK_COUNTDOWN, world->getClockMode());

    std::vector<unsigned int> eliminated;
    // Negative means not seen yet, so that only the first frame of each event is noted.
    float two_left_at = -1.0f, over_at = -1.0f;
    float race_time = 0.0f;
    // Four eliminations take 39 + 29 + 19 s and the last interval once more, about 106 s, and the
    // start phases and the grace time come on top. The limit of 200 s leaves room for that.
    const bool ended = runUntilResults(
        200.0f,
        [&]
        {
            // Counted in frames because the world's clock runs down within an interval and cannot
            // measure the time between two events.
            race_time += DT;
            for (unsigned int i = 0; i < world->getNumKarts(); i++)
                if (world->getKart(i)->isEliminated() &&
                    std::find(eliminated.begin(), eliminated.end(), i) == eliminated.end())
                    eliminated.push_back(i);
            // The frame with the last elimination must not end the race yet; the delay phase
            // begins after the grace time, and the difference between the two times is checked
            // below.
            if (world->getCurrentNumKarts() == 2 && two_left_at < 0)
            {
                two_left_at = race_time;
                EXPECT_FALSE(world->isRaceOver()) << "the race ended in the frame of the last elimination";
            }
            if (over_at < 0 && world->getPhase() == WorldStatus::PHASE_DELAY_FINISH)
                over_at = race_time;
        });
    ASSERT_TRUE(ended) << "the race did not end; eliminated " << eliminated.size();
    EXPECT_EQ(std::vector<unsigned int>({5, 4, 3, 2}), eliminated);
    EXPECT_EQ(1, world->getKart(0)->getPosition());
    EXPECT_EQ(2, world->getKart(1)->getPosition());
    EXPECT_FALSE(world->getKart(0)->isEliminated());
    // The grace time (2 s) ran on the race's own frames: no display was drawn.
    EXPECT_NEAR(2.0f, over_at - two_left_at, 0.2f);
    EXPECT_EQ("FOLLOW_LEADER", world->getIdent());
    EXPECT_FALSE(world->useHighScores());
}

// Without a world the time is 0. With one it has to rise from the start signal on, although the
// clock of this mode falls.
TEST_F(RaceModes, TheMusicDescriptionCountsTheSecondsSinceTheStartAlsoInFollowTheLeader)
{
    EXPECT_EQ(0.0f, RaceGUIBase::musicDescriptionTime(nullptr));
    using World3 = TestModeWorld<FollowTheLeaderRace>;
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_FOLLOW_LEADER, [] { return new World3(); });
    race_manager->setMinorMode(RaceManager::MINOR_MODE_FOLLOW_LEADER);
    World3::speeds = {20, 18, 16};
    start("meadow", 3, 0, 1);
    auto* world = dynamic_cast<FollowTheLeaderRace*>(World::m_world);
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    // Waits at most 600 frames, 20 s, for the start signal, so a race stuck in its start phases
    // fails the check below and does not hang.
    for (int i = 0; i < 600 && world->getPhase() < WorldStatus::PHASE_GO; i++)
        World::updateCurrentWorld(DT);
    ASSERT_GE(world->getPhase(), WorldStatus::PHASE_GO);
    // The clock counts down from the first interval; the description counts up from 0 as in a
    // race, so that it shows during the first seconds.
    const float at_go = RaceGUIBase::musicDescriptionTime(world);
    EXPECT_GE(at_go, 0.0f);
    EXPECT_LT(at_go, 1.0f);
    for (int i = 0; i < 60; i++)
        World::updateCurrentWorld(DT);
    ASSERT_EQ(world, World::m_world);
    // 60 frames are 2 s. The clock meanwhile falls from its first interval, 30 + 3 × 1.5 = 34.5 s,
    // and is still well above 20.
    EXPECT_NEAR(at_go + 60 * DT, RaceGUIBase::musicDescriptionTime(world), 1e-3f);
    EXPECT_GT(world->getTime(), 20.0f) << "the clock counts down";
}

// Kart 1 drives twice as fast as the leader, and kart 3 is the slowest. By position alone kart 3
// would go; that kart 1 goes shows that being ahead of the leader counts first.
TEST_F(RaceModes, AKartThatOvertakesTheLeaderIsEliminatedFirst)
{
    using World4 = TestModeWorld<FollowTheLeaderRace>;
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_FOLLOW_LEADER, [] { return new World4(); });
    race_manager->setMinorMode(RaceManager::MINOR_MODE_FOLLOW_LEADER);
    World4::speeds = {15, 30, 12, 10};
    start("meadow", 4, 0, 1);
    auto* world = dynamic_cast<FollowTheLeaderRace*>(World::m_world);
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    // Stops at the first elimination. With 4 karts it is due after 30 + 4 × 1.5 = 36 s, within the
    // 60 s allowed.
    for (int i = 0; i < (int)(60.0f / DT) && world->getCurrentNumKarts() == 4; i++)
        World::updateCurrentWorld(DT);
    ASSERT_EQ(3u, world->getCurrentNumKarts());
    EXPECT_TRUE(world->getKart(1)->isEliminated()) << "the kart ahead of the leader goes first";
    EXPECT_EQ(4, world->getKart(1)->getPosition()) << "and drops behind the karts still racing";
    EXPECT_EQ(1, world->getKart(0)->getPosition());
}

// The AI karts come first in the list, so the one player is kart 4 and gets the last and lowest
// speed. The race then ends after one elimination and not at two karts.
TEST_F(RaceModes, FollowTheLeaderEndsWhenTheOnlyPlayerIsOutAndARestartBringsEveryKartBack)
{
    using World5 = TestModeWorld<FollowTheLeaderRace>;
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_FOLLOW_LEADER, [] { return new World5(); });
    race_manager->setMinorMode(RaceManager::MINOR_MODE_FOLLOW_LEADER);
    // The player (the last kart) drives slowest: the first to go, with three computer karts left
    // behind the leader.
    World5::speeds = {30, 26, 23, 20, 14};
    start("meadow", 5, 1, 1);
    auto* world = dynamic_cast<FollowTheLeaderRace*>(World::m_world);
    ASSERT_NE(nullptr, world) << race_manager->getStartError();
    ASSERT_TRUE(world->getKart(4)->getController()->isPlayerController());
    // A copy from before the race, to be compared with the list after the restart.
    const std::vector<float> intervals = world->getIntervals();

    std::vector<unsigned int> eliminated;
    const bool ended = runUntilResults(200.0f,
                                       [&]
                                       {
                                           for (unsigned int i = 0; i < world->getNumKarts(); i++)
                                               if (world->getKart(i)->isEliminated() &&
                                                   std::find(eliminated.begin(), eliminated.end(), i) ==
                                                       eliminated.end())
                                                   eliminated.push_back(i);
                                       });
    ASSERT_TRUE(ended) << "the race went on; eliminated " << eliminated.size();
    EXPECT_EQ(std::vector<unsigned int>({4}), eliminated) << "only the player is out";
    EXPECT_EQ(4u, world->getCurrentNumKarts());
    EXPECT_EQ(1, world->getKart(0)->getPosition()) << "the leader wins";
    // The karts still driving when the player went out are finished by the world, so that each has
    // a result.
    for (unsigned int i = 0; i < 4; i++)
        EXPECT_TRUE(world->getKart(i)->hasFinishedRace()) << "kart " << i << " still racing";

    // A restart: every kart races again, and the intervals start from the first one.
    race_manager->rerunRace();
    // rerunRace resets the same world object, so the pointer stays valid. Eliminations and
    // finishes are undone, and the intervals are complete again.
    EXPECT_EQ(5u, world->getCurrentNumKarts());
    for (unsigned int i = 0; i < 5; i++)
    {
        EXPECT_FALSE(world->getKart(i)->isEliminated()) << "kart " << i;
        EXPECT_FALSE(world->getKart(i)->hasFinishedRace()) << "kart " << i;
    }
    EXPECT_EQ(intervals, world->getIntervals());
    EXPECT_FALSE(world->isRaceOver());
}

// Joins the fixture with a parameter, the ident of the arena, so that one test body runs once in
// each arena.
class BattleArena : public RaceModes, public ::testing::WithParamInterface<const char*>
{
};

// Four player karts stand still and the hits are given by calling kartHit, so lives and positions
// depend on the table below alone.
TEST_P(BattleArena, HitsCostLivesAndTiresUntilOneKartIsLeft)
{
    using Battle = TestModeWorld<ThreeStrikesBattle>;
    Battle::rail = false;
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_3_STRIKES, [] { return new Battle(); });
    race_manager->setMinorMode(RaceManager::MINOR_MODE_3_STRIKES);
    start(GetParam(), 4, 4, 1);
    auto* battle = dynamic_cast<Battle*>(World::m_world);
    ASSERT_NE(nullptr, battle) << race_manager->getStartError();
    // Lets the start phases pass before the first hit; the next check makes sure they are over.
    for (int i = 0; i < (int)(8.0f / DT); i++)
        World::updateCurrentWorld(DT);
    ASSERT_GE(battle->getPhase(), WorldStatus::PHASE_GO);

    // A local struct, as C++ has no local functions. A tire whose node is missing counts as not
    // shown.
    struct Tires
    {
        static bool shown(Battle* b, unsigned int id, const char* name)
        {
            for (irr::scene::ISceneNode* child : b->getKart(id)->getNode()->getChildren())
                if (std::string(child->getName()) == name)
                    return child->isVisible();
            return false;
        }
    };
    for (unsigned int k = 0; k < 4; k++)
    {
        EXPECT_EQ(3, battle->getKartLives(k));
        EXPECT_TRUE(Tires::shown(battle, k, "tire1")) << k;
        EXPECT_TRUE(Tires::shown(battle, k, "tire2")) << k;
    }

    // Each step: the kart hit, then lives, positions and tires of every kart afterwards.
    struct Step
    {
        unsigned int hit;
        std::vector<int> lives;
        std::vector<int> positions;
        unsigned int karts_left;
    } steps[] = {
        {1, {3, 2, 3, 3}, {1, 4, 2, 3}, 4},
        {1, {3, 1, 3, 3}, {1, 4, 2, 3}, 4},
        {2, {3, 1, 2, 3}, {1, 4, 3, 2}, 4},
        {1, {3, 0, 2, 3}, {1, 4, 3, 2}, 3}, // kart 1 is out
        {3, {3, 0, 2, 2}, {1, 4, 2, 3}, 3},
        {3, {3, 0, 2, 1}, {1, 4, 2, 3}, 3},
        {3, {3, 0, 2, 0}, {1, 4, 2, 3}, 2}, // kart 3 out after kart 1: it ranks ahead of it
        {2, {3, 0, 1, 0}, {1, 4, 2, 3}, 2},
    };
    // More lives rank higher, and with equal lives the lower index is ahead here. Step 3 puts kart
    // 2 with 2 lives behind kart 3 with 3; step 5 makes them equal and kart 2 is ahead again.
    // Eliminated karts come last, the one that went out later in front.
    for (size_t s = 0; s < sizeof(steps) / sizeof(steps[0]); s++)
    {
        SCOPED_TRACE(s);
        // Time passes between hits, so the eliminated karts have different times.
        for (int i = 0; i < 10; i++)
            World::updateCurrentWorld(DT);
        battle->kartHit(steps[s].hit);
        EXPECT_EQ(steps[s].karts_left, battle->getCurrentNumKarts());
        for (unsigned int k = 0; k < 4; k++)
        {
            EXPECT_EQ(steps[s].lives[k], battle->getKartLives(k)) << "kart " << k;
            EXPECT_EQ(steps[s].positions[k], battle->getKart(k)->getPosition()) << "kart " << k;
            // Tires stand for spare lives: with 3 lives both are shown, with 2 only "tire2", with
            // 1 neither. Karts that are out are not checked.
            if (steps[s].lives[k] > 0)
            {
                EXPECT_EQ(steps[s].lives[k] > 2, Tires::shown(battle, k, "tire1")) << "kart " << k;
                EXPECT_EQ(steps[s].lives[k] > 1, Tires::shown(battle, k, "tire2")) << "kart " << k;
            }
        }
        // At least two karts are left after every step of the table, so the battle has to go on.
        EXPECT_FALSE(battle->isRaceOver());
    }
    // A hit throws a tire into the arena (made in the next frame).
    World::updateCurrentWorld(DT);
    // The throw is queued by the hit and carried out in the update, so nothing may be waiting
    // after a frame. Earlier tires may still lie there, hence at least one.
    EXPECT_GE(battle->getThrownObjectCount(), 1u);
    EXPECT_EQ(0, battle->getTiresToInsert());

    // Kart 2 has one life left, so the first hit puts it out and ends the battle with kart 0
    // alone. The second must change neither its lives nor the history.
    battle->kartHit(2);
    battle->kartHit(2); // an eliminated kart loses nothing more
    EXPECT_EQ(0, battle->getKartLives(2));
    EXPECT_EQ(1u, battle->getCurrentNumKarts());
    EXPECT_TRUE(battle->isRaceOver());
    ASSERT_TRUE(runUntilResults(30.0f)) << "the battle did not end";
    EXPECT_EQ(1, battle->getKart(0)->getPosition());
    // The history: the start and one event per hit that cost a life.
    EXPECT_EQ(1u + 8u + 1u, battle->getBattleHistory().size());

    // A restart: every kart has its lives and tires back, and the arena is cleared.
    race_manager->rerunRace();
    EXPECT_EQ(0u, battle->getThrownObjectCount());
    for (unsigned int k = 0; k < 4; k++)
    {
        EXPECT_EQ(3, battle->getKartLives(k));
        EXPECT_TRUE(Tires::shown(battle, k, "tire1"));
    }
}

// Without this line the parameterised test would have no values to run with. Both arenas need at
// least four starts for it.
INSTANTIATE_TEST_SUITE_P(BothArenas, BattleArena, ::testing::Values("stone_ring", "ember_bowl"));

// One kart is left from the first frame on, which would end a battle of several at once. The rule
// must not apply here, neither before nor after a hit.
TEST_F(RaceModes, ASinglePlayerBattleHasNoEnd)
{
    using Battle = TestModeWorld<ThreeStrikesBattle>;
    Battle::rail = false;
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_3_STRIKES, [] { return new Battle(); });
    race_manager->setMinorMode(RaceManager::MINOR_MODE_3_STRIKES);
    start("stone_ring", 1, 1, 1);
    auto* battle = dynamic_cast<Battle*>(World::m_world);
    ASSERT_NE(nullptr, battle) << race_manager->getStartError();
    EXPECT_FALSE(runUntilResults(10.0f)) << "the lone kart's battle ended";
    ASSERT_GE(battle->getPhase(), WorldStatus::PHASE_GO);
    battle->kartHit(0);
    EXPECT_EQ(2, battle->getKartLives(0));
    EXPECT_FALSE(battle->isRaceOver());
    EXPECT_FALSE(runUntilResults(2.0f));
}

TEST(BattleRescue, TheStartFarthestFromTheOthersWinsAndACrowdedArenaStillGivesOne)
{
    // With the other kart at (20, 0, 1), start 2 is 40 away along x and wins. With it at z = 28,
    // starts 1 and 2 are equally far, and the lower index is taken. With a kart 1 away from each
    // start there is still an answer, and without other karts it is the first start.
    const std::vector<Vec3> starts = {Vec3(0, 0, 0), Vec3(20, 0, 0), Vec3(-20, 0, 0), Vec3(0, 0, 30)};
    struct Case
    {
        std::vector<Vec3> others;
        int expected;
    } cases[] = {
        {{Vec3(20, 0, 1)}, 2},                                  // farthest from the one kart
        {{Vec3(0, 50, 28)}, 1},                                  // heights do not count: start 3 is too close
        {{Vec3(0, 0, 1), Vec3(20, 0, 1), Vec3(-20, 0, 1), Vec3(0, 0, 29)}, 3}, // all crowded
        {{}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ThreeStrikesBattle::farthestStart(starts, c.others));
    // Without starts there is nothing to choose; callers have to expect -1.
    EXPECT_EQ(-1, ThreeStrikesBattle::farthestStart({}, {Vec3(0, 0, 0)}));
}

// Goals are given by calling onCheckGoalTriggered: true scores for red, index 0 in the scores, and
// false for blue, index 1. The karts stand still, so the ball moves only as the test and the world
// put it.
TEST_F(RaceModes, ASoccerMatchOfFourCountsEverySecondGoalTriggerAndEndsAtTheTarget)
{
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_SOCCER, [] { return new TestSoccer(); });
    race_manager->setMinorMode(RaceManager::MINOR_MODE_SOCCER);
    race_manager->setMaxGoal(2);
    TestSoccer::rail = false;
    race_manager->setNumLocalPlayers(4);
    start("soccer_field", 4, 4, 1);
    auto* soccer = dynamic_cast<TestSoccer*>(World::m_world);
    ASSERT_NE(nullptr, soccer) << race_manager->getStartError();

    // No team chosen: red, blue, red, blue by kart; red karts first in the positions.
    EXPECT_EQ(SOCCER_TEAM_RED, soccer->getKartTeam(0));
    EXPECT_EQ(SOCCER_TEAM_BLUE, soccer->getKartTeam(1));
    EXPECT_EQ(SOCCER_TEAM_RED, soccer->getKartTeam(2));
    EXPECT_EQ(SOCCER_TEAM_BLUE, soccer->getKartTeam(3));
    // Karts 0 and 2 are red and take the positions 1 and 2; karts 1 and 3 are blue and take 3 and
    // 4. The team leader is the first kart of its team.
    EXPECT_EQ(std::vector<int>({1, 3, 2, 4}),
              std::vector<int>({soccer->getKart(0)->getPosition(), soccer->getKart(1)->getPosition(),
                                soccer->getKart(2)->getPosition(), soccer->getKart(3)->getPosition()}));
    EXPECT_EQ(0, soccer->getTeamLeader(0));
    EXPECT_EQ(1, soccer->getTeamLeader(1));
    // Red karts stand in the red half (negative x), blue karts in the blue half.
    for (unsigned int k = 0; k < 4; k++)
        EXPECT_EQ(soccer->getKartTeam(k) == SOCCER_TEAM_RED, soccer->getKart(k)->getXYZ().getX() < 0) << k;

    // The start phases and the music credit, up to 30 s of race time.
    for (int i = 0; i < (int)(30.0f / DT) && soccer->getPhase() != WorldStatus::PHASE_RACE; i++)
        World::updateCurrentWorld(DT);
    ASSERT_EQ(WorldStatus::PHASE_RACE, soccer->getPhase()) << "the match did not start";

    // The ball lies on the centre spot; a goal puts it back there at once.
    PhysicalObject* ball = nullptr;
    // The ball is an ordinary track object, recognised by the flag of its physics body; objects
    // without such a body are passed over.
    for (TrackObject* object : soccer->getTrack()->getTrackObjectManager()->getObjects())
        if (object->getPhysicalObject() && object->getPhysicalObject()->isSoccerBall())
            ball = object->getPhysicalObject();
    ASSERT_NE(nullptr, ball) << "the field has no ball";
    btRigidBody* body = ball->getBody();
    ASSERT_NE(nullptr, body);
    // The 2D vector drops the height, so a ball resting above the ground is still at distance 0
    // from the centre spot.
    EXPECT_LT(Vec3(body->getCenterOfMassPosition()).toIrrVector2d().getLength(), 0.5f);
    // Moves the ball about 20 away from the centre first; otherwise the check after the goal would
    // pass even if nothing put it back.
    btTransform moved = body->getCenterOfMassTransform();
    moved.setOrigin(btVector3(20.0f, 1.0f, 3.0f));
    body->setCenterOfMassTransform(moved);

    // A goal nobody touched the ball for: counted, no scorer, goal phase for 3 s.
    soccer->onCheckGoalTriggered(true);
    EXPECT_LT(Vec3(body->getCenterOfMassPosition()).toIrrVector2d().getLength(), 0.5f) << "the ball is not back";
    EXPECT_EQ(1, soccer->getScore(0));
    EXPECT_TRUE(soccer->getScorers(0).empty());
    EXPECT_EQ(WorldStatus::PHASE_GOAL, soccer->getPhase());
    soccer->onCheckGoalTriggered(true); // the ball put back crosses the line: not counted
    EXPECT_EQ(1, soccer->getScore(0));
    // Looks at the phase on both sides of the 3 s: after 2.5 s the goal phase still runs, and
    // after 3.5 s the match is on again.
    for (int i = 0; i < (int)(2.5f / DT); i++)
        World::updateCurrentWorld(DT);
    EXPECT_EQ(WorldStatus::PHASE_GOAL, soccer->getPhase());
    for (int i = 0; i < (int)(1.0f / DT); i++)
        World::updateCurrentWorld(DT);
    EXPECT_EQ(WorldStatus::PHASE_RACE, soccer->getPhase());
    EXPECT_FALSE(soccer->isRaceOver());

    // Kart 1 touched the ball last, so it is booked as blue's scorer. The second of the two
    // triggers is the ball put back and adds nothing.
    soccer->setLastKartTohitBall(1);
    soccer->onCheckGoalTriggered(false);
    soccer->onCheckGoalTriggered(false);
    EXPECT_EQ(1, soccer->getScore(1));
    EXPECT_EQ(std::vector<int>({1}), soccer->getScorers(1));
    // No frame has passed since blue's goal, and yet this one counts. What blocks a goal is the
    // alternation of the triggers and not the goal phase.
    soccer->setLastKartTohitBall(2);
    soccer->onCheckGoalTriggered(true);
    EXPECT_EQ(2, soccer->getScore(0));
    EXPECT_EQ(std::vector<int>({2}), soccer->getScorers(0));
    EXPECT_TRUE(soccer->isRaceOver()) << "red reached the target of 2";
    ASSERT_TRUE(runUntilResults(30.0f));
    // Called twice, since one of two triggers would be skipped anyway by the alternation. That
    // neither counts shows that the end of the match blocks them.
    soccer->onCheckGoalTriggered(false);
    soccer->onCheckGoalTriggered(false);
    EXPECT_EQ(1, soccer->getScore(1)) << "no goal counts after the match";

    race_manager->rerunRace();
    EXPECT_EQ(0, soccer->getScore(0));
    EXPECT_EQ(0, soccer->getScore(1));
    EXPECT_TRUE(soccer->getScorers(0).empty()) << "the last match's scorers are gone";
    EXPECT_TRUE(soccer->getScorers(1).empty());
    // The alternation starts afresh as well: the first trigger of the new match counts, whichever
    // way the last match ended.
    EXPECT_TRUE(soccer->canScorePoints());
}

TEST_F(RaceModes, ASoccerRescueTakesTheFarthestStartThatNoKartStandsOn)
{
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_SOCCER, [] { return new TestSoccer(); });
    race_manager->setMinorMode(RaceManager::MINOR_MODE_SOCCER);
    TestSoccer::rail = false;
    race_manager->setNumLocalPlayers(4);
    start("soccer_field", 4, 4, 1);
    auto* soccer = dynamic_cast<TestSoccer*>(World::m_world);
    ASSERT_NE(nullptr, soccer) << race_manager->getStartError();
    // Keeps the kart's rotation and changes the origin alone, with a fixed small height.
    auto place = [&](unsigned int kart, float x, float z)
    {
        btTransform t = soccer->getKart(kart)->getTrans();
        t.setOrigin(btVector3(x, 0.3f, z));
        soccer->getKart(kart)->setTrans(t);
    };
    // The field's starts lie at x = ±10 (z = ±6) and ±20 (z = ±10). Kart 1 stands on the start at
    // (-20, -10); karts 2 and 3 far off at (200, 200). By the sum of the distances (along x plus
    // along z) that start is the farthest (860), but it is taken: next come (-10, -6) with 846,
    // (-20, 10) with 840 and (-10, 6) with 834.
    place(0, 0.0f, 0.0f);
    place(1, -20.0f, -10.0f);
    place(2, 200.0f, 200.0f);
    place(3, 200.0f, 200.0f);
    // For the start at (-10, -6) the sum is 14 to kart 1 and 2 × 416 to karts 2 and 3, which makes
    // 846. The rescued kart's own place at the origin does not count.
    soccer->moveKartAfterRescue(soccer->getKart(0));
    const Vec3 at = soccer->getKart(0)->getXYZ();
    EXPECT_NEAR(-10.0f, at.getX(), 0.01f);
    EXPECT_NEAR(-6.0f, at.getZ(), 0.01f);
    EXPECT_NEAR(-20.0f, soccer->getKart(1)->getXYZ().getX(), 0.01f) << "the other karts stay";
}

// Red rounds its index up to the next odd number and blue to the next even one. With the teams
// alternating from red, karts 0 to 3 get the starts 1, 2, 3 and 4, so no two share one. A kart
// without a team keeps its index.
TEST(SoccerStarts, RedTakesOddStartsAndBlueEvenOnes)
{
    struct Case
    {
        SoccerTeam team;
        int index, expected;
    } cases[] = {{SOCCER_TEAM_RED, 0, 1},  {SOCCER_TEAM_RED, 1, 1},  {SOCCER_TEAM_RED, 2, 3},
                 {SOCCER_TEAM_BLUE, 0, 0}, {SOCCER_TEAM_BLUE, 1, 2}, {SOCCER_TEAM_BLUE, 3, 4},
                 {SOCCER_TEAM_NONE, 3, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, SoccerWorld::startPositionFor(c.team, c.index)) << c.team << " " << c.index;
}

// The target is one goal and red reaches it, but with a single kart reaching the target does not
// end the match.
TEST_F(RaceModes, ASingleSoccerPlayerTrainsWithoutEnd)
{
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_SOCCER, [] { return new TestSoccer(); });
    race_manager->setMinorMode(RaceManager::MINOR_MODE_SOCCER);
    race_manager->setMaxGoal(1);
    start("soccer_field", 1, 1, 1);
    auto* soccer = dynamic_cast<SoccerWorld*>(World::m_world);
    ASSERT_NE(nullptr, soccer) << race_manager->getStartError();
    soccer->onCheckGoalTriggered(true);
    EXPECT_EQ(1, soccer->getScore(0));
    EXPECT_FALSE(soccer->isRaceOver());
}

// Three karts with one player mean two computer karts. The start fails as a whole, with a text for
// the user, and leaves no world.
TEST_F(RaceModes, ComputerKartsInASoccerMatchStopItFromStarting)
{
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_SOCCER, [] { return new TestSoccer(); });
    race_manager->setMinorMode(RaceManager::MINOR_MODE_SOCCER);
    start("soccer_field", 3, 1, 1);
    EXPECT_EQ(nullptr, World::m_world);
    EXPECT_NE(std::string::npos, race_manager->getStartError().find("No AI exists")) << race_manager->getStartError();
}

// The numbers 0 to 3 stand for easy, medium, hard and best. The search goes up first and only then
// down: for medium with easy and best available it takes best, and for hard with nothing harder it
// goes back to medium. Without levels the name is empty.
TEST(EggHuntDifficulty, TheNearestHarderThenEasierLevelIsChosen)
{
    struct Case
    {
        std::vector<std::string> available;
        int difficulty;
        std::string expected;
    } cases[] = {
        {{"easy", "medium", "hard", "best"}, 1, "medium"},
        {{"hard"}, 0, "hard"},
        {{"easy"}, 3, "easy"},
        {{"easy", "best"}, 1, "best"},
        {{"easy", "medium"}, 2, "medium"},
        {{}, 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, EasterEggHunt::chooseDifficulty(c.available, c.difficulty)) << c.difficulty;
}

// Reads each text through a hunt without a track and checks three things: whether it was refused,
// how many eggs it gave and what was printed.
TEST_F(RaceModes, EggFilesAreReadForTheDifficultyStrayPartsIgnoredAndUnreadableOnesRefused)
{
    race_manager->setMinorMode(RaceManager::MINOR_MODE_EASTER_EGG);
    TestEnv::TempDir dir;
    // A file that cannot be parsed is refused with its name; one that parses but is not what the
    // hunt expects places what it can (possibly nothing) and says what it left out.
    struct Case
    {
        const char* what;
        const char* xml;
        RaceManager::Difficulty difficulty;
        int eggs; // -1: refused
        const char* said; // part of the message, or nullptr
    } cases[] = {
        {"the next harder level", "<EasterEggHunt><easy><easter-egg x='1' z='2'/></easy><hard><easter-egg x='1' z='2'/>"
         "<easter-egg x='3' z='2'/></hard></EasterEggHunt>",
         RaceManager::DIFFICULTY_MEDIUM, 2, nullptr},
        {"the next easier level", "<EasterEggHunt><easy><easter-egg x='1' z='2'/></easy></EasterEggHunt>",
         RaceManager::DIFFICULTY_BEST, 1, nullptr},
        {"another root", "<Eggs><easy><easter-egg x='1' z='2'/></easy></Eggs>", RaceManager::DIFFICULTY_EASY, 0,
         "- no EasterEggHunt element."},
        {"an unknown egg element", "<EasterEggHunt><easy><easter-egg x='1'/><egg x='1' z='2'/><easter-egg x='2'/>"
         "</easy></EasterEggHunt>",
         RaceManager::DIFFICULTY_EASY, 2, "Unknown node 'egg' in easter egg level 'easy' - ignored."},
        {"an unknown level beside a known one", "<EasterEggHunt><normal><easter-egg x='1'/></normal>"
         "<hard><easter-egg x='5'/></hard></EasterEggHunt>",
         RaceManager::DIFFICULTY_EASY, 1, "Unknown node 'normal'"},
        {"only unknown levels", "<EasterEggHunt><normal><easter-egg x='1'/></normal></EasterEggHunt>",
         RaceManager::DIFFICULTY_EASY, 0, "no difficulty element"},
        {"an empty level", "<EasterEggHunt><easy/><hard><easter-egg x='1'/></hard></EasterEggHunt>",
         RaceManager::DIFFICULTY_EASY, 0, nullptr},
        {"no level", "<EasterEggHunt/>", RaceManager::DIFFICULTY_EASY, 0, "no difficulty element"},
        {"an empty file", "", RaceManager::DIFFICULTY_EASY, -1, nullptr},
        {"a truncated file", "<EasterEggHunt><easy><easter-egg x='1' z='2'/>", RaceManager::DIFFICULTY_EASY, -1,
         nullptr},
        {"no XML", "eggs: 3\n", RaceManager::DIFFICULTY_EASY, -1, nullptr},
        {"a half tag", "<EasterEggHunt><easy><easter-egg x='1", RaceManager::DIFFICULTY_EASY, -1, nullptr},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a file name of its own, so the check that the error names the file cannot
        // be met by an earlier case.
        const std::string file = dir.write("eggs" + std::to_string(n++) + ".xml", c.xml);
        // Set before the file is read, because the reading picks the level by it.
        race_manager->setDifficulty(c.difficulty);
        EasterEggHunt hunt;
        // Messages may go to either stream, so both are captured and later joined. Both captures
        // end before the checks, so that failures are printed normally.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bool refused = false;
        try
        {
            hunt.readData(file);
        }
        catch (const std::runtime_error& e)
        {
            refused = true;
            // Only a runtime_error counts as a refusal; another exception would leave the test and
            // fail it.
            EXPECT_NE(std::string::npos, std::string(e.what()).find(file)) << e.what();
        }
        const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.eggs < 0, refused);
        if (!refused)
        {
            EXPECT_EQ(c.eggs, hunt.getNumberOfEggs());
            // No egg left to find: the hunt is over at once.
            EXPECT_EQ(c.eggs == 0, hunt.isRaceOver());
        }
        if (c.said)
        {
            EXPECT_NE(std::string::npos, said.find(c.said)) << said;
        }
        // The hunt lives on the stack. The global world pointer is cleared before it goes, so that
        // later code can neither use nor delete it as the current world.
        World::m_world = nullptr;
    }
    // No egg file at all: no eggs, with a warning naming the file.
    EasterEggHunt hunt;
    // A missing file is treated more mildly than an unreadable one: no exception, no eggs, and a
    // warning on stdout.
    const std::string missing = dir.str() + "missing.xml";
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(hunt.readData(missing));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, hunt.getNumberOfEggs());
    EXPECT_NE(std::string::npos, out.find("no egg file '" + missing + "'")) << out;
    World::m_world = nullptr;
}

namespace
{
/** Drives its kart straight to each egg still lying on the track, one after the other. */
class EggHunter : public RaceDoubles::TestController
{
public:
    using TestController::TestController;
    // Picks the first egg not yet collected, moves towards it by one step and reports the hit
    // itself. It does not drive, so neither walls nor the ground can stop it.
    void update(float dt) override
    {
        if (!World::m_world || World::m_world->getPhase() < WorldStatus::PHASE_GO || !ItemManager::get())
            return;
        ItemManager* items = ItemManager::get();
        Item* target = nullptr;
        // The loop ends with the first match, so the kart keeps to one egg until that is collected
        // and then moves on to the next in the item list.
        for (unsigned int i = 0; i < items->getNumberOfItems() && !target; i++)
        {
            Item* item = items->getItem(i);
            if (item && item->getType() == Item::ITEM_EASTER_EGG && !item->isCollected())
                target = item;
        }
        if (!target)
            return;
        Vec3 to = target->getXYZ() - getKart()->getXYZ();
        // 60 units per second, thus 2 units in a frame of 1/30 s.
        const float step = 60.0f * dt;
        btTransform t = getKart()->getTrans();
        // Within one step the kart lands exactly on the egg and does not overshoot it. This branch
        // also covers distance 0, where the division in the other one would fail.
        const Vec3 next = to.length() <= step ? target->getXYZ() : Vec3(getKart()->getXYZ() + to * (step / to.length()));
        t.setOrigin(next);
        getKart()->setTrans(t);
        // Asks for the collision at the new place at once, so the egg is collected in the same
        // frame and is no longer the target in the next.
        items->checkItemHit(getKart());
    }
};

// A hunt whose karts are all driven by an EggHunter and count as players, whatever type is asked
// for. It replaces the base's kart creation, so it has to count the players itself.
class TestHunt : public EasterEggHunt
{
public:
    void createRaceGUI() override { m_race_gui = new RaceWorldEnv::RecordingGUI(); }
    AbstractKart* createKart(const std::string& ident, int index, int, int, RaceManager::KartType) override
    {
        auto* kart = new RaceWorldEnv::RailKart((unsigned int)index, ident, index + 1);
        kart->setTrans(m_track->getStartTransform((unsigned int)index));
        kart->setController(new EggHunter(kart, true));
        m_num_players++;
        return kart;
    }
    // The hunters move first, so an egg picked up in this frame is already counted when the hunt
    // checks whether it is over.
    void update(float dt) override
    {
        for (AbstractKart* kart : m_karts)
            if (!kart->hasFinishedRace())
                kart->getController()->update(dt);
        EasterEggHunt::update(dt);
    }
};
} // namespace

// The parameter is the ident of a track with an egg file; the test body runs once for each.
class EggHuntTrack : public RaceModes, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(EggHuntTrack, APlayerWhoCollectsEveryEggEndsTheHunt)
{
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_EASTER_EGG, [] { return new TestHunt(); });
    race_manager->setMinorMode(RaceManager::MINOR_MODE_EASTER_EGG);
    // Must be set before the start, because the eggs are placed while the track is loaded.
    race_manager->setDifficulty(RaceManager::DIFFICULTY_MEDIUM);
    start(GetParam(), 1, 1, 1);
    auto* hunt = dynamic_cast<TestHunt*>(World::m_world);
    ASSERT_NE(nullptr, hunt) << race_manager->getStartError();
    EXPECT_EQ(7, hunt->getNumberOfEggs()) << "the medium eggs of the shipped egg file";
    EXPECT_EQ("EASTER_EGG_HUNT", hunt->getIdent());
    // At 60 units per second the time is mostly spent on the way between eggs; the message tells
    // how many were found if the limit is reached.
    ASSERT_TRUE(runUntilResults(300.0f)) << hunt->getEggsCollected() << " eggs found";
    EXPECT_EQ(7, hunt->getEggsCollected(0));
    EXPECT_TRUE(hunt->getKart(0)->hasFinishedRace());
    std::vector<LinearWorld::KartDisplayInfo> info;
    hunt->getKartsDisplayInfo(&info);
    ASSERT_EQ(1u, info.size());
    EXPECT_EQ(irr::core::stringw(L"Eggs: 7 / 7"), info[0].m_text);

    // A restart starts every kart's count from nothing, as the display shows.
    race_manager->rerunRace();
    // The total and the count of the kart are checked separately, since a restart has to clear
    // both.
    EXPECT_EQ(0, hunt->getEggsCollected());
    EXPECT_EQ(0, hunt->getEggsCollected(0));
    // The vector still holds the old entry. Its size must be 1 again, so the call replaces the
    // contents and does not append.
    hunt->getKartsDisplayInfo(&info);
    ASSERT_EQ(1u, info.size());
    EXPECT_EQ(irr::core::stringw(L"Eggs: 0 / 7"), info[0].m_text);
}

// Both tracks must have 7 medium eggs, the number the test expects; a track with another number
// cannot simply be added here.
INSTANTIATE_TEST_SUITE_P(ShippedEggTracks, EggHuntTrack, ::testing::Values("meadow", "jungle"));

// The track has no egg file, so the load succeeds with a warning and 0 eggs. A hunt waiting for an
// egg to be collected would run on without end.
TEST_F(RaceModes, AHuntOnATrackWithoutEggsIsOverAtOnce)
{
    race_manager->setWorldFactory(RaceManager::MINOR_MODE_EASTER_EGG, [] { return new TestHunt(); });
    race_manager->setMinorMode(RaceManager::MINOR_MODE_EASTER_EGG);
    race_manager->setDifficulty(RaceManager::DIFFICULTY_MEDIUM);
    // Captured around the start alone, because the warning is printed while the world is loaded.
    testing::internal::CaptureStdout();
    start("canyon", 1, 1, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    auto* hunt = dynamic_cast<TestHunt*>(World::m_world);
    ASSERT_NE(nullptr, hunt) << race_manager->getStartError();
    EXPECT_NE(std::string::npos, out.find("no egg file")) << out;
    EXPECT_EQ(0, hunt->getNumberOfEggs());
    // Over at the first frame: 0 of 0 found.
    World::updateCurrentWorld(DT);
    EXPECT_TRUE(hunt->isRaceOver());
    ASSERT_TRUE(runUntilResults(30.0f)) << "the hunt without eggs did not end";
    std::vector<LinearWorld::KartDisplayInfo> info;
    hunt->getKartsDisplayInfo(&info);
    ASSERT_EQ(1u, info.size());
    EXPECT_EQ(irr::core::stringw(L"Eggs: 0 / 0"), info[0].m_text);
}

TEST_F(RaceModes, TheRandomArenaDrawsFromBothShippedArenasOrTheSoccerField)
{
    // Turns track indices into a set of idents, so the order of the candidates and their numbers
    // in the track manager do not matter.
    auto idents = [](const std::vector<int>& indices)
    {
        std::set<std::string> out;
        for (int i : indices)
            out.insert(track_manager->getTrack((unsigned int)i)->getIdent());
        return out;
    };
    // The flag chooses between battle arenas and soccer fields, and neither list may contain
    // tracks of the other kind. An unknown group gives an empty list, which a caller has to handle
    // before drawing from it.
    EXPECT_EQ(std::set<std::string>({"ember_bowl", "stone_ring"}),
              idents(ArenasScreen::randomCandidates(ArenasScreen::ALL_ARENA_GROUPS_ID, false)));
    EXPECT_EQ(std::set<std::string>({"soccer_field"}),
              idents(ArenasScreen::randomCandidates(ArenasScreen::ALL_ARENA_GROUPS_ID, true)));
    EXPECT_TRUE(ArenasScreen::randomCandidates("no such group", false).empty());
}
