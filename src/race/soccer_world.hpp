// SoccerWorld: the world of the soccer mode (not built yet: the last kart to touch the ball).
#pragma once

#include "race/world.hpp"

/** The soccer match. Not built yet: records the kart that touched the ball last. */
class SoccerWorld : public World
{
public:
    /** Records the world id of the kart that touched the ball last. */
    virtual void setLastKartTohitBall(unsigned int world_kart_id)
    {
        m_last_kart_to_hit_ball = (int)world_kart_id;
    }
    /** The world id of the kart that touched the ball last, -1 before any touch. */
    int getLastKartTohitBall() const { return m_last_kart_to_hit_ball; }
    /** A ball crossed the goal marked as first goal (or the other one); the world credits the team
     *  by its own rules. */
    virtual void onCheckGoalTriggered(bool /*first_goal*/) {}
    /** The goals of team 0 (red) or 1 (blue). Not built yet: no goal is counted. */
    virtual int getScore(unsigned int /*team*/) const { return 0; }
    /** The index of the first local player in the team, or -1. Not built yet: none. */
    virtual int getTeamLeader(unsigned int /*team*/) const { return -1; }

private:
    int m_last_kart_to_hit_ball = -1;
};
