// ProfileWorld: not built yet; only its switches exist.
#include "race/profile_world.hpp"

int ProfileWorld::m_profile_mode = ProfileWorld::PROFILE_NONE;
int ProfileWorld::m_num_laps = 0;
float ProfileWorld::m_time = 0.0f;
bool ProfileWorld::m_no_graphics = false;

void ProfileWorld::setProfileModeTime(float t)
{
    m_profile_mode = PROFILE_TIME;
    m_num_laps = 99999;
    m_time = t;
}

void ProfileWorld::setProfileModeLaps(int laps)
{
    m_profile_mode = PROFILE_LAPS;
    m_num_laps = laps;
}
