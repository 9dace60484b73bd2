// World: the running race (not built yet).
#include "race/world.hpp"

World* World::m_world = nullptr;
