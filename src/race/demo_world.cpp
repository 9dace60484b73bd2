// DemoWorld: not built yet; only the settings of the demo that the command line sets.
#include "race/demo_world.hpp"

float DemoWorld::m_max_idle_time = -1.0f;
float DemoWorld::m_current_idle_time = 0.0f;
int DemoWorld::m_num_karts = 4;
std::vector<std::string> DemoWorld::m_demo_tracks;
