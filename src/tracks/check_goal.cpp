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

// Watches soccer balls against a goal line seen from above. A reset records where the balls are;
// each update then collects their nodes again, tests the movement since the previous frame and
// reports a crossing to the soccer world. The inherited m_previous_position is indexed by ball
// here, not by kart, and relies on ballNodes returning the balls in the same order each time.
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

std::vector<irr::scene::ISceneNode*> CheckGoal::ballNodes(const TrackObjectManager* objects)
{
    std::vector<irr::scene::ISceneNode*> nodes;
    if (!objects)
        return nodes;
    for (unsigned int i = 0; i < objects->getObjects().size(); i++)
    {
        const TrackObject* object = objects->getObjects()[i];
        if (!object->isSoccerBall())
            continue;
        const auto* mesh = object->getPresentation<TrackObjectPresentationMesh>();
        if (mesh && mesh->getNode())
            nodes.push_back(mesh->getNode());
    }
    return nodes;
}

void CheckGoal::reset(const Track& track)
{
    resetBalls(track.getTrackObjectManager());
}

void CheckGoal::resetBalls(const TrackObjectManager* objects)
{
    m_previous_position.clear();
    for (irr::scene::ISceneNode* node : ballNodes(objects))
        m_previous_position.push_back(Vec3(node->getPosition()));
}

void CheckGoal::update(float /*dt*/)
{
    // Without a world or track the null manager yields an empty ball list, so nothing is tested.
    const World* world = World::m_world;
    const Track* track = world ? world->getTrack() : nullptr;
    updateBalls(track ? track->getTrackObjectManager() : nullptr);
}

void CheckGoal::updateBalls(const TrackObjectManager* objects)
{
    const std::vector<irr::scene::ISceneNode*> balls = ballNodes(objects);
    // A ball that appeared after the reset starts where it is now.
    for (size_t b = m_previous_position.size(); b < balls.size(); b++)
        m_previous_position.push_back(Vec3(balls[b]->getPosition()));
    for (unsigned int b = 0; b < balls.size(); b++)
    {
        const Vec3 position(balls[b]->getPosition());
        if (isTriggered(m_previous_position[b], position, b))
        {
            if (UserConfigParams::m_check_debug)
                printf("CHECK: Goal check structure %u triggered for object %s.\n", m_index,
                       balls[b]->getName());
            trigger(b);
        }
        // Stored whether or not the ball scored, so the next frame tests only the new movement and
        // does not repeat this step.
        m_previous_position[b] = position;
    }
}

// Height is dropped and z becomes the second coordinate. With a goal from x -5 to 5 at z 10, a
// ball going from z 9 to 11 at x 0 cuts it, while at x 6 it passes beside. The direction of travel
// does not matter.
bool CheckGoal::isTriggered(const Vec3& old_pos, const Vec3& new_pos, unsigned int /*index*/)
{
    const irr::core::line2df movement(old_pos.getX(), old_pos.getZ(), new_pos.getX(), new_pos.getZ());
    irr::core::vector2df cross;
    return m_line.intersectWith(movement, cross);
}

void CheckGoal::trigger(unsigned int /*ball_index*/)
{
    // The cast also gives null when there is no world at all, so both cases end in the warning.
    if (SoccerWorld* soccer = dynamic_cast<SoccerWorld*>(World::m_world))
        soccer->onCheckGoalTriggered(m_first_goal);
    else
        fprintf(stderr, "WARNING: no soccer world found, cannot count the points\n");
}
