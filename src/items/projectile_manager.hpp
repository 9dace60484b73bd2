// ProjectileManager: the flying projectiles and hit effects of a race (not built yet).
#pragma once

#include "items/powerup_manager.hpp"

class AbstractKart;
class Flyable;

/** Not built yet: what the graphics driver calls when it replaces its device, and the firing of a
 *  projectile by a kart's powerup. */
class ProjectileManager
{
public:
    /** Deletes all flying projectiles and hit effects. */
    void removeTextures();
    /** Nothing to load. */
    void loadData();
    /** Creates the projectile of kind `type` fired by `kart`. Not built yet: nothing flies and
     *  the result is null. */
    Flyable* newProjectile(AbstractKart* kart, PowerupManager::PowerupType type);
};

extern ProjectileManager* projectile_manager;
