// PowerupManager: not built yet; the calls the graphics driver makes do nothing so far.
#include "items/powerup_manager.hpp"

PowerupManager* powerup_manager = nullptr;

void PowerupManager::unloadPowerups()
{
}

void PowerupManager::loadAllPowerups()
{
}
