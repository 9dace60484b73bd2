// ProjectileManager: the flying projectiles and hit effects of a race (not built yet).
#pragma once

/** Not built yet: only what the graphics driver calls when it replaces its device. */
class ProjectileManager
{
public:
    /** Deletes all flying projectiles and hit effects. */
    void removeTextures();
    /** Nothing to load. */
    void loadData();
};

extern ProjectileManager* projectile_manager;
