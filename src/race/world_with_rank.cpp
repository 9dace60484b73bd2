// WorldWithRank: a world whose karts have race positions.
#include "race/world_with_rank.hpp"

#include "karts/abstract_kart.hpp"
#include "tracks/track.hpp"

#include <cstdio>
#include <stdexcept>

// Keeps a table from race position to kart and picks rescue points among the track's start
// positions. init() fills the table with 0, so each position names kart 0 until setKartPosition()
// has been called for it.
void WorldWithRank::init()
{
    World::init();
    m_position_index.assign(m_karts.size(), 0);
}

AbstractKart* WorldWithRank::getKartAtPosition(unsigned int p) const
{
    if (p < 1 || p > m_position_index.size())
        return nullptr;
    return m_karts[m_position_index[p - 1]];
}

bool WorldWithRank::setKartPosition(unsigned int kart_id, unsigned int position)
{
    if (position < 1)
        return false;
    if (m_position_index.size() < m_karts.size())
        m_position_index.resize(m_karts.size(), 0);
    if (position > m_position_index.size())
        return false;
    // Just this slot is written. The kart's former slot keeps its old entry until another kart is
    // put there, so a change of order means setting each position affected.
    m_position_index[position - 1] = (int)kart_id;
    m_karts[kart_id]->setPosition((int)position);
    return true;
}

unsigned int WorldWithRank::getNumberOfRescuePositions() const
{
    return m_track ? m_track->getNumberOfStartPositions() : 0;
}

int WorldWithRank::getRescuePositionIndex(AbstractKart* kart)
{
    const unsigned int count = getNumberOfRescuePositions();
    // Stays -1 when there is no track or it has no start positions.
    int best = -1;
    float best_distance = 1e9f;
    for (unsigned int i = 0; i < count; i++)
    {
        const float distance = (m_track->getStartTransform(i).getOrigin() - kart->getXYZ()).length();
        if (distance < best_distance)
        {
            best = (int)i;
            best_distance = distance;
        }
    }
    return best;
}

btTransform WorldWithRank::getRescueTransform(unsigned int index) const
{
    // An index of -1 from getRescuePositionIndex() becomes a huge unsigned value and is refused
    // here too.
    if (!m_track || index >= m_track->getNumberOfStartPositions())
    {
        std::fprintf(stderr, "No start position for kart %i\n", (int)index);
        throw std::runtime_error("No start position for kart " + std::to_string(index));
    }
    return m_track->getStartTransform(index);
}
