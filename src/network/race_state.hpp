// RaceState: the per-frame race state of a LAN race (not built yet: the collision list and its replay).
#pragma once

#include "network/flyable_info.hpp"

#include <vector>

/** What the server sends every client each frame. Not built yet: only the list of collisions
 *  the physics records and the client's replay of a received list. */
class RaceState
{
public:
    /** Appends a collision: two karts' world ids, or a kart's id and -1 for the track. */
    void recordCollision(int kart_id, int other_kart_id = -1);
    /** Two signed bytes per collision, in the order recorded. */
    const std::vector<signed char>& getCollisions() const { return m_collisions; }
    void clearCollisions() { m_collisions.clear(); }

    /** Replays a collision list received from the server on the running world: a kart-track
     *  collision makes the kart crash into the track (no material, normal up), a kart-kart
     *  collision runs the physics' kart-kart reaction with contact points at the karts' origins.
     *  The ids come from the network: a kart id outside the world's karts, a track marker (-1)
     *  in the first place, a kart colliding with itself and a trailing odd byte are skipped with
     *  a warning. Returns the number of collisions replayed. */
    int replayCollisions(const std::vector<signed char>& bytes);

    /** The projectiles' records of this frame, in the projectile manager's order. */
    std::vector<FlyableInfo>& getFlyables() { return m_flyables; }

private:
    std::vector<signed char> m_collisions;
    std::vector<FlyableInfo> m_flyables;
};

/** The race state of the running LAN race, or null. */
extern RaceState* race_state;
