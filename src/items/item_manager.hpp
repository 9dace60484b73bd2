// ItemManager: the items of the current race (not built yet: only the trigger items of track objects).
#pragma once

#include "items/item.hpp"
#include "utils/no_copy.hpp"
#include "utils/ptr_vector.hpp"

class AbstractKart;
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
    /** Clears `listener` from every item that tells it (the listener is about to be deleted). */
    void removeListener(const TriggerItemListener* listener);
    /** Places an item of the given kind (dropped by `parent`, or by the track when null); the
     *  manager owns it. Not built yet: the item is only recorded, nothing is shown. */
    Item* newItem(Item::ItemType type, const Vec3& xyz, const Vec3& normal, AbstractKart* parent = nullptr);
    /** The per-frame update of the items. Not built yet: nothing moves or respawns. */
    void update(float dt);
    /** Puts every item back as at the start of the race. Not built yet: nothing to reset. */
    void reset();
    unsigned int getNumberOfItems() const { return m_all_items.size(); }
    Item* getItem(unsigned int i) { return m_all_items.get(i); }

private:
    ItemManager() = default;
    static ItemManager* m_item_manager;
    PtrVector<Item> m_all_items;
};
