// World: the running race (not built yet: the current-world pointer, its track, physics and karts).
#pragma once

#include "race/world_status.hpp"

#include <vector>

class AbstractKart;
class Physics;
class Track;

/** The race that is running; `m_world` is null in the menus.
 *  Not built yet: the constructor makes the object the running world and the destructor ends
 *  that; the track, the physics and the karts are set by the code that builds the race, which
 *  also owns them for now. */
class World : public WorldStatus
{
public:
    /** The running world, or null. */
    static World* m_world;

    World();
    ~World() override;

    /** The track of this race. */
    Track* getTrack() const { return m_track; }
    /** The physics of this race (none before the race has created it). */
    Physics* getPhysics() const { return m_physics; }
    unsigned int getNumKarts() const { return (unsigned int)m_karts.size(); }
    /** The kart with the given world id; the id must be below getNumKarts(). */
    AbstractKart* getKart(unsigned int world_kart_id) const { return m_karts[world_kart_id]; }

protected:
    Track* m_track = nullptr;
    Physics* m_physics = nullptr;
    std::vector<AbstractKart*> m_karts;
};
