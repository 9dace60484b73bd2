// SkiddingAI: the default computer driver (throttle, steering, skidding, braking, rescue).
#include "karts/controllers/skidding_ai.hpp"

#include "config/qvr_config.hpp"
#include "graphics/material.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/controllers/ai_properties.hpp"
#include "karts/kart_properties.hpp"
#include "karts/max_speed.hpp"
#include "karts/rescue_animation.hpp"
#include "karts/skidding.hpp"
#include "karts/skidding_properties.hpp"
#include "network/network_manager.hpp"
#include "race/linear_world.hpp"
#include "race/race_manager.hpp"
#include "tracks/quad.hpp"
#include "tracks/quad_graph.hpp"
#include "utils/log.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
/** Steering against a charging skid (as a fraction of full steering) that the skid survives. */
constexpr float kSkidCounterSteer = 0.2f;
} // namespace

// Start-up goes through reset(), so a new driver and a restarted one begin in the same state. The
// superpower is read once here; reset() leaves it alone, as it does the rescue count.
SkiddingAI::SkiddingAI(AbstractKart* kart) : AIBaseController(kart, nullptr)
{
    m_crashes.clear();
    reset();
    m_superpower = race_manager ? race_manager->getAISuperPower() : 0;
    setControllerName("Skidding");
}

const irr::core::stringw& SkiddingAI::getNamePostfix() const
{
    static const irr::core::stringw postfix(L"(default)");
    return postfix;
}

// Puts the per-race state back and locates the kart on the driveline. m_really_collect_item is not
// touched: with m_last_item_random at null, the next item considered draws it anew.
void SkiddingAI::reset()
{
    m_time_since_last_shot = 0.0f;
    m_start_kart_crash_direction = 0;
    m_time_since_stuck = 0.0f;
    m_kart_ahead = nullptr;
    m_distance_ahead = 0.0f;
    m_kart_behind = nullptr;
    m_distance_behind = 0.0f;
    m_current_track_direction = GraphNode::TURN_STRAIGHT;
    m_current_curve_radius = 0.0f;
    m_curve_center = Vec3(0, 0, 0);
    m_item_to_collect = nullptr;
    m_avoid_item_close = false;
    m_skid_probability_state = 0;
    m_last_item_random = nullptr;
    // A negative delay means "not drawn yet". handleRaceStart() draws a value only in that state,
    // so a reset is what gives the next race a new delay.
    m_start_delay = -1.0f;
    AIBaseController::reset();
    m_track_node = QuadGraph::UNKNOWN_SECTOR;
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    if (graph && m_world)
    {
        graph->findRoadSector(m_kart->getXYZ(), &m_track_node);
        if (m_track_node == QuadGraph::UNKNOWN_SECTOR)
        {
            Log::error("SkiddingAI", "Invalid starting position for '%s' - not on track - can be ignored.\n",
                       m_kart->getIdent().c_str());
            // A kart that starts beside the road still gets a node here, so hasNodeOnPath() can
            // succeed and the off-road branch of handleSteering() can bring the kart back.
            m_track_node = graph->findOutOfRoadSector(m_kart->getXYZ());
        }
    }
    AIBaseController::reset();
}

// Gives the position of the chosen successor within the node's own successor list, not a node
// number; it is meant for calls such as getAngleToSuccessor(). A node outside the table yields 0,
// so callers that may meet a node without successors compare the result with
// getNumberOfSuccessors().
unsigned int SkiddingAI::getNextSector(unsigned int node)
{
    return node < m_successor_index.size() ? (unsigned int)m_successor_index[node] : 0;
}

bool SkiddingAI::hasPath() const
{
    return m_world && hasNodeOnPath();
}

// The tests build on one another: the size test makes the table cover the whole graph, the sector
// test keeps the unknown value from being used as an index, and only then is the table read. The
// steering and direction methods index the table with m_track_node unchecked and rely on this
// having returned true.
bool SkiddingAI::hasNodeOnPath() const
{
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    return graph && m_next_node_index.size() == graph->getNumNodes() &&
           m_track_node != QuadGraph::UNKNOWN_SECTOR && m_next_node_index[(size_t)m_track_node] >= 0;
}

// ----------------------------------------------------------------------------------------------
void SkiddingAI::update(float dt)
{
    // The early exits below run from a kart animation over the network client and a pending rescue
    // to a race that has not started. After them each stage reads what an earlier one stored:
    // neighbours, speed cap, path, look-ahead, track direction, and last the controls.
    KartControl& controls = m_kart->getControls();
    controls.m_look_back = false;
    controls.m_nitro = false;
    if (m_kart->getKartAnimation())
        return;
    if (m_superpower == 1)
        handleBossPowerups();
    if (network_manager && network_manager->getMode() == NetworkManager::NW_CLIENT)
    {
        AIBaseController::update(dt);
        return;
    }
    if (m_stuck_trigger_rescue)
    {
        startRescue();
        AIBaseController::update(dt);
        return;
    }
    // Up to and including PHASE_SET only the start delay is decided. It is counted down later, in
    // handleAcceleration(), once the race runs.
    if (!World::m_world || World::m_world->getPhase() <= WorldStatus::PHASE_SET)
    {
        handleRaceStart();
        AIBaseController::update(dt);
        return;
    }
    // Has to run before the speed cap, which is looked up with the m_distance_to_player computed
    // here; the skid and item probabilities use the same value.
    computeNearestKarts();

    // Holds the kart back when it is far ahead of the players; zippers are taken at full speed.
    const Material* material = m_kart->getMaterial();
    if (material && material->isZipper())
        m_kart->setSlowdown(MaxSpeed::SLOW_DOWN_AI, 1.0f, 0.0f);
    else
        m_kart->setSlowdown(MaxSpeed::SLOW_DOWN_AI, m_ai_properties->getSpeedCap().get(m_distance_to_player),
                            0.0f);

    if (!hasPath())
    {
        // No driveline to follow (an arena, or a kart that no node claims): coast towards the
        // nearest node's centre, or brake.
        handleWithoutPath(dt);
        AIBaseController::update(dt);
        return;
    }

    // handleSteering() chooses its branch by the look-ahead result, and doSkid() and
    // handleBraking() read the direction and curve, so both calls must precede the control
    // methods.
    checkCrashes(m_kart->getXYZ());
    determineTrackDirection();

    bool steered = false;
    if (m_ai_properties->handleBomb() && hasBomb() && m_kart_ahead)
    {
        // With a bomb attached the kart tries to reach the one ahead: nitro while the gap is over
        // 10, and also closer in if the other kart is the faster one.
        controls.m_nitro = m_distance_ahead > 10.0f || m_kart_ahead->getSpeed() > m_kart->getSpeed();
        if (m_distance_ahead <= 10.0f)
        {
            Vec3 target = m_kart_ahead->getXYZ();
            const float speed_difference = m_kart->getSpeed() - m_kart_ahead->getSpeed();
            // Aims where the other kart will be when this one catches up. With a gap of 8 and a
            // speed advantage of 4 that takes 2 s, so the target moves by 2 s of the other kart's
            // velocity. Without an advantage there is no catching time, and the division is
            // skipped.
            if (speed_difference > 0.0f)
                target += m_kart_ahead->getVelocity() * (m_distance_ahead / speed_difference);
            setSteering(steerToPoint(target), dt);
            steered = true;
        }
        handleRescue(dt);
    }
    if (!steered)
    {
        // The order matters. The throttle reacts to the brake value left by the previous update,
        // since handleBraking() comes later. handleItems() clears m_fire, so the zipper rules,
        // which set it, must follow, and they also need the new brake value and the
        // m_avoid_item_close found while steering.
        handleAcceleration(dt);
        handleSteering(dt);
        handleItems(dt);
        handleRescue(dt);
        handleBraking();
        if (!controls.m_nitro)
            handleNitroAndZipper();
    }
    // A nitro request from the bomb chase or from handleNitroAndZipper() ends up here, where a
    // held zipper may take its place.
    if (controls.m_nitro)
        useZipperForNitro();
    AIBaseController::update(dt);
}

void SkiddingAI::handleWithoutPath(float dt)
{
    KartControl& controls = m_kart->getControls();
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    const int node = graph ? graph->findOutOfRoadSector(m_kart->getXYZ()) : QuadGraph::UNKNOWN_SECTOR;
    if (node == QuadGraph::UNKNOWN_SECTOR)
    {
        // With no node to aim at, the kart gives up throttle and skidding, and brakes only while
        // it rolls forwards; holding the brake at zero speed is avoided.
        controls.m_accel = 0.0f;
        controls.m_brake = m_kart->getSpeed() > 0.0f;
        controls.m_skid = KartControl::SC_NONE;
        return;
    }
    handleAcceleration(dt);
    // Cleared after handleAcceleration(), so a brake left over from an earlier frame costs one
    // frame of throttle and is then gone.
    controls.m_brake = false;
    const float angle = steerToPoint(graph->getNode((unsigned int)node).getCenter());
    controls.m_skid = KartControl::SC_NONE;
    const float max_steer = m_kart->getMaxSteerAngle();
    // The fraction is written directly instead of through setSteering(), because the skid decision
    // there depends on track direction and curve data that are not updated without a path.
    writeSteerFraction(max_steer != 0.0f ? angle / max_steer : 0.0f, dt);
    handleRescue(dt);
}

// ----------------------------------------------------------------------------------------------
void SkiddingAI::handleRaceStart()
{
    // The method runs in each update before the start, but a delay already drawn is kept;
    // otherwise the value would change from frame to frame.
    if (m_start_delay >= 0.0f)
        return;
    const float min = m_ai_properties->getMinStartDelay();
    const float max = m_ai_properties->getMaxStartDelay();
    // The factor is 1 / 2^31, which maps rand() to 0..1 where RAND_MAX is 2^31 - 1. With a minimum
    // of 0.3, a maximum of 0.5 and a random value of 2^30, the delay is 0.3 + 0.5 * 0.2 = 0.4.
    m_start_delay = min + (float)std::rand() * 4.656613e-10f * (max - min);
    const float false_start = m_superpower == 1 ? 0.0f : m_ai_properties->getFalseStartProbability();
    // The probability is scaled to the range of rand() instead of the other way round: 0.1
    // succeeds for values below about 214.7 million. A probability of 0, as the boss has, never
    // succeeds, not even for a random 0. A false start is played as a longer delay.
    if (false_start * 2147483648.0f > (float)std::rand())
        m_start_delay += qvr_config ? qvr_config->m_penalty_time : 0.0f;
}

// The first rule that applies decides the throttle: start delay, brake, plunger, then the
// configured AI acceleration. The delay is counted down only here, so a path through update() that
// skips this method does not shorten it.
void SkiddingAI::handleAcceleration(float dt)
{
    KartControl& controls = m_kart->getControls();
    if (m_start_delay > 0.0f)
    {
        m_start_delay -= dt;
        controls.m_accel = 0.0f;
        return;
    }
    if (controls.m_brake)
    {
        controls.m_accel = 0.0f;
        return;
    }
    if (m_kart->getBlockedByPlungerTime() > 0.0f)
    {
        // Under a plunger the kart creeps: below half its current maximum speed it gets a little
        // throttle, above it rolls. With a maximum of 20 the limit is 10.
        controls.m_accel = m_kart->getSpeed() < m_kart->getCurrentMaxSpeed() / 2.0f ? 0.05f : 0.0f;
        return;
    }
    controls.m_accel = qvr_config ? qvr_config->m_ai_acceleration : 1.0f;
}

void SkiddingAI::startRescue()
{
    // The pointer is not kept here; while the kart reports an animation, update() returns before
    // any decision and handleRescue() does not count the kart as stuck.
    new RescueAnimation(m_kart, false);
    m_num_rescues++;
}

// Starts a rescue after more than 2 s without a break below speed 2. A single frame at speed 2 or
// more, or with an animation running, sets the timer back to zero, so short stops do not add up.
void SkiddingAI::handleRescue(float dt)
{
    if (m_kart->getSpeed() < 2.0f && !m_kart->getKartAnimation() && World::m_world &&
        World::m_world->getPhase() > WorldStatus::PHASE_SET)
    {
        m_time_since_stuck += dt;
        if (m_time_since_stuck > 2.0f)
        {
            startRescue();
            m_time_since_stuck = 0.0f;
        }
        return;
    }
    m_time_since_stuck = 0.0f;
}

// ----------------------------------------------------------------------------------------------
void SkiddingAI::checkCrashes(const Vec3& pos)
{
    // Cleared before the standstill exit below, so a stopped kart does not keep reporting a crash
    // from an earlier frame.
    m_crashes.clear();
    // Slipstream use: the kart drawn behind would be an obstacle. The slipstream is not part of
    // the kart yet (getSlipstream is null), so there is nothing to read here.
    Vec3 vel = m_kart->getVelocity();
    // The look-ahead is horizontal: a falling or jumping kart must not have its step direction
    // tilted. The zero test after it also protects the divisions by speed.
    vel.setY(0.0f);
    const float speed = vel.length();
    if (speed == 0.0f)
        return;
    const float forward = m_kart->getVelocityLC().getZ();
    // The distance looked ahead grows with speed, in kart lengths. At forward speed 20 and length
    // 2 the quotient is 10, giving 15 steps, so the loop tests points 1 to 14, up to 28 ahead.
    // Quotients below 2, including those when reversing, give 7 steps.
    int steps = (int)(forward / m_kart_length);
    steps = steps < 2 ? 7 : steps + 5;
    if (steps < 1 || steps > 1000)
    {
        Log::warn("SkiddingAI", "Incorrect STEPS=%d. kart_length %f velocity %f\n", steps, m_kart_length,
                  forward);
        steps = 1000;
    }
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    const Vec3 direction = vel / speed;
    const unsigned int num_karts = World::m_world->getNumKarts();
    // The karts that could be in the way (not this one, not eliminated, not faster forwards),
    // read once: they do not move while the look-ahead steps along.
    m_obstacles.clear();
    for (unsigned int j = 0; j < num_karts; j++)
    {
        const AbstractKart* other = World::m_world->getKart(j);
        // A kart that is faster forwards pulls away, so it cannot be run into from behind.
        if (other == m_kart || other->isEliminated() || other->getVelocityLC().getZ() > forward)
            continue;
        m_obstacles.push_back({j, other->getXYZ(), other->getVelocity()});
    }
    int node = m_track_node;
    for (int i = 1; i < steps; i++)
    {
        const Vec3 step = pos + direction * (m_kart_length * (float)i);
        // Once a step has found a kart, later steps no longer look for one, so the result belongs
        // to the nearest step with a hit. If several karts are hit at that step, the last in the
        // list is kept.
        if (m_crashes.m_other_kart == -1)
        {
            for (const Obstacle& other : m_obstacles)
            {
                // Both karts are compared at the same moment. This kart needs length / speed
                // seconds per step: with length 2 and speed 20, step 5 is 0.5 s away, and the
                // other kart is moved on by 0.5 s of its velocity.
                const Vec3 predicted = other.m_xyz + other.m_velocity * (m_kart_length / speed * (float)i);
                const float dx = step.getX() - predicted.getX(), dz = step.getZ() - predicted.getZ();
                if (dx * dx + dz * dz < m_kart_length * m_kart_length)
                    m_crashes.m_other_kart = (int)other.m_index;
            }
        }
        if (node == QuadGraph::UNKNOWN_SECTOR)
        {
            m_crashes.m_road = true;
            return;
        }
        // Only nodes with a successor on the path are checked for the road edge. The search is
        // limited to the look-ahead list of the current node, and the node found becomes the
        // starting point of the next step, so the test follows the road along the chosen path.
        if (m_next_node_index[(size_t)node] >= 0)
        {
            graph->findRoadSector(step, &node, &m_all_look_aheads[(size_t)node]);
            if (node == QuadGraph::UNKNOWN_SECTOR)
            {
                m_crashes.m_road = true;
                return;
            }
        }
    }
}

// ----------------------------------------------------------------------------------------------
void SkiddingAI::handleSteering(float dt)
{
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    const int next = m_next_node_index[(size_t)m_track_node];
    float angle;
    const float to_center = m_world->getDistanceToCenterForKart(m_kart->getWorldKartId());
    // The tolerance of 0.5 beyond the half width keeps a kart on the very edge in normal steering.
    // On a path 10 wide, recovery starts at more than 5.5 from the centre.
    if (std::fabs(to_center) > 0.5f * graph->getNode((unsigned int)m_track_node).getPathWidth() + 0.5f)
    {
        // Off the road: straight back to the centre of the next node.
        angle = steerToPoint(graph->getNode((unsigned int)next).getCenter());
    }
    else if (m_crashes.m_other_kart < 0 || m_crashes.m_road)
    {
        // The road edge takes precedence over a kart in the way, so a pass begun earlier is
        // forgotten as soon as this branch runs.
        m_start_kart_crash_direction = 0;
        Vec3 aim;
        int last_node = QuadGraph::UNKNOWN_SECTOR;
        findNonCrashingPoint(&aim, &last_node);
        if (m_ai_properties->collectAvoidItems())
            handleItemCollectionAndAvoidance(&aim, last_node);
        angle = steerToPoint(aim);
    }
    else
    {
        // Only a kart is in the way: pass it on one side, chosen anew every other frame.
        if (m_start_kart_crash_direction == 1)
        {
            // Repeats the side chosen in the previous frame and clears the memory, so the sides
            // are compared again in the next frame. Both sides steer at a right angle relative to
            // the next node.
            angle = steerToAngle((unsigned int)next, -(float)M_PI / 2.0f);
            m_start_kart_crash_direction = 0;
        }
        else if (m_start_kart_crash_direction == -1)
        {
            angle = steerToAngle((unsigned int)next, (float)M_PI / 2.0f);
            m_start_kart_crash_direction = 0;
        }
        else
        {
            const float other_center =
                m_world->getDistanceToCenterForKart((unsigned int)m_crashes.m_other_kart);
            if (to_center > other_center)
            {
                angle = steerToAngle((unsigned int)next, -(float)M_PI / 2.0f);
                m_start_kart_crash_direction = 1;
            }
            else
            {
                angle = steerToAngle((unsigned int)next, (float)M_PI / 2.0f);
                m_start_kart_crash_direction = -1;
            }
        }
    }
    // Every branch ends here, so recovery, aiming and passing go through the same skid decision.
    setSteering(angle, dt);
}

// Walks along the path node by node and moves the target on as long as the straight line from the
// kart stays on the road. The result is a point to aim at, and in last_node the farthest node that
// passed the test, where the item search stops.
void SkiddingAI::findNonCrashingPoint(Vec3* aim_position, int* last_node)
{
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    *last_node = m_next_node_index[(size_t)m_track_node];
    const GraphNode& current = graph->getNode((unsigned int)m_track_node);
    float previous_angle = current.getAngleToSuccessor(getNextSector((unsigned int)m_track_node));
    int target = *last_node;
    const Vec3 xyz = m_kart->getXYZ();
    // The limit ends the walk on a closed lap, where each node has a successor and a straight line
    // might never fail.
    for (int pass = 0; pass < 100; pass++)
    {
        const int following = m_next_node_index[(size_t)target];
        if (following < 0)
        {
            // A dead end: aim at the last node there is.
            *aim_position = graph->getNode((unsigned int)target).getCenter();
            return;
        }
        target = following;
        const GraphNode& target_node = graph->getNode((unsigned int)target);
        const unsigned int succ = getNextSector((unsigned int)target);
        // A target without a usable successor takes over the previous angle, so it cannot look
        // like a sharp bend.
        const float angle = succ < target_node.getNumberOfSuccessors() ? target_node.getAngleToSuccessor(succ)
                                                                       : previous_angle;
        if (std::fabs(normalizeAngle(angle - previous_angle)) > 1.5f)
        {
            // A sharp bend: aim at its start.
            *aim_position = target_node.getCenter();
            return;
        }
        Vec3 d = target_node.getCenter() - xyz;
        const float length = std::sqrt(d.getX() * d.getX() + d.getZ() * d.getZ());
        // At least 3 steps, so that the loop starting at 2 tests at least one point. A target 12
        // away with kart length 2 gives 6 steps, and the points at 4, 6, 8 and 10 are tested.
        const int steps = std::clamp((int)(length / m_kart_length), 3, 1000);
        if (length > 0.0f)
            d = d / length;
        const GraphNode& last = graph->getNode((unsigned int)*last_node);
        for (int i = 2; i < steps; i++)
        {
            // The lateral distance alone: the absolute value of the track coordinates' x.
            const Vec3 p = xyz + d * (m_kart_length * (float)i);
            // The line to the target is measured against the last node that was reached, and on
            // failure the aim falls back to that node's centre. Half the kart's width is added
            // because the point stands for the middle of the kart.
            if (last.getLateralDistance(p) + 0.5f * m_kart_width > last.getPathWidth())
            {
                *aim_position = last.getCenter();
                return;
            }
        }
        *last_node = target;
        previous_angle = angle;
    }
    *aim_position = graph->getNode((unsigned int)target).getCenter();
}

// ----------------------------------------------------------------------------------------------
void SkiddingAI::determineTrackDirection()
{
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    const GraphNode& node = graph->getNode((unsigned int)m_track_node);
    const unsigned int k = (unsigned int)m_successor_index[(size_t)m_track_node];
    // The limit is 40 degrees between the kart's heading and the road. Beyond it the direction
    // counts as TURN_NONE, which rules out skidding and makes handleBraking() brake above speed 5
    // so that the kart can turn round.
    if (k >= node.getNumberOfSuccessors() ||
        std::fabs(normalizeAngle(node.getAngleToSuccessor(k) - m_kart->getHeading())) > 0.6981247308058164f)
    {
        m_current_track_direction = GraphNode::TURN_NONE;
        return;
    }
    const unsigned int successor = (unsigned int)node.getSuccessor(k);
    const GraphNode& next = graph->getNode(successor);
    // Direction and last node of the section are taken from the successor, so a curve is known one
    // node before the kart enters it.
    graph->getNode(successor).getDirectionData(getNextSector(successor), &m_current_track_direction,
                                               &m_last_direction_node);
    (void)next;
    // Centre and radius are refreshed only in curves. On straights they keep old values, so code
    // that reads them must check the direction first, as doSkid() and handleBraking() do.
    if (m_current_track_direction == GraphNode::TURN_LEFT ||
        m_current_track_direction == GraphNode::TURN_RIGHT)
        handleCurve();
}

void SkiddingAI::handleCurve()
{
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    const GraphNode& last = graph->getNode(m_last_direction_node);
    const Vec3 end = (last.getLowerCenter() + last.getUpperCenter()) * 0.5f;
    const float heading = m_kart->getHeading();
    // A heading of 0 points along +z, hence the sine for x and the cosine for z. The end point is
    // the middle of the far edge of the curve's last node.
    const Vec3 tangent(std::sin(heading), 0.0f, std::cos(heading));
    determineTurnRadius(m_kart->getXYZ(), tangent, end, &m_curve_center, &m_current_curve_radius);
}

void SkiddingAI::determineTurnRadius(const Vec3& start, const Vec3& tangent, const Vec3& end, Vec3* center,
                                     float* radius)
{
    // Line 1 runs along the normal of the driving direction, line 2 is the perpendicular bisector
    // of start and end; the circle's centre lies on both.
    const irr::core::vector2df s(start.getX(), start.getZ());
    const irr::core::vector2df e(end.getX(), end.getZ());
    const irr::core::line2df line1(s, s + irr::core::vector2df(tangent.getZ(), -tangent.getX()));
    const irr::core::vector2df m = (s + e) * 0.5f;
    const irr::core::line2df line2(m, m + irr::core::vector2df(e.Y - s.Y, -(e.X - s.X)));
    irr::core::vector2df result;
    // The lines are treated as endless, because the centre of a wide curve lies far outside the
    // short pieces given here.
    if (line2.intersectWith(line1, result, /*checkOnlySegments*/ false))
    {
        *center = Vec3(result.X, start.getY(), result.Y);
        *radius = (*center - start).length();
        return;
    }
    // Parallel lines: the end lies straight ahead or behind.
    *center = (start + end) * 0.5f;
    *radius = 0.5f * (end - start).length();
}

// ----------------------------------------------------------------------------------------------
bool SkiddingAI::doSkid(float steer_fraction)
{
    const KartControl& controls = m_kart->getControls();
    // Steering demands above 1.5 times the maximum never start a skid, but a skid already running
    // survives them up to 2.5.
    if (std::fabs(steer_fraction) > 1.5f)
        return controls.m_skid != KartControl::SC_NONE && std::fabs(steer_fraction) < 2.5f;
    if (m_current_track_direction == GraphNode::TURN_STRAIGHT ||
        m_current_track_direction == GraphNode::TURN_NONE)
        return false;
    const float speed = m_kart->getSpeed();
    // Besides ruling out slow skids, this keeps the division by speed below away from zero.
    if (speed < 5.0f)
        return false;
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    const GraphNode& last = graph->getNode(m_last_direction_node);
    const Vec3 p = (last.getLowerCenter() + last.getUpperCenter()) * 0.5f;
    const Vec3 xyz = m_kart->getXYZ();
    const float a = std::atan2(xyz.getX() - m_curve_center.getX(), xyz.getZ() - m_curve_center.getZ());
    const float b = std::atan2(p.getX() - m_curve_center.getX(), p.getZ() - m_curve_center.getZ());
    const float delta =
        m_current_track_direction == GraphNode::TURN_RIGHT ? normalizeAngle(b - a) : normalizeAngle(a - b);
    // The time left in the curve is arc length over speed, with a factor of 1.5. A quarter circle
    // of radius 20 is 31.4 long; at speed 15 that gives about 2.1 s * 1.5 = 3.1 s.
    const float duration = std::fabs(delta) * m_current_curve_radius / speed * 1.5f;
    if (controls.m_skid != KartControl::SC_NONE && duration < 1.0f)
    {
        if (m_ai_debug)
            Log::debug("SkiddingAI", "'%s' too short, stop skid.\n", m_kart->getIdent().c_str());
        return false;
    }
    // No skid against the curve. A skid already charging into the curve is kept while the driver
    // steers a little against it: in a wide bend the wanted steering swings around zero, and a
    // charging skid tolerates up to kSkidCounterSteer of it (setSteering ends the skid beyond).
    const Skidding* skidding = m_kart->getSkidding();
    const bool charging_into_curve =
        skidding && controls.m_skid != KartControl::SC_NONE &&
        ((skidding->getSkidState() == Skidding::SKID_STATE_CHARGE_LEFT &&
          m_current_track_direction == GraphNode::TURN_LEFT) ||
         (skidding->getSkidState() == Skidding::SKID_STATE_CHARGE_RIGHT &&
          m_current_track_direction == GraphNode::TURN_RIGHT));
    if (((steer_fraction > 0.0f && m_current_track_direction == GraphNode::TURN_LEFT) ||
         (steer_fraction < 0.0f && m_current_track_direction == GraphNode::TURN_RIGHT)) &&
        !(charging_into_curve && std::fabs(steer_fraction) <= kSkidCounterSteer))
        return false;
    const SkiddingProperties* skid = m_kart->getKartProperties()->getSkiddingProperties();
    // A skid pays only if the curve lasts longer than the time needed for the first bonus. Without
    // bonus data there is nothing to earn and no skid.
    return !skid->getSkidBonusTime().empty() && !skid->getSkidTimeTillBonus().empty() &&
           duration > skid->getSkidTimeTillBonus()[0];
}

void SkiddingAI::setSteering(float angle, float dt)
{
    KartControl& controls = m_kart->getControls();
    const float max_steer = m_kart->getMaxSteerAngle();
    float steer_fraction = max_steer != 0.0f ? angle / max_steer : 0.0f;
    if (!doSkid(steer_fraction))
    {
        // Back to undecided, so the next chance to skid gets a new draw.
        m_skid_probability_state = 0;
        controls.m_skid = KartControl::SC_NONE;
    }
    else
    {
        // The draw is made once per chance and then kept: 1 means no skid, 2 means skid. Drawing
        // in each frame would turn even a small probability into a near certain skid. A
        // probability of 0.3 becomes 30 and succeeds for 0 to 29.
        if (m_skid_probability_state == 0)
        {
            const int probability =
                (int)(100.0f * m_ai_properties->getSkiddingProbability().get(m_distance_to_player));
            m_skid_probability_state = std::rand() % 100 < probability ? 2 : 1;
        }
        controls.m_skid = m_skid_probability_state == 2
                              ? (steer_fraction > 0.0f ? KartControl::SC_RIGHT : KartControl::SC_LEFT)
                              : KartControl::SC_NONE;
    }
    writeSteerFraction(steer_fraction, dt);
}

// Counter-steering is tested first, with the wanted steering, because the skidding model replaces
// that value afterwards. The limit is the one doSkid() tolerates, so both agree on when a charging
// skid ends.
float SkiddingAI::followSkidding(float steer_fraction)
{
    KartControl& controls = m_kart->getControls();
    const Skidding* skidding = m_kart->getSkidding();
    if (!skidding)
        return steer_fraction;
    const Skidding::SkidState state = skidding->getSkidState();
    // Steering against a charging skid ends it.
    if ((state == Skidding::SKID_STATE_CHARGE_LEFT && steer_fraction > kSkidCounterSteer) ||
        (state == Skidding::SKID_STATE_CHARGE_RIGHT && steer_fraction < -kSkidCounterSteer))
    {
        controls.m_skid = KartControl::SC_NONE;
        return steer_fraction;
    }
    if (controls.m_skid != KartControl::SC_NONE && skidding->isCharging())
    {
        steer_fraction = skidding->getSteeringWhenSkidding(steer_fraction);
        // Tested before the clamp, since afterwards the value could not exceed 1. The model asking
        // for more than 1.8 means the skid cannot follow the wanted line.
        if (std::fabs(steer_fraction) > 1.8f)
            controls.m_skid = KartControl::SC_NONE;
        steer_fraction = std::clamp(steer_fraction, -1.0f, 1.0f);
    }
    return steer_fraction;
}

// ----------------------------------------------------------------------------------------------
float SkiddingAI::speedForSteerAngle(const std::vector<float>& speeds, const std::vector<float>& angles,
                                     float value)
{
    const size_t n = std::min(speeds.size(), angles.size());
    if (n == 0)
        return 0.0f;
    if (n == 1)
        return speeds[0];
    // The table may rise or fall; the comparisons are turned round accordingly. It has to run in
    // one direction throughout for the search to make sense.
    const bool rising = angles[n - 1] >= angles[0];
    if (rising ? value < angles[0] : value > angles[0])
        return speeds[0];
    for (size_t i = 0; i + 1 < n; i++)
    {
        const float lo = angles[i], hi = angles[i + 1];
        const bool inside = rising ? hi >= value : hi <= value;
        if (!inside)
            continue;
        // A flat segment would divide by zero, so its first speed is taken.
        if (hi == lo)
            return speeds[i];
        // With speeds 0, 10, 20 and angles 0.8, 0.4, 0.2, the value 0.3 lies in the second
        // segment: (0.3 - 0.4) / (0.2 - 0.4) = 0.5, so the speed is 15.
        return speeds[i] + (value - lo) / (hi - lo) * (speeds[i + 1] - speeds[i]);
    }
    return speeds[n - 1];
}

void SkiddingAI::handleBraking()
{
    KartControl& controls = m_kart->getControls();
    controls.m_brake = false;
    // In this mode kart 0 is the leader, and the curve and direction rules further down do not
    // apply at all.
    if (race_manager && race_manager->isFollowMode())
    {
        // A kart ahead of the leader (that did not start first) waits for it.
        if (World::m_world->getNumKarts() > 0)
        {
            const AbstractKart* leader = World::m_world->getKart(0);
            if (m_kart->getPosition() < leader->getPosition() && m_kart->getInitialPosition() > 1)
                controls.m_brake = true;
        }
        return;
    }
    const float speed = m_kart->getSpeed();
    if (m_current_track_direction == GraphNode::TURN_NONE && speed > 5.0f)
    {
        controls.m_brake = true;
        return;
    }
    if (m_current_track_direction == GraphNode::TURN_LEFT ||
        m_current_track_direction == GraphNode::TURN_RIGHT)
    {
        const InterpolationArray& table = m_kart->getKartProperties()->getTurnRadius();
        std::vector<float> speeds, angles;
        for (unsigned int i = 0; i < table.size(); i++)
        {
            speeds.push_back(table.getX(i));
            angles.push_back(table.getY(i));
        }
        const float wheel_base = m_kart->getKartProperties()->getWheelBase();
        // A radius of 0 would divide by zero and stands for the tightest turn, so it takes the
        // largest sine. A wheel base of 1.2 and a radius of 12 give sin(0.1), about 0.1.
        const float wanted =
            m_current_curve_radius > 0.0f ? std::sin(wheel_base / m_current_curve_radius) : 1.0f;
        const float max_turn_speed = speedForSteerAngle(speeds, angles, wanted);
        // Brakes only if the kart is well over the curve speed and steering is already near its
        // limit. With a curve speed of 10 it must go faster than 15; as long as more steering is
        // available, the kart does not brake.
        if (speed > 1.5f * max_turn_speed && speed > 5.0f && std::fabs(controls.m_steer) > 0.95f)
            controls.m_brake = true;
    }
}
