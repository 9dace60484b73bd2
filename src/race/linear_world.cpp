// LinearWorld: the per-kart track sectors of a lap race.
#include "race/linear_world.hpp"

TrackSector& LinearWorld::getTrackSector(unsigned int kart_index)
{
    if (kart_index >= m_kart_sectors.size())
        m_kart_sectors.resize(kart_index + 1);
    return m_kart_sectors[kart_index];
}

float LinearWorld::getDistanceDownTrackForKart(unsigned int kart_index)
{
    return getTrackSector(kart_index).getDistanceFromStart();
}
