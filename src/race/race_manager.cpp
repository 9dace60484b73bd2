// RaceManager: the race or grand prix to be driven (not built yet).
#include "race/race_manager.hpp"

#include "race/world.hpp"

RaceManager* race_manager = nullptr;

RaceManager::RaceManager() = default;

RaceManager::~RaceManager()
{
    if (race_manager == this)
        race_manager = nullptr;
}

void RaceManager::exitRace(bool delete_world)
{
    if (delete_world)
        delete World::m_world; // the world's destructor clears the pointer
}
