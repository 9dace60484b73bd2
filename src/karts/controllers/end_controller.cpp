// EndController: drives a kart on slowly after it finished the race.
#include "karts/controllers/end_controller.hpp"

#include "graphics/material.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/max_speed.hpp"
#include "karts/rescue_animation.hpp"
#include "race/linear_world.hpp"
#include "race/race_manager.hpp"
#include "states_screens/race_result_gui.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad_graph.hpp"

#include <algorithm>
#include <cmath>

namespace
{
// Easter egg mode is not counted here, so the constructor still builds path tables for it, and
// update() tests for that mode separately. Without a race manager the answer is false.
bool isArena()
{
    if (!race_manager)
        return false;
    const RaceManager::MinorRaceModeType mode = race_manager->getMinorMode();
    return mode == RaceManager::MINOR_MODE_3_STRIKES || mode == RaceManager::MINOR_MODE_SOCCER;
}
} // namespace

EndController::EndController(AbstractKart* kart, StateManager::ActivePlayer* player, Controller* previous)
    : AIBaseController(kart, player), m_previous_controller(previous)
{
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    if (!isArena() && graph)
    {
        // A fixed path: always the first successor, ai-ignore quads included.
        const unsigned int n = graph->getNumNodes();
        // Zero everywhere matches the getSuccessor(0) choice below, so both tables describe the
        // same path.
        m_successor_index.assign(n, 0);
        // -1 marks a node without a successor; handleSteering() and findNonCrashingPoint() test
        // for it before using the entry as an index.
        m_next_node_index.assign(n, -1);
        for (unsigned int i = 0; i < n; i++)
            if (graph->getNode(i).getNumberOfSuccessors() > 0)
                m_next_node_index[i] = graph->getNode(i).getSuccessor(0);
        // Each node gets ten entries, starting with its successor. Where the path ends, the last
        // node repeats: with 0 to 1 to 2 and nothing after 2, node 0 gets 1, 2, 2, 2 and so on.
        m_all_look_aheads.assign(n, std::vector<int>());
        for (unsigned int i = 0; i < n; i++)
        {
            int current = (int)i;
            for (int j = 0; j < 10; j++)
            {
                const int following = m_next_node_index[(size_t)current];
                if (following >= 0)
                    current = following;
                m_all_look_aheads[i].push_back(current);
            }
        }
    }
    reset();
    m_kart->setSlowdown(MaxSpeed::SLOW_DOWN_AI, 0.3f, 2.0f);
    if (previous)
        m_controller_name = previous->getControllerName();
}

void EndController::reset()
{
    AIBaseController::reset();
    m_time_since_stuck = 0.0f;
    m_track_node = QuadGraph::UNKNOWN_SECTOR;
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    if (!isArena() && graph)
    {
        // The road search comes first; the out-of-road search is the fallback for a kart that
        // stands on no quad.
        graph->findRoadSector(m_kart->getXYZ(), &m_track_node);
        if (m_track_node == QuadGraph::UNKNOWN_SECTOR)
            m_track_node = graph->findOutOfRoadSector(m_kart->getXYZ());
    }
}

void EndController::action(PlayerAction action, int /*value*/)
{
    if (action != PA_FIRE || !World::m_world)
        return;
    if (RaceResultGUI* result = dynamic_cast<RaceResultGUI*>(World::m_world->getRaceGUI()))
        result->nextPhase();
}

void EndController::newLap(int lap)
{
    if (m_previous_controller)
        m_previous_controller->newLap(lap);
}

void EndController::update(float dt)
{
    KartControl& controls = m_kart->getControls();
    controls.m_accel = 1.0f;
    controls.m_brake = false;
    controls.m_nitro = false;
    controls.m_look_back = false;
    AIBaseController::update(dt);

    const RaceManager::MinorRaceModeType mode =
        race_manager ? race_manager->getMinorMode() : RaceManager::MINOR_MODE_NORMAL_RACE;
    if (isArena() || mode == RaceManager::MINOR_MODE_EASTER_EGG)
    {
        // This overrides the full throttle set above. The brake is let go once the speed is zero
        // or negative. Returning here also skips handleRescue(), which would otherwise take the
        // halted kart for a stuck one.
        controls.m_accel = 0.0f;
        controls.m_brake = m_kart->getSpeed() > 0.0f;
        return;
    }
    handleSteering(dt);
    handleRescue(dt);

    const Material* material = m_kart->getMaterial();
    // The slowdown is written again each frame under the same category, so leaving a zipper brings
    // back the constructor's values.
    if (material && material->isZipper())
        m_kart->setSlowdown(MaxSpeed::SLOW_DOWN_AI, 1.0f, 0.0f);
    else
        m_kart->setSlowdown(MaxSpeed::SLOW_DOWN_AI, 0.3f, 2.0f);
}

// Counts uninterrupted time below speed 2; a single frame that fails the test sets the count back
// to zero. Waiting for the start and a running animation do not count. With dt at 0.5, four slow
// frames reach exactly 2.0 and the fifth starts the rescue.
void EndController::handleRescue(float dt)
{
    if (m_kart->getSpeed() < 2.0f && !m_kart->getKartAnimation() && World::m_world &&
        World::m_world->getPhase() > WorldStatus::PHASE_SET)
    {
        m_time_since_stuck += dt;
        if (m_time_since_stuck > 2.0f)
        {
            // The kart owns the animation, so nothing is deleted here.
            new RescueAnimation(m_kart, false);
            m_time_since_stuck = 0.0f;
        }
        return;
    }
    m_time_since_stuck = 0.0f;
}

void EndController::handleSteering(float dt)
{
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    LinearWorld* world = dynamic_cast<LinearWorld*>(World::m_world);
    // The order matters: the unknown sector and the table size are ruled out before the node is
    // used as an index. The tables are empty if the constructor skipped them.
    if (!graph || !world || m_track_node == QuadGraph::UNKNOWN_SECTOR ||
        m_next_node_index.size() != graph->getNumNodes() || m_next_node_index[(size_t)m_track_node] < 0)
    {
        // Nothing to follow: roll straight on.
        AIBaseController::setSteering(0.0f, dt);
        return;
    }
    const int next = m_next_node_index[(size_t)m_track_node];
    Vec3 aim;
    const float to_center = world->getDistanceToCenterForKart(m_kart->getWorldKartId());
    // Half a unit of tolerance beyond the road's edge: with a path width of 10, a kart more than
    // 5.5 from the centre heads straight for the next node instead of searching for a far point.
    if (std::fabs(to_center) > 0.5f * graph->getNode((unsigned int)m_track_node).getPathWidth() + 0.5f)
        aim = graph->getNode((unsigned int)next).getCenter();
    else
        findNonCrashingPoint(&aim);
    AIBaseController::setSteering(steerToPoint(aim), dt);
}

// Looks for a distant aim point so that the kart cuts smoothly through bends. It tests the
// straight line to ever further nodes and settles on the last target before that line leaves the
// road. The caller must have checked that the current node has a successor.
void EndController::findNonCrashingPoint(Vec3* result)
{
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    int target = m_next_node_index[(size_t)m_track_node];
    const Vec3 xyz = m_kart->getXYZ();
    // A wide closed driveline may never take a sample point off the road: at most 100 nodes ahead.
    for (int pass = 0; pass < 100; pass++)
    {
        const int following = m_next_node_index[(size_t)target];
        if (following < 0)
            break;
        const GraphNode& next = graph->getNode((unsigned int)following);
        Vec3 d = next.getCenter() - xyz;
        // Length ignores height, so after the division one unit of d covers one unit of ground
        // even on a slope.
        const float length = std::sqrt(d.getX() * d.getX() + d.getZ() * d.getZ());
        // At least 3, so the loop below tests one sample or more even for a near node. A length of
        // 10 and a kart length of 2 give 5 steps, with samples at 4, 6 and 8.
        const int steps = std::max(3, (int)(length / m_kart_length));
        if (length > 0.0f)
            d = d / length;
        const GraphNode& target_node = graph->getNode((unsigned int)target);
        for (int i = 2; i < steps; i++)
        {
            const Vec3 p = xyz + d * (m_kart_length * (float)i);
            Vec3 track;
            graph->spatialToTrack(&track, p, target);
            // Half the kart's width is added so that its side, not just its middle, stays on the
            // road: with a path width of 10 and a kart width of 1.5, a sample fails beyond 4.25
            // from the centre.
            if (std::fabs(track.getX()) + 0.5f * m_kart_width > 0.5f * target_node.getPathWidth())
            {
                *result = target_node.getCenter();
                return;
            }
        }
        target = following;
    }
    *result = graph->getNode((unsigned int)target).getCenter();
}
