// RaceManager: the race or grand prix to be driven (not built yet).
#include "race/race_manager.hpp"

RaceManager* race_manager = nullptr;

RaceManager::RaceManager() = default;

RaceManager::~RaceManager()
{
    if (race_manager == this)
        race_manager = nullptr;
}
