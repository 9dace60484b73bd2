// ItemManager: not built yet; the calls the graphics driver makes do nothing so far.
#include "items/item_manager.hpp"

void ItemManager::removeTextures()
{
}

void ItemManager::loadDefaultItemMeshes()
{
}
