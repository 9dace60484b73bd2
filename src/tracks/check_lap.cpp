// CheckLap: the lap test on the distance along the lap.
#include "tracks/check_lap.hpp"

#include "config/user_config.hpp"
#include "karts/abstract_kart.hpp"
#include "race/linear_world.hpp"
#include "tracks/quad_graph.hpp"

#include <cstdio>

// Detects a finished lap by comparing a kart's distance along the track with the value kept from
// its previous test, which reset sets to 0.
CheckLap::CheckLap(const XMLNode& node, unsigned int index) : CheckStructure(node, index) {}

void CheckLap::reset(const Track& track)
{
    CheckStructure::reset(track);
    m_previous_distance.assign(World::m_world ? World::m_world->getNumKarts() : 0, 0.0f);
}

bool CheckLap::isTriggered(const Vec3& /*old_pos*/, const Vec3& /*new_pos*/, unsigned int kart_index)
{
    LinearWorld* world = dynamic_cast<LinearWorld*>(World::m_world);
    if (!world || !QuadGraph::m_quad_graph)
        return false;
    // A kart not known at the reset starts from distance 0, as the others did.
    if (kart_index >= m_previous_distance.size())
        m_previous_distance.resize(kart_index + 1, 0.0f);
    const float lap_length = QuadGraph::m_quad_graph->getLapLength();
    const float current = world->getDistanceDownTrackForKart(kart_index);
    // On a lap of 1000, going from 960 to 3 triggers, while 940 to 3 does not, since 940 is below
    // 950.
    const bool result = m_previous_distance[kart_index] > 0.95f * lap_length && current < 7.0f;
    if (result && UserConfigParams::m_check_debug && kart_index < world->getNumKarts())
        printf("CHECK: Kart %s crossed start line from %f to %f.\n",
               world->getKart(kart_index)->getIdent().c_str(), m_previous_distance[kart_index], current);
    // Stored only after the comparison, which needs the old value.
    m_previous_distance[kart_index] = current;
    return result;
}
