// PowerupManager: the kinds of powerups, their descriptions, icons and meshes (not built yet).
#pragma once

/** Loads and keeps the powerup kinds. Not built yet: only the kinds that projectiles carry and
 *  what the graphics driver calls when it replaces its device. */
class PowerupManager
{
public:
    enum PowerupType
    {
        POWERUP_NOTHING = 0,
        POWERUP_BUBBLEGUM = 1,
        POWERUP_CAKE = 2,
        POWERUP_BOWLING = 3,
        POWERUP_ZIPPER = 4,
        POWERUP_PLUNGER = 5,
        POWERUP_SWITCH = 6,
        POWERUP_SWATTER = 7,
        POWERUP_RUBBERBALL = 8,
        POWERUP_PARACHUTE = 9,
        POWERUP_ANCHOR = 10,
        POWERUP_MAX = 11
    };

    /** Drops the powerup meshes. */
    void unloadPowerups();
    /** Loads the powerup descriptions, icons and meshes. */
    void loadAllPowerups();
};

extern PowerupManager* powerup_manager;
