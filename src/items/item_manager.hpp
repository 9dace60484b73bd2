// ItemManager: the items of the current race (not built yet: only the trigger items of track objects).
#pragma once

#include "utils/no_copy.hpp"
#include "utils/ptr_vector.hpp"

class Item;
class TriggerItemListener;
class Vec3;

/** The items of one race; one instance while a track is loaded, reached through get().
 *  Not built yet: it keeps the invisible trigger items that track objects create. */
class ItemManager : public NoCopy
{
public:
    static void create();
    static void destroy();
    /** The item manager of the loaded track, or null. */
    static ItemManager* get() { return m_item_manager; }

    /** Drops the shared item meshes and removes them from the engine's mesh cache (before the
     *  graphics device is replaced). Not built yet: there are no item meshes so far. */
    static void removeTextures();
    /** Loads the shared item meshes again. Not built yet. */
    static void loadDefaultItemMeshes();

    /** Adds an invisible trigger item that tells `listener` when a kart comes within
     *  `distance`; the manager owns the item. */
    Item* newItem(const Vec3& xyz, float distance, TriggerItemListener* listener);
    unsigned int getNumberOfItems() const { return m_all_items.size(); }
    Item* getItem(unsigned int i) { return m_all_items.get(i); }

private:
    ItemManager() = default;
    static ItemManager* m_item_manager;
    PtrVector<Item> m_all_items;
};
