// RubberBall: not built yet; only the time between balls is read.
#include "items/rubber_ball.hpp"

#include "io/xml_node.hpp"

float RubberBall::m_time_between_balls = 15.0f;

void RubberBall::init(const XMLNode& node, irr::scene::IMesh* /*rubberball*/)
{
    node.get("time-between-balls", &m_time_between_balls);
}
