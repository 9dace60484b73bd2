// PowerupManager: the powerup descriptions, icons and meshes (not built yet).
#pragma once

/** Not built yet: only what the graphics driver calls when it replaces its device. */
class PowerupManager
{
public:
    /** Drops the powerup meshes. */
    void unloadPowerups();
    /** Loads the powerup descriptions, icons and meshes. */
    void loadAllPowerups();
};

extern PowerupManager* powerup_manager;
