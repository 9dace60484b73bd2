// LinearWorld: a race along a lap track (not built yet: only each kart's place on the driveline).
#pragma once

#include "race/world.hpp"
#include "tracks/track_sector.hpp"

#include <vector>

/** The lap-race world: it follows every kart along the driveline.
 *
 *  Not built yet: it keeps one track sector per kart, which the check structures and the lap
 *  check read and write. The race flow subsystem completes it (lap counting, positions). */
class LinearWorld : public World
{
public:
    LinearWorld() = default;

    bool useChecklineRequirements() const override { return true; }

    /** The track sector of the kart with this world id (created on first use). */
    TrackSector& getTrackSector(unsigned int kart_index);
    /** The kart's distance along the lap, from its track sector. */
    float getDistanceDownTrackForKart(unsigned int kart_index);

private:
    std::vector<TrackSector> m_kart_sectors;
};
