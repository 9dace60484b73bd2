// CheckGoal: watching the soccer balls cross a goal line.
#include "tracks/check_goal.hpp"

#include "config/user_config.hpp"
#include "io/xml_node.hpp"
#include "race/soccer_world.hpp"
#include "tracks/track.hpp"
#include "tracks/track_object.hpp"
#include "tracks/track_object_manager.hpp"
#include "tracks/track_object_presentation.hpp"

#include <cstdio>
#include <stdexcept>

CheckGoal::CheckGoal(const XMLNode& node, unsigned int index) : CheckStructure(node, index)
{
    m_first_goal = false;
    node.get("first_goal", &m_first_goal);
    Vec3 p1, p2;
    if (!node.get("p1", &p1) || !node.get("p2", &p2))
        throw std::runtime_error("Goal " + std::to_string(index) + " in '" + node.getFilename() +
                                 "' lacks valid ends 'p1' and 'p2'.");
    m_line = irr::core::line2df(p1.getX(), p1.getZ(), p2.getX(), p2.getZ());
}

std::vector<Vec3> CheckGoal::ballPositions(const Track& track)
{
    std::vector<Vec3> positions;
    const TrackObjectManager* objects = track.getTrackObjectManager();
    if (!objects)
        return positions;
    for (unsigned int i = 0; i < objects->getObjects().size(); i++)
    {
        const TrackObject* object = objects->getObjects()[i];
        if (!object->isSoccerBall())
            continue;
        const auto* mesh = object->getPresentation<TrackObjectPresentationMesh>();
        if (mesh && mesh->getNode())
            positions.push_back(Vec3(mesh->getNode()->getPosition()));
    }
    return positions;
}

void CheckGoal::reset(const Track& track)
{
    m_previous_position = ballPositions(track);
}

void CheckGoal::update(float /*dt*/)
{
    World* world = World::m_world;
    if (!world || !world->getTrack())
        return;
    const std::vector<Vec3> balls = ballPositions(*world->getTrack());
    if (m_previous_position.size() < balls.size())
        m_previous_position.resize(balls.size(), Vec3());
    for (unsigned int b = 0; b < balls.size(); b++)
    {
        if (isTriggered(m_previous_position[b], balls[b], b))
        {
            if (UserConfigParams::m_check_debug)
                printf("CHECK: Goal check structure %u triggered for object %u.\n", m_index, b);
            trigger(b);
        }
        m_previous_position[b] = balls[b];
    }
}

bool CheckGoal::isTriggered(const Vec3& old_pos, const Vec3& new_pos, unsigned int /*index*/)
{
    const irr::core::line2df movement(old_pos.getX(), old_pos.getZ(), new_pos.getX(), new_pos.getZ());
    irr::core::vector2df cross;
    return m_line.intersectWith(movement, cross);
}

void CheckGoal::trigger(unsigned int /*ball_index*/)
{
    if (SoccerWorld* soccer = dynamic_cast<SoccerWorld*>(World::m_world))
        soccer->onCheckGoalTriggered(m_first_goal);
    else
        fprintf(stderr, "WARNING: no soccer world found, cannot count the points\n");
}
