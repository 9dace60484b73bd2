// ProjectileManager: not built yet; the calls the graphics driver makes do nothing so far.
#include "items/projectile_manager.hpp"

ProjectileManager* projectile_manager = nullptr;

void ProjectileManager::removeTextures() {}

void ProjectileManager::loadData() {}

Flyable* ProjectileManager::newProjectile(AbstractKart* /*kart*/, PowerupManager::PowerupType /*type*/)
{
    return nullptr;
}
