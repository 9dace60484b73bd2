// RubberBall: the ball that follows the driveline to the race leader.
#include "items/rubber_ball.hpp"

#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "config/user_config.hpp"
#include "io/xml_node.hpp"
#include "items/attachment.hpp"
#include "karts/abstract_kart.hpp"
#include "physics/triangle_mesh.hpp"
#include "race/linear_world.hpp"
#include "race/race_manager.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/track.hpp"
#include "utils/log.hpp"
#include "utils/translation.hpp"

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Steers the rubber ball from launch to explosion. Each update picks the target, measures how far
// ahead it is along the driveline, then moves either along a spline through driveline nodes or
// straight at the target. That step supplies only x and z; the height comes from a separate bounce
// laid over the ground and capped by a roof. The spline state (four control points, m_t and the
// segment lengths) has to be rebuilt whenever the ball leaves the direct approach. The static
// tuning values are shared by all balls, and init() fills them before the common Flyable setup.
float RubberBall::m_st_interval = 1.0f;
float RubberBall::m_st_squash_duration = 3.0f;
float RubberBall::m_st_squash_slowdown = 0.5f;
float RubberBall::m_st_min_interpolation_distance = 30.0f;
float RubberBall::m_st_target_distance = 50.0f;
float RubberBall::m_st_delete_time = 10.0f;
// Kept in radians, as moveTowardsTarget() needs it; init() reads degrees and converts them.
float RubberBall::m_st_target_max_angle = 25.0f * 0.01745329252f;
float RubberBall::m_st_max_height_difference = 10.0f;
float RubberBall::m_st_fast_ping_distance = 50.0f;
float RubberBall::m_st_early_target_factor = 1.0f;
float RubberBall::m_time_between_balls = 15.0f;
// Incremented before use, so the first ball gets id 1. The id only labels log lines and getId().
int RubberBall::m_next_id = 0;

namespace
{
// Null when there is no world or when the current one is not a LinearWorld; callers must check,
// since the ball needs positions and distances along the track.
LinearWorld* linearWorld()
{
    return dynamic_cast<LinearWorld*>(World::m_world);
}

// Treats a graph without nodes like a missing one, so callers that got a pointer may index node 0.
const QuadGraph* graph()
{
    const QuadGraph* g = QuadGraph::m_quad_graph;
    return g && g->getNumNodes() > 0 ? g : nullptr;
}

// Null without a world or track; the ray casts then report no roof and no wall.
const TriangleMesh* trackMesh()
{
    if (!World::m_world || !World::m_world->getTrack())
        return nullptr;
    return World::m_world->getTrack()->getTriangleMesh();
}
} // namespace

// ----------------------------------------------------------------------------------------------
void RubberBall::init(const XMLNode& node, irr::scene::IMesh* rubberball)
{
    // The defaults are set again on every call, so an attribute missing from this node falls back
    // to its default and not to the value an earlier call read.
    m_st_interval = 1.0f;
    m_st_squash_duration = 3.0f;
    m_st_squash_slowdown = 0.5f;
    m_st_min_interpolation_distance = 30.0f;
    m_st_target_distance = 50.0f;
    m_st_delete_time = 10.0f;
    m_st_target_max_angle = 25.0f;
    m_st_max_height_difference = 10.0f;
    m_st_fast_ping_distance = 50.0f;
    m_st_early_target_factor = 1.0f;
    m_time_between_balls = 15.0f;

    struct Attribute
    {
        const char* name;
        float* value;
    };
    // The order matters: target-distance has to come before fast-ping-distance, because the loop
    // compares the two as soon as the latter has been read.
    const Attribute attributes[] = {{"interval", &m_st_interval},
                                    {"squash-duration", &m_st_squash_duration},
                                    {"squash-slowdown", &m_st_squash_slowdown},
                                    {"min-interpolation-distance", &m_st_min_interpolation_distance},
                                    {"target-distance", &m_st_target_distance},
                                    {"delete-time", &m_st_delete_time},
                                    {"target-max-angle", &m_st_target_max_angle},
                                    {"max-height-difference", &m_st_max_height_difference},
                                    {"fast-ping-distance", &m_st_fast_ping_distance},
                                    {"early-target-factor", &m_st_early_target_factor},
                                    {"time-between-balls", &m_time_between_balls}};
    for (const Attribute& a : attributes)
    {
        // A missing attribute only causes a warning; the default assigned above stays in force.
        if (!node.get(a.name, a.value))
            Log::warn("powerup", "No %s specified for rubber ball.", a.name);
        if (a.value == &m_st_fast_ping_distance && m_st_target_distance > m_st_fast_ping_distance)
            Log::warn("powerup", "Ping-distance is smaller than target distance.\nThat should not happen, "
                                 "but is ignored for now.");
    }
    // Must run once, after the loop, because both the default and the attribute are in degrees: 25
    // becomes about 0.436 radians per second.
    m_st_target_max_angle *= 0.01745329252f;
    Flyable::init(node, rubberball, PowerupManager::POWERUP_RUBBERBALL);
}

// ----------------------------------------------------------------------------------------------
RubberBall::RubberBall(AbstractKart* kart) : Flyable(kart, PowerupManager::POWERUP_RUBBERBALL, 0.0f)
{
    m_track_terrain = false;
    m_id = ++m_next_id;
    // Half the kart plus half the ball plus 5 units puts the ball clear of its owner's nose: a
    // kart 2.4 long and a ball 1.0 long give 1.2 + 0.5 + 5 = 6.7.
    const float forward_offset = 0.5f * kart->getKartLength() + 0.5f * m_extend.getZ() + 5.0f;
    // A model without height would give a sphere of radius zero, so 0.5 is used instead.
    const float radius = m_extend.getY() > 0.0f ? 0.5f * m_extend.getY() : 0.5f;
    createPhysics(forward_offset, Vec3(0, 0, 0), new btSphereShape(radius), 0.0f, 0.0f, /*rotates*/ false);

    m_keep_height = false;
    // Long enough that the delete timer, a hit or repeated tunnelling normally ends the ball
    // first.
    m_lifespan = 9999.0f;
    // Starting from the kart's position gives moveTowardsTarget() a valid old direction, from kart
    // to ball, on the very first update.
    m_previous_xyz = kart->getXYZ();
    m_interval = m_st_interval;
    m_current_max_height = m_max_height;
    if (sfx_manager)
        m_ping_sfx = sfx_manager->createSoundSource("ball_bounce");

    if (linearWorld() && graph())
    {
        // The order is needed: the successor choice in initializeControlPoints() depends on
        // m_target, and its start node on the sector found from the position that createPhysics()
        // has set.
        computeTarget();
        TrackSector::update(getXYZ());
        TerrainInfo::update(getXYZ());
        initializeControlPoints(kart->getXYZ());
    }
}

RubberBall::~RubberBall()
{
    // The sound manager owns its sources; once it is gone (shut-down) there is nothing to free.
    if (m_ping_sfx && sfx_manager)
    {
        if (m_ping_sfx->getStatus() == SFXBase::SFX_PLAYING)
            m_ping_sfx->stop();
        sfx_manager->deleteSFX(m_ping_sfx);
    }
}

void RubberBall::moveTo(const Vec3& xyz)
{
    setXYZ(xyz);
    if (m_node)
        m_node->setPosition(xyz.toIrrVector());
}

// ----------------------------------------------------------------------------------------------
void RubberBall::computeTarget()
{
    // Picks the best placed kart that is still racing. It runs at every update, so the ball
    // changes its target when the lead changes or the leader finishes.
    LinearWorld* world = linearWorld();
    if (!world)
        return;
    // Finished karts hold the front positions: with two of them home the search starts at position
    // 3.
    const unsigned int first = race_manager ? race_manager->getFinishedKarts() + 1 : 1;
    for (unsigned int p = first; p <= world->getNumKarts(); p++)
    {
        AbstractKart* kart = world->getKartAtPosition(p);
        if (!kart || kart->isEliminated() || kart->hasFinishedRace())
            continue;
        m_target = kart;
        // A negative timer means not started. Without this test the countdown would begin afresh
        // at every update in which the owner leads.
        if (kart == m_owner && m_delete_timer < 0.0f)
            m_delete_timer = m_st_delete_time;
        return;
    }
    // Nobody left to hunt: the ball goes after its delete time. The timer starts once; starting
    // it again at every update would keep the ball alive for its whole lifespan.
    m_target = m_owner;
    if (m_delete_timer < 0.0f)
        m_delete_timer = m_st_delete_time;
}

// Returns the node that follows node_index on the way to the target's sector and adds the length
// of that step to *dist. It adds and does not assign, so a caller can sum several steps but must
// start from zero.
unsigned int RubberBall::getSuccessorToHitTarget(unsigned int node_index, float* dist)
{
    const QuadGraph* g = graph();
    const GraphNode& node = g->getNode(node_index);
    // Stays -1 if there is no linear world or no target yet; successor 0 is then taken.
    const int target_node = linearWorld() && m_target ? linearWorld()->getSectorForKart(m_target) : -1;
    int succ = target_node >= 0 ? node.getSuccessorToReach((unsigned int)target_node) : 0;
    // An unknown or unreachable target: follow the main way.
    if (succ < 0 || (unsigned int)succ >= node.getNumberOfSuccessors())
        succ = 0;
    // At a dead end the node itself is returned and *dist stays unchanged, so callers always get a
    // valid index.
    if (node.getNumberOfSuccessors() == 0)
        return node_index;
    if (dist)
        *dist += node.getDistanceToSuccessor((unsigned int)succ);
    return (unsigned int)node.getSuccessor((unsigned int)succ);
}

// Advances m_last_aimed_node until it is at least the minimum interpolation distance further on,
// then makes its centre the last control point. With nodes 12 apart and a minimum of 30, the
// distances 12 and 24 are skipped and 36 is taken, so m_length_cp_2_3 becomes 36. That length is
// measured along the driveline, not along the curve.
void RubberBall::getNextControlPoint()
{
    const QuadGraph* g = graph();
    const float d0 = g->getNode((unsigned int)m_last_aimed_node).getDistanceFromStart();
    float dist = 0.0f;
    unsigned int next = getSuccessorToHitTarget((unsigned int)m_last_aimed_node, &dist);
    // Bounded: a driveline shorter than the interpolation distance must not loop for ever.
    for (unsigned int steps = 0; steps < g->getNumNodes(); steps++)
    {
        // Becomes negative once the walk crosses the start line, where distances begin again; the
        // loop then stops at that node even if it is close.
        const float d = g->getNode(next).getDistanceFromStart() - d0;
        if (!(d >= 0.0f && d < m_st_min_interpolation_distance))
            break;
        next = getSuccessorToHitTarget(next, &dist);
    }
    m_last_aimed_node = (int)next;
    m_length_cp_2_3 = dist;
    m_control_points[3] = g->getNode(next).getCenter();
}

// Builds a fresh spline: xyz is the point behind the ball and only shapes the tangent, the ball
// itself is point 1, and two calls of getNextControlPoint() find points 2 and 3. Needs m_target
// and the current sector to be up to date.
void RubberBall::initializeControlPoints(const Vec3& xyz)
{
    const QuadGraph* g = graph();
    if (!g)
        return;
    m_control_points[0] = xyz;
    m_control_points[1] = getXYZ();
    int node = getCurrentGraphNode();
    // Off the driveline there may be no valid node; the path then starts from node 0.
    if (node < 0 || (unsigned int)node >= g->getNumNodes())
        node = 0;
    m_last_aimed_node = (int)getSuccessorToHitTarget((unsigned int)node);
    getNextControlPoint();
    // Must be read between the two calls: the second one moves m_last_aimed_node on to the node of
    // point 3.
    m_control_points[2] = g->getNode((unsigned int)m_last_aimed_node).getCenter();
    getNextControlPoint();
    m_length_cp_1_2 = (m_control_points[2] - m_control_points[1]).length();
    m_t = 0.0f;
    // Coincident points: step on at once instead of dividing by zero.
    m_t_increase = m_length_cp_1_2 > 1e-4f ? m_speed / m_length_cp_1_2 : 1e4f;
}

// ----------------------------------------------------------------------------------------------
Vec3 RubberBall::catmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t)
{
    // The curve passes through the inner points: t = 0 gives p1, and at t = 1 the terms for p0, p1
    // and p3 cancel and leave p2. p0 and p3 only set the direction there, so consecutive segments
    // join without a kink.
    Vec3 r = 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * (t * t) +
                     (3.0f * p1 - p0 - 3.0f * p2 + p3) * (t * t * t));
    r.setW(0.0f);
    return r;
}

// m_t runs from 0 to 1 between points 1 and 2. A segment of length 36 at speed 18 gives an
// increase of 0.5 per second, so it takes two seconds.
void RubberBall::interpolate(Vec3* next_xyz, float dt)
{
    m_t += m_t_increase * dt;
    if (m_t > 1.0f)
    {
        // Shifts the window by one point. The length of segment 2-3 must be saved as 1-2 before
        // getNextControlPoint() overwrites it.
        m_control_points[0] = m_control_points[1];
        m_control_points[1] = m_control_points[2];
        m_control_points[2] = m_control_points[3];
        m_length_cp_1_2 = m_length_cp_2_3;
        getNextControlPoint();
        m_t_increase = m_length_cp_1_2 > 1e-4f ? m_speed / m_length_cp_1_2 : 1e4f;
        // Keeps the overshoot, so no travel is lost at a control point: 1.02 continues at 0.02 of
        // the next segment.
        m_t -= 1.0f;
        // Several coincident points in a row: never extrapolate beyond the next point.
        if (m_t > 1.0f)
            m_t = 1.0f;
    }
    *next_xyz =
        catmullRom(m_control_points[0], m_control_points[1], m_control_points[2], m_control_points[3], m_t);
}

// Steps straight at the target by speed times dt, but limits how far the horizontal heading may
// turn in one update. Of the result only x and z matter, since updateAndDelete() computes the
// height itself.
void RubberBall::moveTowardsTarget(Vec3* next_xyz, float dt)
{
    const Vec3 xyz = getXYZ();
    const Vec3 diff = m_target->getXYZ() - xyz;
    const float len = diff.length();
    *next_xyz = len > 0.0f ? Vec3(xyz + diff * (dt * m_speed / len)) : xyz;

    Vec3 old_dir = xyz - m_previous_xyz;
    old_dir.setY(0.0f);
    // With no horizontal movement since the last update there is no heading to turn from; the z
    // axis stands in, and normalize() below never gets a zero vector.
    if (old_dir.length2() <= 0.0f)
        old_dir = Vec3(0.0f, 0.0f, 1.0f);
    const Vec3 new_dir = *next_xyz - xyz;
    double angle = std::atan2((double)new_dir.getZ(), (double)new_dir.getX()) -
                   std::atan2((double)old_dir.getZ(), (double)old_dir.getX());
    // Brings the difference back into -pi to pi so the ball turns the short way: from 170 to -170
    // degrees the raw value is -340, which becomes +20.
    if (angle > M_PI)
        angle -= 2 * M_PI;
    else if (angle < -M_PI)
        angle += 2 * M_PI;
    // At 25 degrees per second and a dt of 0.02 the heading may change by half a degree.
    const float max_turn = dt * m_st_target_max_angle;
    if (std::fabs(angle) > max_turn)
    {
        const float r = angle > 0 ? max_turn : -max_turn;
        old_dir.normalize();
        // Rotates the old heading by the permitted angle in the x-z plane; the step keeps its
        // horizontal length of speed times dt.
        const float x = std::cos(r) * old_dir.getX() - std::sin(r) * old_dir.getZ();
        const float z = std::sin(r) * old_dir.getX() + std::cos(r) * old_dir.getZ();
        next_xyz->setX(xyz.getX() + x * dt * m_speed);
        next_xyz->setZ(xyz.getZ() + z * dt * m_speed);
    }
}

// ----------------------------------------------------------------------------------------------
void RubberBall::updateDistanceToTarget()
{
    // Also chooses between spline and direct flight, so it must run after computeTarget() and
    // before the ball is moved.
    LinearWorld* world = linearWorld();
    const float lap = QuadGraph::m_quad_graph ? QuadGraph::m_quad_graph->getLapLength() : 0.0f;
    m_distance_to_target =
        world->getDistanceDownTrackForKart(m_target->getWorldKartId()) - getDistanceFromStart();
    // The target is past the start line and the ball is not: ball at 950, target at 20 on a lap of
    // 1000 gives -930, corrected to 70.
    if (m_distance_to_target < 0.0f)
        m_distance_to_target += lap;
    if (UserConfigParams::logFlyable())
        printf("ball %d: target %f %f %f distance_2_target %f\n", m_id, m_target->getXYZ().getX(),
               m_target->getXYZ().getY(), m_target->getXYZ().getZ(), m_distance_to_target);

    // A target close along the track but on another level, such as a bridge, must not trigger
    // direct flight.
    const float height_diff = std::fabs(m_target->getXYZ().getY() - getXYZ().getY());
    // Once set it stays set for the rest of the ball's life.
    if (m_distance_to_target < m_st_fast_ping_distance && height_diff < m_st_max_height_difference)
        m_fast_ping = true;
    if (m_distance_to_target < m_st_target_distance && height_diff < m_st_max_height_difference)
    {
        m_aiming_at_target = true;
        return;
    }
    if (m_aiming_at_target)
    {
        // A distance of nearly a whole lap right after aiming means that the ball has overtaken
        // its target: ball at 510, target at 505, lap 1000 gives 995. The countdown then starts.
        if (m_distance_to_target > 0.9f * lap)
            m_delete_timer = m_st_delete_time;
        // The old control points date from before the direct flight, so the spline is rebuilt from
        // where the ball is now.
        initializeControlPoints(m_previous_xyz);
        m_aiming_at_target = false;
    }
}

// A parabola that is zero at both ends of the interval and max_height in its middle: with a height
// of 4 and an interval of 1, a timer of 0.25 gives 4 * 4 * 0.25 * 0.75 = 3.
float RubberBall::bounceHeight(float max_height, float timer, float interval)
{
    if (!(interval > 0.0f))
        return 0.0f;
    return 4.0f * max_height * timer * (interval - timer) / (interval * interval);
}

// Height above the ground without the ball's own radius. Interval and peak change only when a
// bounce ends, so the curve never jumps in mid-air.
float RubberBall::updateHeight()
{
    if (m_height_timer > m_interval)
    {
        // Subtracting carries the excess time into the next bounce, which keeps the rhythm
        // independent of the frame rate.
        m_height_timer -= m_interval;
        if (m_ping_sfx && m_ping_sfx->getStatus() != SFXBase::SFX_PLAYING)
        {
            m_ping_sfx->position(getXYZ());
            m_ping_sfx->play();
        }
        if (m_fast_ping)
        {
            // Bounces get lower and quicker as the ball closes in: at distance 36 the peak is 3,
            // if m_max_height allows it, and the interval 0.3.
            m_current_max_height =
                std::min(0.5f * std::sqrt(std::max(0.0f, m_distance_to_target)), m_max_height);
            m_interval = m_current_max_height / 10.0f;
            // Near the target the interval tends to zero, which would end a bounce at every
            // update; 0.1 replaces such tiny values.
            if (m_interval < 0.01f)
                m_interval = 0.1f;
        }
        else
        {
            m_interval = m_st_interval;
            m_current_max_height = m_max_height;
        }
    }
    return bounceHeight(m_current_max_height, m_height_timer, m_interval);
}

// Finds the roof above the ball with an upward ray from its position plus the offset. 99999 stands
// for open sky, high enough that the caller's minimum never picks it.
float RubberBall::getMaxTerrainHeight(const Vec3& vertical_offset) const
{
    const TriangleMesh* mesh = trackMesh();
    if (!mesh)
        return 99999.0f;
    const Vec3 xyz = getXYZ();
    btVector3 hit;
    const Material* material = nullptr;
    const Vec3 to(xyz.getX(), 10000.0f, xyz.getZ());
    if (!mesh->castRay(xyz + vertical_offset, to, &hit, &material) || !material)
        return 99999.0f;
    return hit.getY();
}

// Detects track geometry between the last and the current position. The ball is put back in front
// of it; a hit in a fourth consecutive update explodes the ball, and only then is the result true.
bool RubberBall::checkTunneling()
{
    const TriangleMesh* mesh = trackMesh();
    if (!mesh)
        return false;
    btVector3 hit_point;
    const Material* material = nullptr;
    const Vec3 xyz = getXYZ();
    if (!mesh->castRay(m_previous_xyz, xyz, &hit_point, &material) || !material)
    {
        // Only an unbroken run of blocked updates counts, so one free update starts the count
        // again.
        m_tunnel_count = 0;
        return false;
    }
    m_tunnel_count++;
    if (m_tunnel_count > 3)
    {
        hit(nullptr, nullptr);
        return true;
    }
    Vec3 back = m_previous_xyz - Vec3(hit_point);
    if (back.length2() > 0.0f)
        back.normalize();
    // Leaves a gap of 1.1 ball heights to the surface, on the side the ball came from, so the next
    // ray does not start inside it.
    moveTo(Vec3(hit_point) + back * (1.1f * m_extend.getY()));
    return false;
}

// ----------------------------------------------------------------------------------------------
bool RubberBall::updateAndDelete(float dt)
{
    LinearWorld* world = linearWorld();
    if (!world || !graph())
    {
        m_has_hit = true;
        return true;
    }
    // Zero or less means no countdown is running. On expiry the ball explodes where it is.
    if (m_delete_timer > 0.0f)
    {
        m_delete_timer -= dt;
        if (m_delete_timer <= 0.0f)
        {
            hit(nullptr, nullptr);
            return true;
        }
    }
    computeTarget();
    updateDistanceToTarget();

    Vec3 next_xyz;
    if (m_aiming_at_target)
        moveTowardsTarget(&next_xyz, dt);
    else
        interpolate(&next_xyz, dt);

    // The ground probe starts this far above the former ground height. With a peak of 4, a
    // previous height of 1.5 gives 4 units and one of 2.5 gives 2.
    const float o = (double)m_current_max_height > 2.0 * (double)m_previous_height ? 4.0f : 2.0f;
    const float last_ground = getHoT();
    TerrainInfo::update(Vec3(next_xyz.getX(), last_ground + o, next_xyz.getZ()));

    m_height_timer += dt;
    // Half the ball's height is added because the position is its centre; at the bottom of a
    // bounce it rests on the ground.
    const float h = updateHeight() + 0.5f * m_extend.getY();
    float y = h + getHoT();
    if (UserConfigParams::logFlyable())
        printf("ball %d: %f %f %f height %f new_y %f gethot %f ", m_id, next_xyz.getX(), next_xyz.getY(),
               next_xyz.getZ(), h, y, getHoT());
    if (h > 0.5f)
    {
        const float roof = getMaxTerrainHeight(Vec3(o, o, o));
        // Keeps the ball a full ball height below the roof, so a high bounce in a tunnel does not
        // pass through the ceiling.
        y = std::min(y, roof - m_extend.getY());
        if (UserConfigParams::logFlyable())
            Log::verbose("RubberBall", "newy2 %f gmth %f", y, roof);
    }

    // Must be saved before moveTo(): checkTunneling() casts its ray from here, and the next update
    // derives the old heading from it.
    m_previous_xyz = getXYZ();
    m_previous_height = y - getHoT();
    moveTo(Vec3(next_xyz.getX(), y, next_xyz.getZ()));
    if (checkTunneling())
        return true;
    // Comes after checkTunneling(), which may have moved the ball back.
    TrackSector::update(getXYZ());

    if (m_node)
    {
        const float ext = m_extend.getY();
        if (ext > 0.0f && h < 1.5f * ext)
            m_node->setScale(irr::core::vector3df(1.0f, h / ext, 1.0f));
        else
            m_node->setScale(irr::core::vector3df(1.0f, 1.0f, 1.0f));
    }
    return Flyable::updateAndDelete(dt);
}

// ----------------------------------------------------------------------------------------------
bool RubberBall::hit(AbstractKart* kart, PhysicalObject* object)
{
    // No kart means the track, an expired timer or tunnelling.
    if (!kart)
    {
        const bool counts = Flyable::hit(nullptr, object);
        if (counts)
            explode(nullptr, object, /*secondary_hits*/ true);
        return counts;
    }
    // Karts in the way do not stop the ball: they are squashed, or their bomb is advanced by 10000
    // seconds instead, and false lets the ball go on.
    if (kart != m_target)
    {
        Attachment* attachment = kart->getAttachment();
        if (attachment && attachment->getType() == Attachment::ATTACH_BOMB)
            attachment->update(10000.0f);
        else
            kart->setSquash(m_st_squash_duration, m_st_squash_slowdown);
        return false;
    }
    if (!Flyable::hit(kart, object))
        return false;
    // A shield costs the target some shield time but prevents the explosion; true still reports
    // the hit.
    if (kart->isShielded())
    {
        kart->decreaseShieldTime();
        return true;
    }
    explode(kart, object, /*secondary_hits*/ true);
    return true;
}

irr::core::stringw RubberBall::getHitString(const AbstractKart* /*kart*/) const
{
    if (rand() % 2 == 0)
        // I18N: the rubber ball hit a kart; %s is its name
        return _LTR("%s is being bounced around.");
    // I18N: the rubber ball hit a kart; %0 is its name
    return _LTR("Fetch the ball, %0!");
}
