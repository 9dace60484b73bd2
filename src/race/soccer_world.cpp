// SoccerWorld: the soccer match.
#include "race/soccer_world.hpp"

#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_motion_state.hpp"
#include "physics/physical_object.hpp"
#include "race/kart_factory.hpp"
#include "race/race_manager.hpp"
#include "tracks/track.hpp"
#include "tracks/track_object.hpp"
#include "tracks/track_object_manager.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace
{
// Without a race manager this is 0, which isRaceOver treats like a single player: the match has no
// end.
unsigned int humanParticipants()
{
    return race_manager ? race_manager->getNumPlayers() : 0;
}

/** The local player entry that drives world kart `id` (its own player id when it has one). */
int localEntryOf(unsigned int id)
{
    if (!race_manager)
        return -1;
    // The size test keeps a kart number beyond the status list from being looked up. A kart
    // without a local id falls back to its own number: with two local players, kart 1 gives 1 and
    // kart 3 gives -1.
    int local = id < race_manager->getKartStatus().size() ? race_manager->getKartLocalPlayerId(id) : -1;
    if (local < 0)
        local = (int)id;
    // The result is either a valid index for the local player entries or -1, so callers need to
    // test only the sign.
    return local < (int)race_manager->getNumLocalPlayers() ? local : -1;
}
} // namespace

SoccerWorld::SoccerWorld()
{
    m_ident = IDENT_SOCCER;
    setClockMode(CLOCK_STOPWATCH, 0.0f);
    m_use_highscores = false;
}

SoccerWorld::~SoccerWorld()
{
    if (sfx_manager && m_goal_sound)
        sfx_manager->deleteSFX(m_goal_sound);
    m_goal_sound = nullptr;
    // The billboards are children of the karts' nodes and go with them.
}

// Throws when there are more karts than human players, before the goal sound is created. The
// scores and teams are not set here but in reset.
void SoccerWorld::init()
{
    WorldWithRank::init();
    m_last_kart_to_hit_ball = -1;
    if (race_manager && race_manager->getNumberOfKarts() > humanParticipants())
    {
        // The set-up screens offer no computer karts here; a race that has them cannot start.
        std::fprintf(stderr, "No AI exists for this game mode\n");
        throw std::runtime_error("No AI exists for this game mode");
    }
    // A target of 0 means that goals alone do not end the match; see isRaceOver.
    m_goal_target = race_manager ? race_manager->getMaxGoal() : 0;
    if (sfx_manager)
        m_goal_sound = sfx_manager->createSoundSource("goal_scored");
}


// Red karts get odd start numbers and blue ones even: red 0 gives 1, blue 1 gives 2, red 2 gives
// 3. The result can be one above the index, so a track needs more start positions than the index
// suggests, and createKart checks for that.
int SoccerWorld::startPositionFor(SoccerTeam team, int index)
{
    if (team == SOCCER_TEAM_RED)
        return index % 2 == 0 ? index + 1 : index;
    if (team == SOCCER_TEAM_BLUE)
        return index % 2 == 1 ? index + 1 : index;
    return index;
}

// Looks the team up in the race manager on each call instead of keeping a copy, so a team stored
// by initKartList is seen at once. A kart without a local player entry has SOCCER_TEAM_NONE.
SoccerTeam SoccerWorld::getKartTeam(unsigned int world_kart_id) const
{
    const int local = localEntryOf(world_kart_id);
    return local >= 0 ? race_manager->getLocalKartInfo((unsigned int)local).getSoccerTeam() : SOCCER_TEAM_NONE;
}

AbstractKart* SoccerWorld::createKart(const std::string& kart_ident, int index, int local_player_id,
                                      int global_player_id, RaceManager::KartType type)
{
    (void)global_player_id;
    const int start = startOfKart(index);
    // Checked before the kart is created, so the exception leaves no half-made kart behind.
    if (start < 0 || (unsigned int)start >= m_track->getNumberOfStartPositions())
    {
        std::fprintf(stderr, "No start position for kart %i\n", start);
        throw std::runtime_error("No start position for kart " + std::to_string(start));
    }
    AbstractKart* kart = KartFactory::createKart(kart_ident, (unsigned int)index, index + 1,
                                                 m_track->getStartTransform((unsigned int)start));
    kart->init(type);
    // Stays null for types other than player and AI, and such a kart is returned without a
    // controller being set.
    Controller* controller = nullptr;
    if (type == RaceManager::KT_PLAYER)
    {
        controller = KartFactory::createPlayerController(kart, local_player_id);
        m_num_players++;
    }
    else if (type == RaceManager::KT_AI)
    {
        controller = KartFactory::createAIController(kart);
    }
    if (controller)
        kart->setController(controller);
    return kart;
}

int SoccerWorld::startOfKart(int index) const
{
    SoccerTeam team = getKartTeam((unsigned int)index);
    // The same parity rule as in initKartList: even karts red, odd karts blue. Both places must
    // agree, or a kart would start on the other team's positions.
    if (team == SOCCER_TEAM_NONE)
        team = index % 2 == 0 ? SOCCER_TEAM_RED : SOCCER_TEAM_BLUE;
    return startPositionFor(team, index);
}

// Brings the match back to 0:0 and rearms scoring, so that the first trigger counts. initKartList
// comes last and hands out teams, billboards and positions anew.
void SoccerWorld::reset()
{
    World::reset();
    m_can_score_points = true;
    m_match_over = false;
    m_team_goals[0] = m_team_goals[1] = 0;
    m_last_kart_to_hit_ball = -1;
    m_red_scorers.clear();
    m_blue_scorers.clear();
    m_red_score_times.clear();
    m_blue_score_times.clear();
    m_goal_timer = 0.0f;
    resetBall();
    if (m_goal_sound && m_goal_sound->getStatus() == SFXBase::SFX_PLAYING)
        m_goal_sound->stop();
    initKartList();
}

void SoccerWorld::resetBall()
{
    TrackObjectManager* objects = m_track ? m_track->getTrackObjectManager() : nullptr;
    if (!objects)
        return;
    // No object is singled out as the ball: everything on the track with a physical body goes back
    // to its start, after each goal as well.
    for (TrackObject* object : objects->getObjects())
    {
        if (PhysicalObject* body = object->getPhysicalObject())
        {
            object->reset();
            body->reset();
        }
    }
}

void SoccerWorld::initKartList()
{
    const unsigned int n = getNumKarts();
    // Clears all positions before new ones are given, so no kart still holds a number from the
    // last match while another receives it.
    for (AbstractKart* kart : m_karts)
        kart->setPosition(-1);

    // A player who chose no team plays by the kart's parity: red, blue, red, blue ...
    int red = 0;
    for (unsigned int i = 0; i < n; i++)
    {
        SoccerTeam team = getKartTeam(i);
        if (team == SOCCER_TEAM_NONE)
        {
            team = i % 2 == 0 ? SOCCER_TEAM_RED : SOCCER_TEAM_BLUE;
            const int local = localEntryOf(i);
            // Stored in the race manager because the loops below ask getKartTeam again instead of
            // using this local value.
            if (local >= 0)
                race_manager->setLocalKartSoccerTeam((unsigned int)local, team);
        }
        if (team == SOCCER_TEAM_RED)
            red++;
    }

    // The team billboard above every kart; a restart reuses the one it has.
    m_billboards.resize(n, nullptr);
    // Billboards need graphics; without them this part is skipped and the positions below are
    // still assigned.
    if (irr_driver && irr_driver->getSceneManager() && file_manager)
    {
        for (unsigned int i = 0; i < n; i++)
        {
            AbstractKart* kart = m_karts[i];
            if (!kart->getNode())
                continue;
            const char* name = getKartTeam(i) == SOCCER_TEAM_BLUE ? "soccer_player_blue.png"
                                                                  : "soccer_player_red.png";
            irr::video::ITexture* texture = irr_driver->getTexture(file_manager->getTextureFile(name));
            // The texture is set again on a reused billboard, since the kart's team may have
            // changed since the last match.
            if (!m_billboards[i])
                m_billboards[i] = irr_driver->addBillboard(irr::core::dimension2df(0.3f, 0.3f), texture,
                                                           kart->getNode(), true);
            else
                m_billboards[i]->setMaterialTexture(0, texture);
            if (m_billboards[i])
            {
                const float height = kart->getKartModel() ? kart->getKartModel()->getHeight()
                                                          : kart->getKartHeight();
                // Relative to the kart's node, the billboard's parent, so it moves with the kart
                // at half a unit above its top.
                m_billboards[i]->setPosition(irr::core::vector3df(0.0f, height + 0.5f, 0.0f));
            }
        }
    }

    // Red karts first in kart order, then the blue ones.
    int next_red = 1, next_blue = red + 1;
    // For red, blue, red, blue there are two reds, so blue starts at 3: karts 0 to 3 get positions
    // 1, 3, 2 and 4.
    for (unsigned int i = 0; i < n; i++)
    {
        if (getKartTeam(i) == SOCCER_TEAM_BLUE)
            setKartPosition(i, (unsigned int)next_blue++);
        else
            setKartPosition(i, (unsigned int)next_red++);
    }
}

// Works as a toggle: of three triggers in a match, the first and third score and the second only
// puts the ball back. A counted goal starts PHASE_GOAL, which update ends.
void SoccerWorld::onCheckGoalTriggered(bool first_goal)
{
    // Once the match is over no trigger counts (the alternation alone would let every second one).
    if (m_can_score_points && !m_match_over)
    {
        m_team_goals[first_goal ? 0 : 1]++;
        setPhase(PHASE_GOAL);
        m_goal_timer = 0.0f;
        if (m_goal_sound)
            m_goal_sound->play();
        // -1 means that no kart has been noted as touching the ball; the goal still counts, but
        // without a scorer.
        if (m_last_kart_to_hit_ball >= 0)
            recordScorer(first_goal ? 0 : 1, m_last_kart_to_hit_ball, getTime());
        if (UserConfigParams::logMisc())
            std::cout << "[SoccerWorld] goal in the " << (first_goal ? "first" : "second") << " goal, "
                      << m_team_goals[0] << ":" << m_team_goals[1] << std::endl;
    }
    // Runs for each trigger, counted or not, so the ball returns to its start even after the match
    // is over.
    resetBall();
    // The ball put back crosses the line once more: only every second trigger counts.
    m_can_score_points = !m_can_score_points;
}

void SoccerWorld::update(float dt)
{
    World::update(dt);
    World::updateTrack(dt);
    if (getPhase() == PHASE_GOAL)
    {
        m_goal_timer += dt;
        // The goal phase lasts just over three seconds of summed frame times, then the race phase
        // returns. A further goal in that time sets the timer back to zero.
        if (m_goal_timer > 3.0f)
        {
            setPhase(PHASE_RACE);
            m_goal_timer = 0.0f;
        }
    }
}

void SoccerWorld::terminateRace()
{
    m_can_score_points = false;
    // This flag keeps its value until reset, while a later goal trigger flips m_can_score_points
    // back to true.
    m_match_over = true;
    World::terminateRace();
}

bool SoccerWorld::isRaceOver()
{
    // A single player trains on the field without end.
    if (humanParticipants() <= 1)
        return false;
    // With a target of 3, a score of 3:1 ends the match. Apart from goals, it ends when one kart
    // is left or no player remains.
    return (m_goal_target > 0 && (m_team_goals[0] >= m_goal_target || m_team_goals[1] >= m_goal_target)) ||
           getCurrentNumKarts() == 1 || getCurrentNumPlayers() == 0;
}

// The leader is simply the team's kart with the lowest number, whatever its score or position; -1
// means the team has no kart. `team` is the numeric value of a SoccerTeam.
int SoccerWorld::getTeamLeader(unsigned int team) const
{
    for (unsigned int i = 0; i < getNumKarts(); i++)
        if (getKartTeam(i) == (SoccerTeam)team)
            return (int)i;
    return -1;
}

// Picks the start position with the largest summed distance to the other karts, leaving out any
// that has a kart close by. With sums of 22 and 36 the second wins; on a tie the lower number
// stays.
void SoccerWorld::moveKartAfterRescue(AbstractKart* kart)
{
    if (!m_track)
        return;
    int best = -1;
    // Below any real sum, so that a start with sum 0 is accepted when no other kart is left on the
    // field.
    float best_sum = -1.0f;
    for (unsigned int s = 0; s < m_track->getNumberOfStartPositions(); s++)
    {
        const btVector3 start = m_track->getStartTransform(s).getOrigin();
        float sum = 0.0f;
        bool too_close = false;
        for (AbstractKart* other : m_karts)
        {
            if (other == kart || other->isEliminated())
                continue;
            const float dx = std::fabs(start.getX() - other->getXYZ().getX());
            const float dz = std::fabs(start.getZ() - other->getXYZ().getZ());
            // Distance is the x and z differences added, without height: 3.0 and 1.9 make 4.9,
            // which is too close and rules out this start whatever its sum.
            if (dx + dz < 5.0f)
            {
                too_close = true;
                break;
            }
            sum += dx + dz;
        }
        if (!too_close && sum > best_sum)
        {
            best_sum = sum;
            best = (int)s;
        }
    }
    // With a kart near each start position, the rescued kart stays where it is.
    if (best < 0)
        return;
    const btTransform& transform = m_track->getStartTransform((unsigned int)best);
    // The kart, its motion state and its rigid body all get the new transform. Bullet simulates
    // from the body's own transform, so a body left out would carry on from the old place.
    kart->setTrans(transform);
    if (kart->getMotionState())
        kart->getMotionState()->setWorldTransform(transform);
    if (kart->getBody())
        kart->getBody()->setCenterOfMassTransform(transform);
}
