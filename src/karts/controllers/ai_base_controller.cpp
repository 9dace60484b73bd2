// AIBaseController: the common base of the computer drivers (path choice, node tracking, steering).
#include "karts/controllers/ai_base_controller.hpp"

#include "karts/abstract_kart.hpp"
#include "karts/controllers/ai_properties.hpp"
#include "karts/kart_properties.hpp"
#include "karts/skidding_properties.hpp"
#include "race/linear_world.hpp"
#include "race/race_manager.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad_graph.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Steers a computer-driven kart: it draws a random route through the quad graph, tracks the node
// the kart is on, and turns a wanted angle into steering and skid controls. The constructor picks
// the tuning for the difficulty and, outside the arena modes, draws the first route; later laps
// draw new ones. The look-ahead lists built with the route narrow the search for the kart in
// update. steerToPoint and steerToAngle only compute an angle, while setSteering takes one and
// writes the controls through writeSteerFraction. Track hits are timed separately and raise the
// stuck flag.
AIBaseController::AIBaseController(AbstractKart* kart, StateManager::ActivePlayer* player)
    : Controller(kart, player), m_kart_length(kart->getKartLength()), m_kart_width(kart->getKartWidth()),
      m_track_node(QuadGraph::UNKNOWN_SECTOR)
{
    const int difficulty = race_manager ? (int)race_manager->getDifficulty() : 0;
    m_ai_properties = kart->getKartProperties()->getAIProperties(std::clamp(difficulty, 0, 3));
    if (!isArenaMode())
    {
        // The cast gives null when the world is not a lap race, and m_track then stays null too.
        // The path does not depend on either, as computePath works from the quad graph alone.
        m_world = dynamic_cast<LinearWorld*>(World::m_world);
        m_track = m_world ? m_world->getTrack() : nullptr;
        computePath();
    }
    m_controller_name = "AIBaseController";
}

bool AIBaseController::isArenaMode()
{
    // Without a race manager the kart counts as being on a driveline, so the constructor still
    // draws a path.
    if (!race_manager)
        return false;
    const RaceManager::MinorRaceModeType mode = race_manager->getMinorMode();
    return mode == RaceManager::MINOR_MODE_3_STRIKES || mode == RaceManager::MINOR_MODE_SOCCER;
}

void AIBaseController::reset()
{
    // Times left from a later point of the race clock would make the differences in crashed
    // negative, and new hits would be dropped as repeats. The path and the tracked node are kept.
    m_collision_times.clear();
    m_stuck_trigger_rescue = false;
}

void AIBaseController::computePath()
{
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    const unsigned int n = graph ? graph->getNumNodes() : 0;
    m_next_node_index.assign(n, 0);
    m_successor_index.assign(n, 0);
    std::vector<unsigned int> next;
    for (unsigned int i = 0; i < n; i++)
    {
        next.clear();
        graph->getSuccessors((int)i, next, /*for_ai*/ true);
        if (next.empty())
            graph->getSuccessors((int)i, next, false);
        if (next.empty())
        {
            // A dead end: no node follows, so node tracking never settles on it.
            m_next_node_index[i] = -1;
            m_successor_index[i] = 0;
            continue;
        }
        const int count = (int)next.size();
        int k = (int)((float)std::rand() * 4.656613e-10f * (float)count);
        // The product can round up to count itself: if rand returns 2147483647 and there are two
        // successors, k becomes 2 and is pulled back to 1.
        if (k >= count)
            k = count - 1;
        if (k < 0)
            k = 0;
        // The position in the node's full successor list (the AI filter may have left some out).
        const GraphNode& node = graph->getNode(i);
        // k counts within the filtered list, so it cannot be stored directly. With successors 4
        // and 9, of which the filter drops 4, k is 0 but the stored position is 1.
        int position = 0;
        for (unsigned int s = 0; s < node.getNumberOfSuccessors(); s++)
            if ((unsigned int)node.getSuccessor(s) == next[(size_t)k])
            {
                position = (int)s;
                break;
            }
        m_successor_index[i] = position;
        m_next_node_index[i] = (int)next[(size_t)k];
    }

    // This needs a second pass, because a list follows the choices of nodes that may come later in
    // the first one. If 0 leads to 1, 1 to 2, and 2 is a dead end, the list of node 0 is 1
    // followed by nine times 2.
    m_all_look_aheads.assign(n, std::vector<int>());
    for (unsigned int i = 0; i < n; i++)
    {
        std::vector<int>& l = m_all_look_aheads[i];
        int current = (int)i;
        for (int j = 0; j < 10; j++)
        {
            const int following = current >= 0 ? m_next_node_index[(size_t)current] : -1;
            // Past a dead end the list repeats the last node reached.
            if (following < 0)
            {
                l.push_back(current);
                continue;
            }
            l.push_back(following);
            current = following;
        }
    }
}

void AIBaseController::update(float /*dt*/)
{
    m_stuck_trigger_rescue = false;
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    // In the arena modes the path lists are empty, so tracking stops here whenever the graph has
    // nodes. The check also keeps the indexing below within lists that match the current graph.
    if (!graph || m_next_node_index.size() != graph->getNumNodes())
        return;
    const int old_node = m_track_node;
    int node = QuadGraph::UNKNOWN_SECTOR;
    const Vec3 xyz = m_kart->getXYZ();
    if (old_node != QuadGraph::UNKNOWN_SECTOR)
    {
        // The old node and the ten nodes ahead of it are tried first, which favours the chosen
        // branch where quads lie close together. The search over the whole graph follows only if
        // this fails.
        node = old_node;
        graph->findRoadSector(xyz, &node, &m_all_look_aheads[(size_t)old_node]);
        // findRoadSector keeps the old node when its own quad still holds the point; it reports
        // UNKNOWN_SECTOR when none of the candidates does.
    }
    if (node == QuadGraph::UNKNOWN_SECTOR)
        node = graph->findOutOfRoadSector(xyz);
    // A failed search or a dead end keeps the previous node, which may still be UNKNOWN_SECTOR if
    // no usable node has been found so far.
    if (node == QuadGraph::UNKNOWN_SECTOR || m_next_node_index[(size_t)node] == -1)
        node = old_node;
    m_track_node = node;
}

void AIBaseController::handleZipper(bool /*play_sound*/) {}

void AIBaseController::collectedItem(const Item& /*item*/, int /*add_info*/, float /*previous_energy*/) {}

void AIBaseController::crashed(const AbstractKart* /*other*/) {}

void AIBaseController::crashed(const Material* /*material*/)
{
    const float t = World::m_world ? World::m_world->getTime() : 0.0f;
    if (m_collision_times.empty())
    {
        m_collision_times.push_back(t);
        return;
    }
    // Repeated contacts of one crash.
    if (t - m_collision_times.back() < 0.2f)
        return;
    // Only hits of the last 2.5 seconds count. The time of the current hit is added afterwards, so
    // the list is never empty when its front is read below.
    while (!m_collision_times.empty() && t - m_collision_times.front() > 2.5f)
        m_collision_times.erase(m_collision_times.begin());
    m_collision_times.push_back(t);
    // Hits at 10.0, 10.8 and 11.7 span 1.7 seconds and raise the flag; hits at 10.0, 10.5 and 11.0
    // do not. The flag lasts until the next update or reset.
    if (m_collision_times.size() >= 3 && t - m_collision_times.front() > 1.5f)
        m_stuck_trigger_rescue = true;
}

void AIBaseController::setPosition(int /*position*/) {}

bool AIBaseController::disableSlipstreamBonus() const
{
    return m_ai_properties && m_ai_properties->disableSlipstreamUsage();
}

void AIBaseController::action(PlayerAction /*action*/, int /*value*/) {}

void AIBaseController::newLap(int lap)
{
    // Drawing a path in an arena mode would fill the lists that update expects to be empty there.
    if (lap > 0 && !isArenaMode())
        computePath();
}

void AIBaseController::finishedRace(float /*time*/) {}

unsigned int AIBaseController::getNextSector(unsigned int /*node*/)
{
    // The first successor of the full list.
    return 0;
}

void AIBaseController::setSteering(float angle, float dt)
{
    const float max_steer = m_kart->getMaxSteerAngle();
    float steer_fraction = max_steer != 0.0f ? angle / max_steer : 0.0f;
    KartControl& controls = m_kart->getControls();
    // The skid decision takes the fraction before it is clamped, so a threshold above 1 can still
    // be reached.
    if (doSkid(steer_fraction))
        controls.m_skid = steer_fraction > 0.0f ? KartControl::SC_RIGHT : KartControl::SC_LEFT;
    else
        controls.m_skid = KartControl::SC_NONE;
    writeSteerFraction(steer_fraction, dt);
}

void AIBaseController::writeSteerFraction(float steer_fraction, float dt)
{
    steer_fraction = std::clamp(steer_fraction, -1.0f, 1.0f);
    if (m_kart->getBlockedByPlungerTime() > 0.0f)
        steer_fraction = std::clamp(steer_fraction, -0.5f, 0.5f);
    steer_fraction = followSkidding(steer_fraction);
    KartControl& controls = m_kart->getControls();
    const float time_full_steer = m_ai_properties->getTimeFullSteer();
    // With a full-steer time of 0.2 and a dt of 0.02 the steering moves by at most 0.1 per call. A
    // time of zero or less lifts the limit in practice.
    const float max_change = time_full_steer > 0.0f ? dt / time_full_steer : 1e30f;
    const float old_steer = controls.m_steer;
    if (steer_fraction > old_steer)
        controls.m_steer = std::min(steer_fraction, old_steer + max_change);
    else
        controls.m_steer = std::max(steer_fraction, old_steer - max_change);
}

bool AIBaseController::doSkid(float steer_fraction)
{
    if (m_kart->getBlockedByPlungerTime() > 0.0f)
        return false;
    // Karts with the newer skidding model never skid under this rule.
    if (m_kart->getKartProperties()->getSkiddingProperties()->getSkidVisualTime() > 0.0f)
        return false;
    return std::fabs(steer_fraction) >= m_ai_properties->getSkiddingThreshold();
}

float AIBaseController::steerToPoint(const Vec3& point)
{
    const float max_steer = m_kart->getMaxSteerAngle();
    const float threshold = m_ai_properties->getSkiddingThreshold();
    // Into the kart's frame (about the vertical axis only): z ahead, x to the side that positive
    // steering turns to.
    const float heading = m_kart->getHeading();
    const Vec3 d = point - m_kart->getXYZ();
    const float s = std::sin(heading), c = std::cos(heading);
    const float x = d.getX() * c - d.getZ() * s;
    const float z = d.getX() * s + d.getZ() * c;
    // Divided by the maximum steering angle in setSteering, this gives a fraction just above the
    // threshold, so doSkid accepts it unless a plunger or the skidding model forbids skidding.
    const float full_skid = max_steer * threshold + 0.1f;
    // A point more than 45 degrees off the kart's axis gets the full skid angle at once.
    if (std::fabs(x) > std::fabs(z))
        return x > 0.0f ? full_skid : -full_skid;
    // The kart's own position, or a point exactly ahead or behind: straight on.
    if (x == 0.0f)
        return 0.0f;
    // This is the radius of the circle that touches the kart's axis at its position and passes
    // through the point. For x 1 and z 3 it is 5; a wheel base of 1 then gives a sine of 0.2 and
    // an angle of about 0.4. The radius takes the sign of x, and so does the steering.
    const float radius = (x * x + z * z) / (2.0f * x);
    const float sin_steer = m_kart->getKartProperties()->getWheelBase() / radius;
    if (sin_steer <= -1.0f)
        return -full_skid;
    if (sin_steer >= 1.0f)
        return full_skid;
    return 2.0f * std::asin(sin_steer);
}

float AIBaseController::steerToAngle(unsigned int node, float add_angle)
{
    const GraphNode& n = QuadGraph::m_quad_graph->getNode(node);
    const unsigned int k = getNextSector(node);
    // A node without that successor falls back to the kart's own heading, which leaves only
    // add_angle.
    const float angle = k < n.getNumberOfSuccessors() ? n.getAngleToSuccessor(k) : m_kart->getHeading();
    if (m_kart->getBlockedByPlungerTime() > 0.0f)
        add_angle *= 0.2f;
    // Wrapping picks the shorter turn: a track angle of 3.0 and a heading of -3.0 differ by 6.0,
    // which becomes about -0.28.
    return normalizeAngle(angle - m_kart->getHeading() + add_angle);
}

float AIBaseController::normalizeAngle(float angle)
{
    const double two_pi = 2.0 * M_PI;
    // The loops bring the angle within one full turn, and the single step after them then
    // suffices: 4.0 becomes about -2.28.
    while (angle > two_pi)
        angle = (float)((double)angle - two_pi);
    while (angle < -two_pi)
        angle = (float)((double)angle + two_pi);
    if (angle > M_PI)
        angle = (float)((double)angle - two_pi);
    else if (angle < -M_PI)
        angle = (float)((double)angle + two_pi);
    return angle;
}
