// RaceState: the per-frame race state of a LAN race.
#include "network/race_state.hpp"

#include "karts/abstract_kart.hpp"
#include "physics/physics.hpp"
#include "race/world.hpp"
#include "utils/log.hpp"

RaceState* race_state = nullptr;

void RaceState::recordCollision(int kart_id, int other_kart_id)
{
    m_collisions.push_back((signed char)kart_id);
    m_collisions.push_back((signed char)other_kart_id);
}

int RaceState::replayCollisions(const std::vector<signed char>& bytes)
{
    World* world = World::m_world;
    if (!world)
        return 0;
    if (bytes.size() % 2 != 0)
        Log::warn("RaceState", "Collision list with an odd number of bytes (%zu): last byte ignored.",
                  bytes.size());
    const int num_karts = (int)world->getNumKarts();
    int replayed = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        const int first = bytes[i];
        const int second = bytes[i + 1];
        const bool first_ok = first >= 0 && first < num_karts;
        const bool second_ok = second == -1 || (second >= 0 && second < num_karts && second != first);
        if (!first_ok || !second_ok)
        {
            Log::warn("RaceState", "Ignoring collision %d-%d: no such kart (%d karts).", first, second,
                      num_karts);
            continue;
        }
        AbstractKart* kart = world->getKart((unsigned int)first);
        if (second == -1)
        {
            kart->crashed(nullptr, Vec3(0.0f, 1.0f, 0.0f));
        }
        else
        {
            if (!world->getPhysics())
                continue;
            world->getPhysics()->KartKartCollision(kart, Vec3(0.0f), world->getKart((unsigned int)second),
                                                   Vec3(0.0f));
        }
        replayed++;
    }
    return replayed;
}
