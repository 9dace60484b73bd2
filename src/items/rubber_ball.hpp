// RubberBall: the ball that hunts the leader (not built yet: its loader and the time between balls).
#pragma once

#include <irrlicht.h>

class XMLNode;

/** Not built yet: the loader of the ball's tuning, and the time that must pass between two balls
 *  handed out by bonus boxes. */
class RubberBall
{
public:
    /** Reads "time-between-balls" (the rest of the ball's tuning is not built yet). */
    static void init(const XMLNode& node, irr::scene::IMesh* rubberball);
    /** Seconds that must pass between two rubber balls drawn from bonus boxes. */
    static float m_time_between_balls;
};
