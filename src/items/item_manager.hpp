// ItemManager: the items of a race and the shared item meshes (not built yet).
#pragma once

/** Not built yet: only the shared-mesh calls the graphics driver makes when it replaces its
 *  device. */
class ItemManager
{
public:
    /** Drops the item meshes and their low-resolution meshes and removes them from the engine's
     *  mesh cache. */
    static void removeTextures();
    /** Loads the item meshes again. */
    static void loadDefaultItemMeshes();
};
