// ProfileWorld: a race of computer-driven karts run for timing, with or without graphics.
#include "race/profile_world.hpp"

#include "graphics/camera.hpp"
#include "graphics/irr_driver.hpp"
#include "karts/controllers/controller.hpp"
#include "karts/kart_with_stats.hpp"
#include "main_loop.hpp"
#include "network/network_manager.hpp"
#include "race/kart_factory.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/track.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <map>
#include <stdexcept>
#include <vector>

// Runs a race whose karts are all created for computer drivers and measures frame rate, scene load
// and kart statistics. One of the two setters puts the mode and its limit into static fields; it
// must run before the race starts, because the race manager looks at the mode when it picks the
// world and the constructor takes the lap count. reset clears the counters, update adds to them
// once per frame, and isRaceOver compares the race with the limit. enterRaceOverState first
// completes the missing finish times, then prints report and asks the main loop to stop.
int ProfileWorld::m_profile_mode = ProfileWorld::PROFILE_NONE;
int ProfileWorld::m_num_laps = 0;
float ProfileWorld::m_time = 0.0f;
bool ProfileWorld::m_no_graphics = false;

namespace
{
/** printf into a std::string. */
void appendf(std::string* out, const char* format, ...)
{
    // One call adds at most 1023 characters, because vsnprintf cuts what does not fit. The report
    // is therefore put together from many short calls, and its fixed header lines are appended
    // directly.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    out->append(buffer);
}

// Milliseconds from the graphics device's timer. Without a device it is 0 at both ends of the
// race, so report sees 0 seconds and prints a frame rate of 0 instead of dividing.
uint32_t realTime()
{
    return irr_driver && irr_driver->getDevice() ? irr_driver->getDevice()->getTimer()->getRealTime() : 0;
}

// A kart can be without a controller when the factory returned none in createKart; such karts
// share the group "none" in the report.
std::string controllerName(const AbstractKart* kart)
{
    const Controller* controller = kart->getController();
    return controller ? controller->getControllerName() : std::string("none");
}
/** Counts the visible nodes below `node` into `counts` (see ProfileWorld::countSceneNodes). */
void countNodes(irr::scene::ISceneManager* scene, irr::video::IVideoDriver* driver,
                irr::scene::ISceneNode* node, ProfileWorld::NodeCounts* counts)
{
    using namespace irr::scene;
    // The loop starts at the children, so the node passed in (the root on the first call) is not
    // counted itself.
    for (ISceneNode* child : node->getChildren())
    {
        // An invisible node is left out with its whole subtree, since the recursion below is
        // skipped too.
        if (!child->isVisible())
            continue;
        // The breaks in this switch leave the switch and not the loop, so control still reaches
        // the recursion at the end for cameras, lights and culled nodes.
        switch (child->getType())
        {
        case ESNT_CAMERA:
        case ESNT_LIGHT:
        case ESNT_EMPTY:
        case ESNT_DUMMY_TRANSFORMATION:
            break;
        case ESNT_PARTICLE_SYSTEM:
            if (scene->isCulled(child))
                counts->m_culled++;
            else
                counts->m_effects++;
            break;
        default:
        {
            if (scene->isCulled(child))
            {
                counts->m_culled++;
                break;
            }
            // A node adds at most 1 to each kind, however many materials it has: with two solid
            // materials and one transparent it counts once as solid and once as transparent. A
            // node without materials adds to neither.
            bool solid = false, transparent = false;
            for (irr::u32 i = 0; i < child->getMaterialCount(); i++)
            {
                // The conditional chooses which of the two flags is set. A material type without a
                // renderer counts as solid.
                irr::video::IMaterialRenderer* renderer =
                    driver->getMaterialRenderer((irr::u32)child->getMaterial(i).MaterialType);
                (renderer && renderer->isTransparent() ? transparent : solid) = true;
            }
            counts->m_solid += solid ? 1 : 0;
            counts->m_transparent += transparent ? 1 : 0;
            break;
        }
        }
        // Children are drawn (or culled) on their own, whatever happened to their parent.
        countNodes(scene, driver, child, counts);
    }
}
} // namespace

ProfileWorld::NodeCounts ProfileWorld::countSceneNodes(irr::scene::ISceneManager* scene,
                                                       irr::video::IVideoDriver* driver)
{
    NodeCounts counts;
    // With a scene or a driver missing, the counts stay at their initial zeros.
    if (scene && driver)
        countNodes(scene, driver, scene->getRootSceneNode(), &counts);
    return counts;
}

void ProfileWorld::setProfileModeTime(float t)
{
    m_profile_mode = PROFILE_TIME;
    // The lap count is set far beyond what the time allows, so that the clock ends the race and
    // not the laps. enterRaceOverState puts a realistic count in its place.
    m_num_laps = 99999;
    m_time = t;
}

void ProfileWorld::setProfileModeLaps(int laps)
{
    m_profile_mode = PROFILE_LAPS;
    m_num_laps = laps;
}

ProfileWorld::ProfileWorld()
{
    // The lap count goes to the race manager here because this constructor runs before the race
    // manager calls init and reset on the new world.
    race_manager->setNumLocalPlayers(0);
    race_manager->setNumLaps(m_num_laps);
    setPhase(PHASE_RACE);
    m_frame_count = 0;
    m_start_time = realTime();
}

ProfileWorld::~ProfileWorld()
{
    // Clearing the mode lets the race manager choose the world by race mode again. The lap count
    // and the time keep their values.
    m_profile_mode = PROFILE_NONE;
}

void ProfileWorld::reset()
{
    // The base reset comes first, so that the phase set after it is the one that stays.
    StandardRace::reset();
    // No ready-set-go: the karts drive from the first frame.
    setPhase(PHASE_RACE);
    // The race manager calls reset after init, so the time spent on loading is not part of the
    // measured frames and seconds.
    m_frame_count = 0;
    m_num_triangles = m_num_culls = m_num_solid = m_num_transparent = m_num_trans_effect = m_num_calls = 0;
    m_start_time = realTime();
}

AbstractKart* ProfileWorld::createKart(const std::string& kart_ident, int index, int /*local_player_id*/,
                                       int /*global_player_id*/, RaceManager::KartType /*type*/)
{
    // The profiling race counts laps along the driveline: an arena or a soccer field has none,
    // so its karts could never finish.
    if (!QuadGraph::m_quad_graph || QuadGraph::m_quad_graph->getNumNodes() == 0)
        throw std::runtime_error("Profiling needs a race track with a driveline; '" + m_track->getIdent() +
                                 "' has none");
    // Both exceptions in this method end up in the race manager's startNextRace, which deletes the
    // world and shows their text as a message.
    if (index < 0 || (unsigned int)index >= m_track->getNumberOfStartPositions())
    {
        std::fprintf(stderr, "No start position for kart %i\n", index);
        throw std::runtime_error("No start position for kart " + std::to_string(index));
    }
    const btTransform& start = m_track->getStartTransform((unsigned int)index);
    // The index counts from 0 and the initial position from 1, so kart 0 starts in position 1.
    KartWithStats* kart = new KartWithStats(kart_ident, (unsigned int)index, index + 1, start);
    // Every kart is computer-driven, whatever kind of kart was asked for.
    kart->init(RaceManager::KT_AI);
    if (Controller* controller = KartFactory::createAIController(kart))
        kart->setController(controller);
    // The view follows the last kart.
    if ((unsigned int)index + 1 == race_manager->getNumberOfKarts() && !m_no_graphics)
        Camera::m_all_cameras.push_back(new Camera((int)Camera::m_all_cameras.size(), kart));
    return kart;
}

// In time mode the clock must have gone past the limit; being equal to it is not enough. With the
// mode switched off the race does not end by itself.
bool ProfileWorld::isRaceOver()
{
    if (m_profile_mode == PROFILE_TIME)
        return getTime() > m_time;
    if (m_profile_mode == PROFILE_LAPS)
        return race_manager->getFinishedKarts() == race_manager->getNumberOfKarts();
    return false;
}

void ProfileWorld::update(float dt)
{
    StandardRace::update(dt);
    // Frames are counted before the check below, so the frame rate is also measured without
    // graphics.
    m_frame_count++;
    if (m_no_graphics || !irr_driver || !irr_driver->getVideoDriver() || !irr_driver->getSceneManager())
        return;
    m_num_triangles += irr_driver->getVideoDriver()->getPrimitiveCountDrawn(0) / 1000;
    const NodeCounts counts = countSceneNodes(irr_driver->getSceneManager(), irr_driver->getVideoDriver());
    m_num_culls += counts.m_culled;
    m_num_solid += counts.m_solid;
    m_num_transparent += counts.m_transparent;
    m_num_trans_effect += counts.m_effects;
    // A node with both solid and transparent materials adds 2 here, once for each kind.
    m_num_calls += counts.m_solid + counts.m_transparent + counts.m_effects;
}

void ProfileWorld::enterRaceOverState()
{
    // The order matters here: the lap count is corrected first, then the unfinished karts get
    // their estimates, and the report comes last because it reads the finish times.
    const unsigned int num_karts = getNumKarts();
    if (m_profile_mode == PROFILE_TIME)
    {
        // Unfinished karts are estimated to the end of the lap they drive.
        int max_laps = -2;
        for (unsigned int i = 0; i < num_karts; i++)
            max_laps = std::max(max_laps, getKartLaps(i));
        // If the leading kart's lap count is 3, the race becomes one of 4 laps, in place of the
        // 99999 from setProfileModeTime.
        race_manager->setNumLaps(max_laps + 1);
    }
    // This calls the version in WorldStatus directly, so overrides in the classes between it and
    // this one do not run.
    WorldStatus::enterRaceOverState();
    for (unsigned int i = 0; i < num_karts; i++)
    {
        AbstractKart* kart = m_karts[i];
        // Finished karts keep their real time, and eliminated ones get no estimate.
        if (!kart->hasFinishedRace() && !kart->isEliminated())
            finishWithEstimate(kart);
    }
    // A LAN server sends the finished race to its clients before the program ends.
    if (network_manager && network_manager->getMode() == NetworkManager::NW_SERVER)
        network_manager->sendRaceResults();
    std::cout << report() << std::flush;
    // The world goes once this frame's update has returned; the program ends after the frame.
    delayedSelfDestruct();
    if (main_loop)
        main_loop->abort();
}

std::string ProfileWorld::report() const
{
    std::string out;
    // The subtraction is unsigned, so the difference stays right when the millisecond counter
    // wraps around once during the race.
    const float seconds = float(realTime() - m_start_time) / 1000.0f;
    appendf(&out, "Number of frames: %d time %f, Average FPS: %f\n", m_frame_count, seconds,
            seconds > 0.0f ? float(m_frame_count) / seconds : 0.0f);
    // With no frame counted the divisor is 1, and the averages come out as the plain sums.
    const float frames = m_frame_count > 0 ? float(m_frame_count) : 1.0f;
    if (!m_no_graphics)
    {
        appendf(&out, "Average # drawn nodes           %f k\n", float(m_num_triangles) / frames);
        appendf(&out, "Average # culled nodes:         %f k\n", float(m_num_culls) / frames);
        appendf(&out, "Average # solid nodes:          %f k\n", float(m_num_solid) / frames);
        appendf(&out, "Average # transparent nodes:    %f\n", float(m_num_transparent) / frames);
        appendf(&out, "Average # transp. effect nodes: %f\n", float(m_num_trans_effect) / frames);
    }
    out += "name,start_position,end_position,time,average_speed,top_speed,skid_time,rescue_time,rescue_count,"
           "brake_count,explosion_time,explosion_count,bonus_count,banana_count,small_nitro_count,"
           "large_nitro_count,bubblegum_count,off_road_count,skid_bonus_count\n";

    const float lap_length = QuadGraph::m_quad_graph ? QuadGraph::m_quad_graph->getLapLength() : 0.0f;
    const int laps = m_profile_mode == PROFILE_LAPS ? race_manager->getNumLaps() : 1;
    const unsigned int num_karts = getNumKarts();
    float min_t = 999999.9f, max_t = 0.0f, sum_t = 0.0f;
    // Starts at 4, the length of the column title "name", so the title fits even when the names
    // are shorter.
    size_t longest_name = 4;
    for (unsigned int i = 0; i < num_karts; i++)
    {
        const AbstractKart* kart = m_karts[i];
        const KartWithStats* stats = dynamic_cast<const KartWithStats*>(kart);
        // Karts without statistics get no row and do not enter the minimum, maximum or sum.
        if (!stats)
            continue;
        const float time = kart->getFinishTime();
        min_t = std::min(min_t, time);
        max_t = std::max(max_t, time);
        sum_t += time;
        // The table names each kart in its rows and the controller in its group's summary.
        longest_name = std::max({longest_name, controllerName(kart).size(), kart->getIdent().size()});
        // In laps mode, 3 laps of 500 units in 75 seconds give 3 * 500 / 75 = 20. A time of 0
        // gives 0 instead of a division by zero.
        const float average_speed = time > 0.0f ? float(laps) * lap_length / time : 0.0f;
        // Kart and controller share the first column, separated by a space; the comma comes after
        // both.
        appendf(&out, "%s %s,", kart->getIdent().c_str(), controllerName(kart).c_str());
        appendf(&out, "%d,%d,%4.2f,", i + 1, kart->getPosition(), time);
        appendf(&out, "%4.2f,%3.2f,%4.2f,%4.2f,%d,%d,%4.2f,%d,%d,%d,%d,%d,%d,%d,%d\n", average_speed,
                stats->getTopSpeed(), stats->getSkiddingTime(), stats->getRescueTime(),
                stats->getRescueCount(), stats->getBrakeCount(), stats->getExplosionTime(),
                stats->getExplosionCount(), stats->getBonusCount(), stats->getBananaCount(),
                stats->getSmallNitroCount(), stats->getLargeNitroCount(), stats->getBubblegumCount(),
                stats->getOffTrackCount(), stats->getSkidBonusCount());
    }
    // With no karts the mean is 0 rather than a division by zero.
    appendf(&out, "min %f  max %f  av %f\n", min_t, max_t, num_karts > 0 ? sum_t / float(num_karts) : 0.0f);

    // One group per controller name, in byte order of the names.
    const int width = int(longest_name) + 1;
    // The kart indices are collected in ascending order, so the rows of a group follow the
    // starting grid.
    std::map<std::string, std::vector<unsigned int>> groups;
    for (unsigned int i = 0; i < num_karts; i++)
        if (dynamic_cast<const KartWithStats*>(m_karts[i]))
            groups[controllerName(m_karts[i])].push_back(i);
    appendf(&out, "\n%-*s", width, "name");
    out += "Strt End  Time    AvSp  Top   Skid  Resc Rsc Brake Expl Exp Itm Ban SNitLNit Bub  Off SkB\n";
    for (const auto& group : groups)
    {
        int position_gain = 0, rescues = 0, brakes = 0, explosions = 0, bonus = 0, bananas = 0, small = 0,
            large = 0, gums = 0, off_track = 0, skid_bonuses = 0;
        float time_sum = 0.0f, skid_sum = 0.0f, rescue_time_sum = 0.0f, explosion_time_sum = 0.0f;
        for (unsigned int i : group.second)
        {
            const AbstractKart* kart = m_karts[i];
            // The static cast is valid because the loop above put into the groups just those karts
            // that passed the dynamic cast.
            const KartWithStats* stats = static_cast<const KartWithStats*>(kart);
            const float time = kart->getFinishTime();
            const float average_speed = time > 0.0f ? float(laps) * lap_length / time : 0.0f;
            appendf(&out, "%-*s", width, kart->getIdent().c_str());
            appendf(&out, "%4d %3d %6.2f ", i + 1, kart->getPosition(), time);
            appendf(&out, " %4.2f %3.2f %6.2f %4.2f %3d %5d %4.2f %3d %3d %3d %3d %3d %3d %5d %3d\n",
                    average_speed, stats->getTopSpeed(), stats->getSkiddingTime(), stats->getRescueTime(),
                    stats->getRescueCount(), stats->getBrakeCount(), stats->getExplosionTime(),
                    stats->getExplosionCount(), stats->getBonusCount(), stats->getBananaCount(),
                    stats->getSmallNitroCount(), stats->getLargeNitroCount(), stats->getBubblegumCount(),
                    stats->getOffTrackCount(), stats->getSkidBonusCount());
            appendf(&out, "nitro %f\n", kart->getEnergy());
            // Places won since the start: from start 5 to finish 2 adds 3, from start 1 to finish
            // 4 subtracts 3.
            position_gain += int(i + 1) - kart->getPosition();
            time_sum += time;
            skid_sum += stats->getSkiddingTime();
            rescue_time_sum += stats->getRescueTime();
            rescues += stats->getRescueCount();
            brakes += stats->getBrakeCount();
            explosion_time_sum += stats->getExplosionTime();
            explosions += stats->getExplosionCount();
            bonus += stats->getBonusCount();
            bananas += stats->getBananaCount();
            small += stats->getSmallNitroCount();
            large += stats->getLargeNitroCount();
            gums += stats->getBubblegumCount();
            off_track += stats->getOffTrackCount();
            skid_bonuses += stats->getSkidBonusCount();
        }
        // At least 1, since a group comes into being when its first kart is added.
        const float count = float(group.second.size());
        out += std::string(size_t(width + 89), '-');
        appendf(&out, "\n%-*s", width, group.first.c_str());
        // The gain is the group's total, printed with its sign. The 13 blanks fill the two speed
        // columns, which have no group value.
        appendf(&out, "%+4d     %6.2f %13s", position_gain, time_sum / count, "");
        // Skidding and rescue time are means per kart, while the event counts are totals: karts
        // with 1 and 2 rescues show 3.
        appendf(&out, "%6.2f %4.2f %3d %5d %4.2f %3d %3d %3d %3d %3d %3d %5d %3d\n\n", skid_sum / count,
                rescue_time_sum / count, rescues, brakes, explosion_time_sum, explosions, bonus, bananas,
                small, large, gums, off_track, skid_bonuses);
    }
    return out;
}
