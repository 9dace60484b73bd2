// ItemManager: the items of the current race, the item meshes and the switch of all items.
#pragma once

#include "items/item.hpp"
#include "utils/no_copy.hpp"

#include <irrlicht.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class AbstractKart;
class Vec3;

/** The items of one race; one instance while a track is loaded, reached through get(). Finds the
 *  items a kart drives through, deletes used-up bubble gums and switches all items for the switch
 *  powerup. The meshes of every kind are shared statics loaded from "items.xml". */
class ItemManager : public NoCopy
{
public:
    static void create();
    static void destroy();
    /** The item manager of the loaded track, or null. */
    static ItemManager* get() { return m_item_manager; }

    /** Reads "items.xml" and loads the mesh of every kind it names. A broken file or a model that
     *  does not load ends the program with a message naming the file. */
    static void loadDefaultItemMeshes();
    /** Drops the shared item meshes and removes them from the engine's mesh cache (before the
     *  graphics device is replaced, and at shut-down). */
    static void removeTextures();
    /** True while item meshes are loaded (a device rebuild loads them again only then). */
    static bool hasLoadedMeshes();
    /** The full-detail / low-resolution mesh of a kind (null when not loaded or none). */
    static irr::scene::IMesh* getItemModel(Item::ItemType type);
    static irr::scene::IMesh* getItemLowResModel(Item::ItemType type);
    /** The element name of a kind in "items.xml" ("bonus-box", ...). */
    static const char* getItemTypeName(Item::ItemType type);

    /** Adds an invisible trigger item that tells `listener` when a kart comes within
     *  `distance`; the manager owns the item. */
    Item* newItem(const Vec3& xyz, float distance, TriggerItemListener* listener);
    /** Places an item of the given kind (dropped by `parent`, or by the track when null); the
     *  manager owns it. A gum dropped by the villain's kart gets the villain's look. */
    Item* newItem(Item::ItemType type, const Vec3& xyz, const Vec3& normal, AbstractKart* parent = nullptr);
    /** Clears `listener` from every item that tells it (the listener is about to be deleted). */
    void removeListener(const TriggerItemListener* listener);
    /** Stores the item in a free slot (the highest one first) or at the end, and in its quad list. */
    void insertItem(Item* item);
    /** Takes the item out of its quad list and its slot and deletes it. */
    void deleteItem(Item* item);
    /** Collects every item the kart touches; called by the kart once per frame. */
    void checkItemHit(AbstractKart* kart);
    /** A collection decided elsewhere (the server): the item is collected by `kart`. */
    void collectedItem(Item* item, AbstractKart* kart, int add_info = -1);
    /** Ends a running switch in time, updates every item and deletes used-up gums. */
    void update(float dt);
    /** For a restart: ends a switch, deletes dropped gums, puts every other item back. */
    void reset();
    /** Starts a switch of all items, or ends one that runs. */
    void switchItems();
    /** Reads the switch table of the game constants again (the argument is not consulted). */
    void setSwitchItems(const std::vector<int>& switch_items);

    /** The number of slots (including empty ones). */
    unsigned int getNumberOfItems() const { return (unsigned int)m_all_items.size(); }
    /** The item in slot `i`, or null (empty slot or out of range). */
    Item* getItem(unsigned int i) { return i < m_all_items.size() ? m_all_items[i] : nullptr; }
    /** The items over driveline quad `quad`; the last index (number of quads) holds the items off
     *  the driveline. Only valid with a driveline (hasQuadLists). */
    const std::vector<Item*>& getItemsInQuads(unsigned int quad) const { return (*m_items_in_quads)[quad]; }
    bool hasQuadLists() const { return m_items_in_quads != nullptr; }
    /** Remaining switch time; negative when not switched. */
    float getSwitchTime() const { return m_switch_time; }
    bool isSwitched() const { return m_switch_time >= 0.0f; }
    /** The kind that kind `type` shows while switched. */
    Item::ItemType getSwitchTo(Item::ItemType type) const { return (Item::ItemType)m_switch_to[type]; }

private:
    ItemManager();
    ~ItemManager();
    /** The list an item with driveline node `node` belongs to. */
    std::vector<Item*>& quadListOf(int node);
    void collect(Item* item, AbstractKart* kart, int add_info);
    /** Files the item in the cells of the ground grid its collection radius covers (or with the
     *  wide items), and takes it out again. */
    void addToGrid(Item* item);
    void removeFromGrid(Item* item);
    /** The cells an item covers; false when it belongs with the wide items. */
    static bool gridRange(const Item* item, int64_t* x0, int64_t* x1, int64_t* z0, int64_t* z1);
    static uint64_t cellKey(int64_t x, int64_t z) { return ((uint64_t)(uint32_t)x << 32) | (uint32_t)z; }

    static ItemManager* m_item_manager;
    static std::vector<irr::scene::IMesh*> m_item_mesh;
    static std::vector<irr::scene::IMesh*> m_item_lowres_mesh;

    /** Owning; a deleted item leaves a null slot that a later item may take. */
    std::vector<Item*> m_all_items;
    /** One list per driveline quad plus one for items off the driveline; null without driveline. */
    std::vector<std::vector<Item*>>* m_items_in_quads = nullptr;
    std::vector<int> m_switch_to;
    float m_switch_time;
    /** The items by square cells of the ground (x, z), so that a kart only tests the items of
     *  its own cell; not owning. */
    std::unordered_map<uint64_t, std::vector<Item*>> m_grid;
    /** Items whose radius covers too many cells (large triggers), tested for every kart. */
    std::vector<Item*> m_wide_items;
    /** Candidates of one hit test, kept to avoid an allocation per kart and frame. */
    std::vector<Item*> m_candidates;
};
