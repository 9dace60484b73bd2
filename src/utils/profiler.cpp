// Profiler: the open sections of the frame.
#include "utils/profiler.hpp"

Profiler profiler;

void Profiler::pushCpuMarker(const char* name, const irr::video::SColor& /*color*/)
{
    m_open.push_back(name ? name : "");
}

void Profiler::popCpuMarker()
{
    if (!m_open.empty())
        m_open.pop_back();
}
