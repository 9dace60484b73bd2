// World: the running race.
#include "race/world.hpp"

#include "graphics/camera.hpp"

World* World::m_world = nullptr;

World::World()
{
    m_world = this;
}

World::~World()
{
    // The cameras of the race end with it.
    for (Camera* camera : Camera::m_all_cameras)
        delete camera;
    Camera::m_all_cameras.clear();
    if (m_world == this)
        m_world = nullptr;
}
