// CheckGoal: a soccer goal line that reports a goal when a ball crosses it.
#pragma once

#include "tracks/check_structure.hpp"

#include <irrlicht.h>

#include <vector>

class TrackObjectManager;

/** A goal line watched for the track's soccer balls (not karts): a ball whose movement in a frame
 *  cuts the line scores, and the soccer world is told which goal it was. No height test and no
 *  activation: goals are tested every frame for every ball. */
class CheckGoal : public CheckStructure
{
public:
    /** Reads "first_goal" (default false) and the line ends "p1" and "p2" (x and z are used).
     *  @throws std::runtime_error naming the file when an end is missing or malformed. */
    CheckGoal(const XMLNode& node, unsigned int index);

    void update(float dt) override;
    bool isTriggered(const Vec3& old_pos, const Vec3& new_pos, unsigned int index) override;
    void trigger(unsigned int ball_index) override;
    /** Remembers where the track's balls are now. */
    void reset(const Track& track) override;
    /** reset() and update() over the balls of an object manager (the track's; null: no balls). */
    void resetBalls(const TrackObjectManager* objects);
    void updateBalls(const TrackObjectManager* objects);

    bool isFirstGoal() const { return m_first_goal; }

private:
    /** The scene nodes of the soccer balls in object order (balls whose presentation is a mesh;
     *  others have no position to watch). */
    static std::vector<irr::scene::ISceneNode*> ballNodes(const TrackObjectManager* objects);

    bool m_first_goal;
    irr::core::line2df m_line;
};
