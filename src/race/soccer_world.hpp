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

private:
    int m_last_kart_to_hit_ball = -1;
};
