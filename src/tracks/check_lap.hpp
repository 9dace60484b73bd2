// CheckLap: the lap line of a track, triggered when a kart's distance along the lap wraps round.
#pragma once

#include "tracks/check_structure.hpp"

#include <vector>

/** Triggers when a kart's distance along the lap jumps from the last 5 % of the lap to less than
 *  7 units past the start line; only in a lap race. The positions it is given are not used. */
class CheckLap : public CheckStructure
{
public:
    CheckLap(const XMLNode& node, unsigned int index);

    bool isTriggered(const Vec3& old_pos, const Vec3& new_pos, unsigned int kart_index) override;
    void reset(const Track& track) override;

private:
    /** Per kart: its distance along the lap at the previous test. */
    std::vector<float> m_previous_distance;
};
