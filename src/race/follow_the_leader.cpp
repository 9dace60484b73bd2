// FollowTheLeaderRace: the follow-the-leader mode.
#include "race/follow_the_leader.hpp"

#include "audio/music_information.hpp"
#include "audio/music_manager.hpp"
#include "config/qvr_config.hpp"
#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/controller.hpp"
#include "race/race_manager.hpp"
#include "utils/translation.hpp"

#include <cstdio>

namespace
{
// Runs an elimination race against a series of countdowns. The constructor and reset build the
// list of countdown lengths and set the clock to its first entry. When the clock runs out,
// countdownReachedZero drops the used length, restarts the clock, takes one kart out and, once the
// end condition holds, puts kart 0 first and finishes the karts still racing. From then on update
// counts m_end_delay down, and isRaceOver turns true when it falls below zero. The code that reads
// entry 0 of the list relies on computeIntervals returning at least one entry.
irr::core::stringw leaderTitle()
{
    if (!translations)
        return irr::core::stringw("Leader");
    return irr::core::stringw(translations->fribidize(translations->w_gettext("Leader")));
}
} // namespace

FollowTheLeaderRace::FollowTheLeaderRace()
{
    m_ident = IDENT_FTL;
    // No laps: the race ends by eliminations only.
    if (race_manager)
        race_manager->setNumLaps(99999);
    // Has to come before setClockMode below, which reads entry 0 of the list built here.
    buildIntervals();
    m_use_highscores = false;
    setClockMode(CLOCK_COUNTDOWN, m_leader_intervals[0]);
    m_end_delay = 5.0f;
}

// Works on a copy, so the configured list stays unchanged. With {30, 20}, 1.5 s per kart and 4
// karts, both entries grow by 6 s, giving {36, 26}.
std::vector<float> FollowTheLeaderRace::computeIntervals(const std::vector<float>& configured,
                                                         float time_per_kart, unsigned int num_karts)
{
    std::vector<float> intervals = configured;
    if (intervals.empty())
        intervals.push_back(30.0f);
    for (float& interval : intervals)
        interval += (float)num_karts * time_per_kart;
    return intervals;
}

void FollowTheLeaderRace::buildIntervals()
{
    const unsigned int karts = race_manager ? race_manager->getNumberOfKarts() : 0;
    if (qvr_config)
        m_leader_intervals = computeIntervals(qvr_config->m_leader_intervals, qvr_config->m_leader_time_per_kart, karts);
    else
        m_leader_intervals = computeIntervals({}, 0.0f, karts);
}

void FollowTheLeaderRace::init()
{
    LinearWorld::init();
    if (!m_karts.empty())
        m_karts[0]->setOnScreenText(leaderTitle().c_str());
}

void FollowTheLeaderRace::reset()
{
    LinearWorld::reset();
    // countdownReachedZero erases used lengths, so a restarted race needs the full list again, for
    // the current number of karts.
    buildIntervals();
    setClockMode(CLOCK_COUNTDOWN, m_leader_intervals[0]);
    m_end_delay = 2.0f;
}

float FollowTheLeaderRace::getClockStartTime() const
{
    return m_leader_intervals[0];
}


void FollowTheLeaderRace::countdownReachedZero()
{
    // The last interval repeats for every further elimination.
    if (m_leader_intervals.size() > 1)
        m_leader_intervals.erase(m_leader_intervals.begin());
    // Entry 0 still exists because the erase above leaves the last entry alone. With {36, 26} the
    // first expiry leaves {26}, and the clock gets 26 s then and at each later expiry.
    setTime(m_leader_intervals[0]);
    if (m_karts.empty())
        return;

    const int leader_position = m_karts[0]->getPosition();
    // While two or more karts race, this spares the leader. With 5 karts and the leader in place
    // 1, position 5 is removed; with the leader in place 3, position 1 is.
    const int position_to_remove = leader_position == 1 ? (int)getCurrentNumKarts() : 1;
    AbstractKart* kart = getKartAtPosition((unsigned int)position_to_remove);
    if (!kart || kart->isEliminated())
    {
        std::fprintf(stderr, "Problem with removing leader: position %d not found\n", position_to_remove);
        for (unsigned int i = 0; i < m_karts.size(); i++)
            std::fprintf(stderr, "kart %u: eliminated %d position %d\n", i, (int)m_karts[i]->isEliminated(),
                         m_karts[i]->getPosition());
    }
    else
    {
        if (UserConfigParams::m_ftl_debug)
            std::printf("[ftl] Eliminiating kart '%s' at position %d.\n", kart->getIdent().c_str(),
                        position_to_remove);
        eliminateKart((int)kart->getWorldKartId(), true);
        // A kart that had overtaken the leader drops behind every kart still racing.
        if (position_to_remove == 1)
        {
            kart->setPosition((int)getCurrentNumKarts() + 1);
            updateRacePosition();
        }
        kart->finishedRace(-1.0f);
        // With several players an eliminated player watches the leader.
        if (race_manager && race_manager->getNumPlayers() > 1)
        {
            // Cameras that follow other karts keep their kart and mode.
            for (Camera* camera : Camera::m_all_cameras)
            {
                if (camera->getKart() != kart)
                    continue;
                camera->setMode(Camera::CM_LEADER_MODE);
                camera->setKart(m_karts[0]);
            }
        }
    }

    if (getCurrentNumKarts() == 3 && music_manager && music_manager->getCurrentMusic())
        music_manager->getCurrentMusic()->switchToFastMusic();

    if (endConditionHolds())
    {
        // The leader is first; the karts still racing that were ahead of it move back one place.
        AbstractKart* leader = m_karts[0];
        const int old_leader_position = leader->getPosition();
        for (AbstractKart* other : m_karts)
        {
            if (other == leader || other->isEliminated() || other->hasFinishedRace())
                continue;
            // With the leader third, places 1 and 2 become 2 and 3 before the leader takes place
            // 1, so no two of these karts share a place.
            if (other->getPosition() < old_leader_position)
                setKartPosition(other->getWorldKartId(), (unsigned int)other->getPosition() + 1);
        }
        setKartPosition(0, 1);
        for (AbstractKart* other : m_karts)
            if (!other->isEliminated() && !other->hasFinishedRace())
                other->finishedRace(getTime());
    }
}

bool FollowTheLeaderRace::endConditionHolds() const
{
    if (getCurrentNumKarts() <= 2)
        return true;
    // Every player is out; a race of computer karts only goes on to its last two karts.
    return getNumPlayers() > 0 && getCurrentNumPlayers() == 0;
}

void FollowTheLeaderRace::update(float dt)
{
    LinearWorld::update(dt);
    // The grace time runs on the race's own frame time, so a race without display ends too.
    if (endConditionHolds() && m_end_delay >= 0.0f && isRacePhase())
        m_end_delay -= dt;
}

// The delay has to drop below zero, not just reach it: from 2.0 in steps of 0.5 it takes five
// updates.
bool FollowTheLeaderRace::isRaceOver()
{
    return endConditionHolds() && m_end_delay < 0.0f;
}

void FollowTheLeaderRace::getKartsDisplayInfo(std::vector<KartDisplayInfo>* info)
{
    // The base class fills the list first; setting the title before that would have no entry to
    // write to.
    LinearWorld::getKartsDisplayInfo(info);
    if (!info->empty())
        (*info)[0].m_special_title = leaderTitle();
}
