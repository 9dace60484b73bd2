// ProfileWorld: not built yet; only its no-graphics switch exists.
#include "race/profile_world.hpp"

bool ProfileWorld::m_no_graphics = false;
