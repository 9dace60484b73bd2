// LinearWorld: a race along a driveline with laps.
#include "race/linear_world.hpp"

#include "audio/music_information.hpp"
#include "audio/music_manager.hpp"
#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "config/user_config.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/abstract_kart_animation.hpp"
#include "karts/controllers/controller.hpp"
#include "network/network_manager.hpp"
#include "states_screens/race_gui_base.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad.hpp"
#include "tracks/quad_graph.hpp"
#include "utils/string_utils.hpp"
#include "utils/translation.hpp"

#include <algorithm>
#include <cmath>

namespace
{
// Gives the text in the user's language, run through fribidize so that right-to-left scripts
// display correctly. Without a translations object the source text itself is returned, so race
// messages still appear.
irr::core::stringw translated(const char* text, const char* context = nullptr)
{
    if (!translations)
        return irr::core::stringw(text);
    return irr::core::stringw(translations->fribidize(translations->w_gettext(text, context)));
}
} // namespace

LinearWorld::LinearWorld()
{
    // Without a sound manager the pointer stays null, which is why update() and newLap() test it
    // before use.
    if (sfx_manager)
        m_last_lap_sfx = sfx_manager->createSoundSource("last_lap_fanfare");
}

LinearWorld::~LinearWorld()
{
    if (sfx_manager)
        sfx_manager->deleteSFX(m_last_lap_sfx);
}

void LinearWorld::init()
{
    WorldWithRank::init();
    m_last_lap_sfx_played = false;
    m_last_lap_sfx_playing = false;
    // One fresh entry per kart, sized from m_karts, so the karts must exist by now. Karts added
    // later get their entry through info().
    m_kart_info.assign(m_karts.size(), KartInfo());
}

// Grows the list on demand: with 4 entries, asking for index 6 makes 7, the new ones at lap -1.
// Growing may move the entries, so a reference taken earlier must not be used after a call with a
// higher index.
LinearWorld::KartInfo& LinearWorld::info(unsigned int kart_index)
{
    if (kart_index >= m_kart_info.size())
        m_kart_info.resize(kart_index + 1);
    return m_kart_info[kart_index];
}

float LinearWorld::lapLength() const
{
    return QuadGraph::m_quad_graph ? QuadGraph::m_quad_graph->getLapLength() : 0.0f;
}

int LinearWorld::getRaceLaps() const
{
    if (!race_manager)
        return 0;
    const RaceManager::MinorRaceModeType mode = race_manager->getMinorMode();
    // These modes never end by laps. Other methods here compare with exactly 9999, so the value
    // must change in all of them together.
    if (mode == RaceManager::MINOR_MODE_FOLLOW_LEADER || mode == RaceManager::MINOR_MODE_3_STRIKES)
        return 9999;
    return race_manager->getNumLaps();
}

// The lap of -1 before the start line makes the distance negative there: with a lap of 1000, a
// kart at 980 has -1 * 1000 + 980 = -20, and 3 once it is past the line on lap 0. The value thus
// keeps rising across the line, which the ranking relies on.
void LinearWorld::updateOverallDistance(unsigned int kart_index)
{
    KartInfo& kart_info = info(kart_index);
    kart_info.m_overall_distance =
        kart_info.m_race_lap * lapLength() + kart_info.m_track_sector.getDistanceFromStart();
}

void LinearWorld::reset()
{
    WorldWithRank::reset();
    m_last_lap_sfx_played = false;
    m_last_lap_sfx_playing = false;
    const float lap_length = lapLength();
    // Finds the kart furthest behind the line. With a lap of 1000 and karts at 980 and 960 the
    // minimum is 960, and m_distance_increase becomes 1000 - 960 + 5 = 45.
    float min_distance = lap_length;
    for (unsigned int i = 0; i < m_karts.size(); i++)
    {
        KartInfo& kart_info = info(i);
        kart_info.reset();
        if (QuadGraph::m_quad_graph)
            kart_info.m_track_sector.update(m_karts[i]->getXYZ());
        min_distance = std::min(min_distance, kart_info.m_track_sector.getDistanceFromStart());
    }
    // The karts stand behind the line, near the end of the lap: the distance they still drive to
    // the line counts for their average speed.
    m_distance_increase = lap_length - std::min(min_distance, lap_length) + 5.0f;
    if (m_distance_increase < 0.0f)
        m_distance_increase = 1.0f;
    // The overall distances are all 0 here, so karts still racing are ordered by their initial
    // position, the tie rule of updateRacePosition().
    updateRacePosition();
}

// The order matters: sectors and distances are refreshed first, then the ranking reads them, and
// the finish estimates follow because they may fall back on the kart's new position. The ranking
// therefore sees the estimate of the previous update.
void LinearWorld::update(float dt)
{
    WorldWithRank::update(dt);
    // Once the fanfare has ended, the music that newLap() turned down goes back to its own gain.
    if (m_last_lap_sfx_playing && m_last_lap_sfx && m_last_lap_sfx->getStatus() != SFXBase::SFX_PLAYING)
    {
        if (music_manager && music_manager->getCurrentMusic())
        {
            MusicInformation* music = music_manager->getCurrentMusic();
            music->volumeMusic(music->getGain());
        }
        m_last_lap_sfx_playing = false;
    }
    for (unsigned int i = 0; i < m_karts.size(); i++)
    {
        // A kart in an animation, such as a rescue, keeps its last sector and distance, so being
        // carried about does not change its rank.
        if (m_karts[i]->getKartAnimation())
            continue;
        if (QuadGraph::m_quad_graph)
            info(i).m_track_sector.update(m_karts[i]->getXYZ());
        updateOverallDistance(i);
    }
    updateTrack(dt);
    updateRacePosition();
    // Laps count from 0, so the last of 3 laps is 2.
    const int last_lap = getRaceLaps() == 9999 ? 9998 : getRaceLaps() - 1;
    for (unsigned int i = 0; i < m_karts.size(); i++)
    {
        AbstractKart* kart = m_karts[i];
        if (kart->hasFinishedRace() || kart->isEliminated())
            continue;
        if (info(i).m_race_lap == last_lap)
            info(i).m_estimated_finish = estimateFinishTimeForKart(kart);
        checkForWrongDirection(i);
    }
}

// Counts the lap, then shows messages, ranks, finishes the kart if it is done, and checks for a
// fastest lap. A kart that has already finished only has its controller told; its lap and times
// stay as they were.
void LinearWorld::newLap(unsigned int kart_index)
{
    KartInfo& kart_info = info(kart_index);
    AbstractKart* kart = m_karts[kart_index];
    if (kart->hasFinishedRace())
    {
        if (kart->getController())
            kart->getController()->newLap(kart_info.m_race_lap);
        return;
    }
    const int laps = getRaceLaps();
    // The count stops at the number of laps. The distance is recomputed at once so that the
    // ranking below already uses the new lap.
    if (kart_info.m_race_lap < laps)
    {
        kart_info.m_race_lap++;
        kart_info.m_time_at_last_lap = getTime();
        updateOverallDistance(kart_index);
    }
    const irr::video::SColor lap_color(255, 210, 100, 50);
    if (raceHasLaps())
    {
        if (kart_info.m_race_lap + 1 == laps)
        {
            if (m_race_gui)
                m_race_gui->addMessage(translated("Final lap!"), kart, 3.0f, lap_color, true, false);
            // Only the first kart to reach the last lap sets off the fanfare. The test for lap 1
            // keeps a one-lap race from playing it when the karts first cross the start line.
            if (!m_last_lap_sfx_played && kart_info.m_race_lap >= 1)
            {
                if (UserConfigParams::m_music)
                {
                    if (m_last_lap_sfx)
                        m_last_lap_sfx->play();
                    m_last_lap_sfx_played = true;
                    m_last_lap_sfx_playing = true;
                    if (music_manager && music_manager->getCurrentMusic() &&
                        music_manager->getMasterMusicVolume() > 0.2f)
                        music_manager->getCurrentMusic()->setTemporaryVolume(0.2f);
                }
                else
                {
                    // Marked as played even with music off, so that switching music on later does
                    // not bring a late fanfare.
                    m_last_lap_sfx_played = true;
                }
            }
        }
        else if (kart_info.m_race_lap > 0 && kart_info.m_race_lap + 1 < laps)
        {
            irr::core::stringw message =
                // I18N: race message when a kart starts a new lap; %i is the number of the lap
                StringUtils::insertValues(translated("Lap %i"), kart_info.m_race_lap + 1);
            if (m_race_gui)
                m_race_gui->addMessage(message, kart, 3.0f, lap_color, true, false);
        }
    }
    // Must come before finishedRace(), because a finished kart keeps the position it has.
    updateRacePosition();

    // In a race of 3 laps the fourth crossing brings m_race_lap from 2 to 3 and ends the race, the
    // first crossing having only started lap 0. A network client does not finish the kart here.
    const bool all_laps = laps == 9999 ? kart_info.m_race_lap > 9998 : kart_info.m_race_lap >= laps;
    if (all_laps && raceHasLaps() &&
        !(network_manager && network_manager->getMode() == NetworkManager::NW_CLIENT))
        kart->finishedRace(getTime());

    // The first lap counts from clock 0, not from the start line: crossings at 2, 62 and 120
    // seconds give laps of 62 and 58. This has to be read before m_lap_start_time is overwritten
    // below.
    const float lap_time = kart_info.m_race_lap == 1 ? getTime() : getTime() - kart_info.m_lap_start_time;
    if (lap_time < m_fastest_lap && raceHasLaps() && kart_info.m_race_lap > 0)
    {
        m_fastest_lap = lap_time;
        if (m_race_gui)
        {
            irr::core::stringw text = StringUtils::insertValues(
                // I18N: race message: the new fastest lap; the first %s is the lap time, the second the kart's name
                translated("%s by %s", "fastest_lap"), StringUtils::timeToString(lap_time), kart->getName());
            m_race_gui->addMessage(text, nullptr, 3.0f, irr::video::SColor(255, 255, 255, 255), false, false);
            m_race_gui->addMessage(translated("New fastest lap"), nullptr, 3.0f,
                                   irr::video::SColor(255, 255, 255, 255), false, false);
        }
    }
    kart_info.m_lap_start_time = getTime();
    if (kart->getController())
        kart->getController()->newLap(kart_info.m_race_lap);
}

// A kart's position is 1 plus the number of karts ahead of it. Finished karts count as ahead of
// those still racing and eliminated ones are left out: with distances 500 and 700 and one finished
// kart, the two get positions 3 and 2. Equal distances go by initial position, so two karts do not
// share a rank.
void LinearWorld::updateRacePosition()
{
    beginSetKartPositions();
    const unsigned int n = getNumKarts();
    const int last_lap = getRaceLaps() == 9999 ? 9998 : getRaceLaps() - 1;
    for (unsigned int i = 0; i < n; i++)
    {
        AbstractKart* kart = m_karts[i];
        if (kart->isEliminated() || kart->hasFinishedRace())
        {
            setKartPosition(i, (unsigned int)kart->getPosition());
            continue;
        }
        const float distance = info(i).m_overall_distance;
        unsigned int position = 1;
        for (unsigned int j = 0; j < n; j++)
        {
            if (j == i || m_karts[j]->isEliminated())
                continue;
            if (m_karts[j]->hasFinishedRace())
            {
                position++;
                continue;
            }
            const float other = info(j).m_overall_distance;
            if (other > distance ||
                (other == distance && m_karts[j]->getInitialPosition() < kart->getInitialPosition()))
                position++;
        }
        setKartPosition(i, position);

        // Position 1 is only possible here while no kart has finished. An estimate of -1 means
        // none has been made yet. The flag is set even when no music is loaded, so the switch is
        // tried once.
        if (!m_faster_music_active && info(i).m_race_lap == last_lap && position == 1 &&
            useFastMusicNearEnd() && info(i).m_estimated_finish > 0.0f &&
            info(i).m_estimated_finish - getTime() < 30.0f)
        {
            if (music_manager && music_manager->getCurrentMusic())
                music_manager->getCurrentMusic()->switchToFastMusic();
            m_faster_music_active = true;
        }
    }
    endSetKartPositions();
}

// Assumes the kart keeps its average speed so far. With 3 laps of 1000, an increase of 45 and 2205
// driven after 90 seconds, the speed is 2250 / 90 = 25, and the remaining 795 take 31.8 seconds,
// giving 121.8.
float LinearWorld::estimateFinishTimeForKart(AbstractKart* kart)
{
    const KartInfo& kart_info = info(kart->getWorldKartId());
    float full_distance = getRaceLaps() * lapLength();
    if (full_distance == 0.0f)
        full_distance = 1.0f;
    // Already past the full distance: a time just after now, spread by initial position so that
    // karts differ.
    if (kart_info.m_overall_distance > full_distance)
        return getTime() + kart->getInitialPosition();
    const float time = getTime();
    float average_speed = 1.0f;
    if (time != 0.0f)
    {
        average_speed = (m_distance_increase + kart_info.m_overall_distance) / time;
        // A kart that has hardly moved would give a huge or negative time. Adding the position to
        // the cap keeps such karts in their current order.
        if (average_speed < 0.01f)
            return kart->getPosition() + 5940.0f;
    }
    const float estimate = (full_distance - kart_info.m_overall_distance) / average_speed + time;
    return estimate > 5940.0f ? kart->getPosition() + 5940.0f : estimate;
}

// Warns when a player's heading is more than 120 degrees off the direction to the next node while
// the kart moves forwards.
void LinearWorld::checkForWrongDirection(unsigned int kart_index)
{
    AbstractKart* kart = m_karts[kart_index];
    if (!kart->getController() || !kart->getController()->isPlayerController())
        return;
    const TrackSector& sector = info(kart_index).m_track_sector;
    if (!sector.isOnRoad() || kart->getKartAnimation() || !QuadGraph::m_quad_graph)
        return;
    const int node_index = sector.getCurrentGraphNode();
    if (node_index < 0 || (unsigned int)node_index >= QuadGraph::m_quad_graph->getNumNodes())
        return;
    const GraphNode& node = QuadGraph::m_quad_graph->getNode((unsigned int)node_index);
    // At a fork there is no single right direction, and without a successor there is none at all.
    if (node.getNumberOfSuccessors() > 1 || node.getNumberOfSuccessors() == 0)
        return;
    float difference = kart->getHeading() - node.getAngleToSuccessor(0);
    // Brings the difference back within half a turn: headings of 170 and -170 degrees differ by
    // 340, which becomes -20. One correction is enough as long as both angles lie within half a
    // turn of zero.
    if (difference < -M_PI)
        difference += 2 * M_PI;
    else if (difference > M_PI)
        difference -= 2 * M_PI;
    // Driving forwards (the kart's own forward velocity) while facing against the track.
    if ((difference > 2 * M_PI / 3 || difference < -2 * M_PI / 3) && kart->getVelocityLC().getZ() > 0.0f &&
        !kart->hasFinishedRace() && m_race_gui)
    {
        m_race_gui->addMessage(translated("WRONG WAY!"), kart, -1.0f, irr::video::SColor(255, 255, 255, 255),
                               true, true);
    }
}

// Each driveline node is a rescue position, so the indices used by the two methods below are node
// indices.
unsigned int LinearWorld::getNumberOfRescuePositions() const
{
    return QuadGraph::m_quad_graph ? QuadGraph::m_quad_graph->getNumNodes() : 0;
}

int LinearWorld::getRescuePositionIndex(AbstractKart* kart)
{
    TrackSector& sector = info(kart->getWorldKartId()).m_track_sector;
    // This changes the kart's sector before the node is read, so the method is not a mere query.
    sector.rescue();
    return sector.getCurrentGraphNode();
}

// Needs a driveline and an index below getNumberOfRescuePositions(). The kart is set on the node's
// centre, facing its first successor.
btTransform LinearWorld::getRescueTransform(unsigned int index) const
{
    const GraphNode& node = QuadGraph::m_quad_graph->getNode(index);
    btTransform pos;
    pos.setOrigin(node.getCenter());
    pos.setRotation(btQuaternion(btVector3(0, 1, 0),
                                 node.getNumberOfSuccessors() > 0 ? node.getAngleToSuccessor(0) : 0.0f));
    return pos;
}

int LinearWorld::getKartLaps(unsigned int kart_index) const
{
    return kart_index < m_kart_info.size() ? m_kart_info[kart_index].m_race_lap : -1;
}

TrackSector& LinearWorld::getTrackSector(unsigned int kart_index)
{
    return info(kart_index).m_track_sector;
}

int LinearWorld::getSectorForKart(const AbstractKart* kart) const
{
    const unsigned int id = kart->getWorldKartId();
    // Being const, this cannot add an entry as info() does, so an unknown kart gives -1.
    return id < m_kart_info.size() ? m_kart_info[id].m_track_sector.getCurrentGraphNode() : -1;
}

float LinearWorld::getDistanceDownTrackForKart(unsigned int kart_index)
{
    return info(kart_index).m_track_sector.getDistanceFromStart();
}

float LinearWorld::getDistanceToCenterForKart(unsigned int kart_index)
{
    return info(kart_index).m_track_sector.getDistanceToCenter();
}

// The first pass finds the highest lap and the earliest time at which a kart began it; the second
// writes each kart's text and colour against that.
void LinearWorld::getKartsDisplayInfo(std::vector<KartDisplayInfo>* display)
{
    const unsigned int n = getNumKarts();
    display->assign(n, KartDisplayInfo());
    int leader_lap = -1;
    float leader_time = -1.0f;
    for (unsigned int i = 0; i < n; i++)
    {
        KartDisplayInfo& entry = (*display)[i];
        entry.m_color = irr::video::SColor(255, 255, 255, 255);
        entry.m_lap = -1;
        if (m_karts[i]->isEliminated())
            continue;
        entry.m_lap = info(i).m_race_lap;
        if (entry.m_lap > leader_lap)
        {
            leader_lap = entry.m_lap;
            leader_time = info(i).m_time_at_last_lap;
        }
        else if (entry.m_lap == leader_lap && info(i).m_time_at_last_lap < leader_time)
        {
            leader_time = info(i).m_time_at_last_lap;
        }
    }
    const int laps = getRaceLaps();
    for (unsigned int i = 0; i < n; i++)
    {
        KartDisplayInfo& entry = (*display)[i];
        const KartInfo& kart_info = info(i);
        // No text until some kart has completed a lap. After that it shows for 5 seconds from a
        // crossing, and for as long as a kart is on another lap than the leader.
        if (leader_lap > 0 && raceHasLaps() &&
            (getTime() - kart_info.m_time_at_last_lap < 5.0f || kart_info.m_race_lap != leader_lap))
        {
            if (m_karts[i]->getPosition() == 1)
            {
                entry.m_text =
                    irr::core::stringw(L" ") +
                    irr::core::stringw(StringUtils::timeToString(kart_info.m_time_at_last_lap).c_str());
            }
            else
            {
                // A kart on the leader's lap shows a fixed gap: 62.5 against 60 gives 2.5 seconds.
                // One still behind is measured against the clock, so its gap keeps growing until
                // it crosses.
                const float time =
                    kart_info.m_race_lap == leader_lap ? kart_info.m_time_at_last_lap : getTime();
                entry.m_text = irr::core::stringw(L"+") +
                               irr::core::stringw(StringUtils::timeToString(time - leader_time).c_str());
            }
        }
        const int lap = kart_info.m_race_lap;
        if (lap >= laps)
        {
            entry.m_color = irr::video::SColor(255, 255, 0, 0);
        }
        else if (lap >= 0 && laps > 1)
        {
            // Fades from white to red over the race: with 3 laps, lap 0 gives 255, lap 1 gives 127
            // and lap 2 gives 0. The test for more than one lap avoids dividing by zero.
            const int value = (int)(255 * (1.0f - (float)lap / (float)(laps - 1)));
            entry.m_color = irr::video::SColor(255, 255, value, value);
        }
    }
}
