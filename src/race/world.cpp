// World: the running race.
#include "race/world.hpp"

World* World::m_world = nullptr;

World::World()
{
    m_world = this;
}

World::~World()
{
    if (m_world == this)
        m_world = nullptr;
}
