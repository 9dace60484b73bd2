// Tests of the world on a shipped track: phases and clock, pausing, karts settled at the start,
// rescue, elimination, highscores, and races that cannot start.
#include "race_world_env.hpp"

#include "karts/abstract_kart.hpp"
#include "physics/triangle_mesh.hpp"
#include "progression/highscore_manager.hpp"
#include "states_screens/state_manager.hpp"
#include "tracks/track_sector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using RaceWorldEnv::ShippedRace;
using RaceWorldEnv::TestRace;

namespace
{
const float DT = 1.0f / 60.0f;

/** Steps the world until the phase changes (at most `limit` seconds); returns the clock time
 *  spent (frames × DT). */
float stepUntilPhaseChanges(World* world, float limit = 10.0f)
{
    const WorldStatus::Phase phase = world->getPhase();
    float spent = 0.0f;
    while (world->getPhase() == phase && spent < limit)
    {
        World::updateCurrentWorld(DT);
        spent += DT;
    }
    return spent;
}
} // namespace

TEST_F(ShippedRace, PhasesClockPauseAndKartsAtTheStart)
{
    start("meadow", 4, 1, 1);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    TestRace* world = race();
    Track* track = world->getTrack();
    EXPECT_EQ(WorldStatus::PHASE_SETUP, world->getPhase());

    // Every kart settled on the ground at its own start position, at rest.
    for (unsigned int i = 0; i < 4; i++)
    {
        AbstractKart* kart = world->getKart(i);
        const btVector3 start = track->getStartTransform(i).getOrigin();
        const btVector3 at = kart->getXYZ();
        EXPECT_LT(btVector3(at.getX() - start.getX(), 0, at.getZ() - start.getZ()).length(), 1.0f)
            << "kart " << i;
        btVector3 hit;
        const Material* material = nullptr;
        ASSERT_TRUE(track->getTriangleMesh()->castRay(at, at - btVector3(0, 20, 0), &hit, &material));
        EXPECT_LT(at.getY() - hit.getY(), 1.0f) << "kart " << i;
        EXPECT_TRUE(kart->isInRest()) << "kart " << i;
    }

    // The start sequence: phase, seconds it lasts (sound effects off: the intro lasts 3 s).
    struct Step
    {
        WorldStatus::Phase phase;
        float seconds;
    };
    const Step steps[] = {{WorldStatus::PHASE_SETUP, 0.0f},
                          {WorldStatus::PHASE_TRACK_INTRO, 3.0f},
                          {WorldStatus::PHASE_READY, 1.0f},
                          {WorldStatus::PHASE_SET, 1.0f}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.phase);
        ASSERT_EQ(step.phase, world->getPhase());
        const float spent = stepUntilPhaseChanges(world);
        EXPECT_NEAR(step.seconds, spent, 2.5f * DT);
    }
    ASSERT_EQ(WorldStatus::PHASE_GO, world->getPhase());
    // The clock holds the time of the frame that ended the intro, and starts the frame after go.
    EXPECT_NEAR(DT, world->getTime(), 1e-5f);
    World::updateCurrentWorld(DT);
    EXPECT_NEAR(2 * DT, world->getTime(), 1e-5f);
    // Go lasts until 3 s after the end of the intro (the timer runs on from ready).
    EXPECT_NEAR(1.0f, stepUntilPhaseChanges(world), 2.5f * DT);
    EXPECT_EQ(WorldStatus::PHASE_MUSIC, world->getPhase());

    // A pause requested and cancelled before the next frame changes nothing.
    world->schedulePause(WorldStatus::PHASE_IN_GAME_MENU);
    world->scheduleUnpause();
    World::updateCurrentWorld(DT);
    EXPECT_EQ(WorldStatus::PHASE_MUSIC, world->getPhase());

    // Paused: neither the clock nor the physics move.
    world->getKart(0)->getBody()->setLinearVelocity(btVector3(0, 0, 5));
    const btVector3 before = world->getKart(0)->getBody()->getWorldTransform().getOrigin();
    world->schedulePause(WorldStatus::PHASE_IN_GAME_MENU);
    World::updateCurrentWorld(DT);
    EXPECT_EQ(WorldStatus::PHASE_IN_GAME_MENU, world->getPhase());
    const float paused_at = world->getTime();
    for (int i = 0; i < 30; i++)
        World::updateCurrentWorld(DT);
    EXPECT_EQ(paused_at, world->getTime());
    EXPECT_EQ(before, world->getKart(0)->getBody()->getWorldTransform().getOrigin());
    world->scheduleUnpause();
    World::updateCurrentWorld(DT);
    EXPECT_EQ(WorldStatus::PHASE_MUSIC, world->getPhase());
    EXPECT_GT(world->getTime(), paused_at);
    EXPECT_NE(before, world->getKart(0)->getBody()->getWorldTransform().getOrigin());
}

TEST_F(ShippedRace, RescueEliminationHighscoresAndTheEndOfTheRace)
{
    startWithOwnHighscores("meadow", 3, 1, 1);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    TestRace* world = race();
    EXPECT_EQ(WorldStatus::PHASE_RACE, world->getPhase());
    World::updateCurrentWorld(DT);
    EXPECT_NEAR(DT, world->getTime(), 1e-5f);

    // Rescue: a kart far off the road comes back onto the driveline, behind its last valid node.
    AbstractKart* kart = world->getKart(1);
    world->updateCurrentWorld(DT);
    ASSERT_GE(world->getTrackSector(1).getCurrentGraphNode(), 0);
    kart->setXYZ(kart->getXYZ() + Vec3(0, 40, 0));
    world->moveKartAfterRescue(kart);
    const GraphNode& node =
        QuadGraph::m_quad_graph->getNode((unsigned int)world->getTrackSector(1).getCurrentGraphNode());
    const Vec3 at = kart->getXYZ();
    EXPECT_LT(btVector3(at.getX() - node.getCenter().getX(), 0, at.getZ() - node.getCenter().getZ()).length(),
              0.5f);
    EXPECT_LT(std::fabs(at.getY() - node.getCenter().getY()), 2.0f);

    // Elimination: the player's camera would follow; without cameras no message, but the counts.
    world->eliminateKart(0, true);
    EXPECT_TRUE(world->getKart(0)->isEliminated());
    EXPECT_EQ(2u, world->getCurrentNumKarts());
    EXPECT_EQ(1u, world->getCurrentNumPlayers());

    // The player (the last kart) finishes first: the race is over, the highscore kept.
    world->setKartPosition(2, 1);
    world->getKart(2)->finishedRace(61.7f);
    EXPECT_TRUE(world->isRaceOver());
    World::updateCurrentWorld(DT);
    EXPECT_EQ(WorldStatus::PHASE_DELAY_FINISH, world->getPhase());
    // The results show after the constants' delay, a frame either way.
    const float waited = stepUntilPhaseChanges(world, qvr_config->m_delay_finish_time + 1.0f);
    EXPECT_EQ(WorldStatus::PHASE_RESULT_DISPLAY, world->getPhase());
    EXPECT_NEAR(qvr_config->m_delay_finish_time, waited, 1.5f * DT);
    EXPECT_EQ(1, world->getHighscoreRank());
    EXPECT_EQ(61, world->getHighscoreTime());
    EXPECT_EQ("p0", world->getHighscoreKart());
    // The unfinished AI kart finished with an estimated time.
    EXPECT_TRUE(world->getKart(1)->hasFinishedRace());
    EXPECT_FALSE(world->getKart(0)->hasFinishedRace()); // eliminated

    // The table was saved: a new manager reads it back.
    delete highscore_manager;
    highscore_manager = new HighscoreManager();
    Highscores* table = highscore_manager->getHighscores("HST_STANDARD", 3, 2, "meadow", 1, false);
    ASSERT_EQ(1, table->getNumberEntries());
    std::string kart_name;
    irr::core::stringw player;
    float time = 0;
    table->getEntry(0, kart_name, player, &time);
    EXPECT_EQ("p0", kart_name);
    EXPECT_FLOAT_EQ(61.7f, time);
    delete highscore_manager;
    highscore_manager = nullptr;

    // Leaving the race (as the pause menu does) deletes the world after its frame.
    world->scheduleExitRace();
    World::updateCurrentWorld(DT);
    EXPECT_EQ(nullptr, World::m_world);
}

TEST_F(ShippedRace, WithTwoPlayersTheBetterHighscoreRankIsReported)
{
    startWithOwnHighscores("meadow", 3, 2, 1);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    TestRace* world = race();
    World::updateCurrentWorld(DT);
    // The computer kart first, then the players from the last: kart 1 is "p1", kart 2 is "p0".
    ASSERT_EQ("p0", race_manager->getKartIdent(2));
    world->setKartPosition(2, 1);
    world->getKart(2)->finishedRace(61.7f);
    world->setKartPosition(1, 2);
    world->getKart(1)->finishedRace(65.2f);
    World::updateCurrentWorld(DT);
    stepUntilPhaseChanges(world, qvr_config->m_delay_finish_time + 1.0f);
    ASSERT_EQ(WorldStatus::PHASE_RESULT_DISPLAY, world->getPhase());
    // Both entered the empty table; the better one, first place, is what the results show.
    EXPECT_EQ(1, world->getHighscoreRank());
    EXPECT_EQ(61, world->getHighscoreTime());
    EXPECT_EQ("p0", world->getHighscoreKart());
    Highscores* table = highscore_manager->getHighscores("HST_STANDARD", 3, 2, "meadow", 1, false);
    EXPECT_EQ(2, table->getNumberEntries());
    delete highscore_manager;
    highscore_manager = nullptr;
}

TEST_F(ShippedRace, ARaceThatCannotStartIsAbandonedInOrder)
{
    // Each case: how the race is broken, and what the message says.
    start("nosuchtrack", 2, 1, 1);
    EXPECT_EQ(nullptr, World::m_world);
    EXPECT_EQ("Track 'nosuchtrack' not found.\n", race_manager->getStartError());

    start("stone_ring", 40, 1, 1);
    EXPECT_EQ(nullptr, World::m_world);
    EXPECT_NE(std::string::npos, race_manager->getStartError().find("start positions"))
        << race_manager->getStartError();

    TestRace::start_offset = Vec3(5000, 0, 5000);
    start("meadow", 2, 1, 1);
    EXPECT_EQ(nullptr, World::m_world);
    EXPECT_NE(std::string::npos,
              race_manager->getStartError().find("No valid starting position for kart 0 on track meadow"))
        << race_manager->getStartError();

    // The same set-up with the track in order starts.
    TestRace::start_offset = Vec3(0, 0, 0);
    start("meadow", 2, 1, 1);
    EXPECT_NE(nullptr, World::m_world) << race_manager->getStartError();
}

// A race that is deleted (the reward chest after a won challenge, the next race of a grand prix,
// the menus) leaves no local player pointing to its freed kart: a key the player still holds
// while the next race loads is handed to the player's kart, and a player's kart of the last race
// was read after it was freed.
TEST_F(ShippedRace, TheLocalPlayersForgetTheirKartsWhenTheRaceIsDeleted)
{
    StateManager* states = StateManager::get();
    states->resetActivePlayers();
    states->createActivePlayer(nullptr, nullptr);
    StateManager::ActivePlayer* player = states->getActivePlayer(0);

    start("meadow", 3, 1, 1);
    ASSERT_NE(nullptr, World::m_world) << race_manager->getStartError();
    // The player drives the race's last kart (the game's player controller says so; this race's
    // test drivers do not).
    player->setKart(World::m_world->getKart(2));

    delete World::m_world;
    World::m_world = nullptr;
    EXPECT_EQ(nullptr, player->getKart());
    states->resetActivePlayers();
}
