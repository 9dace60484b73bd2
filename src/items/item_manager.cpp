// ItemManager: the items of the current race, the item meshes and the switch of all items.
#include "items/item_manager.hpp"

#include "config/qvr_config.hpp"
#include "graphics/irr_driver.hpp"
#include "io/file_manager.hpp"
#include "io/xml_node.hpp"
#include "karts/abstract_kart.hpp"
#include "network/network_manager.hpp"
#include "network/race_state.hpp"
#include "race/race_manager.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/quad_set.hpp"
#include "utils/log.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

// Keeps the items of a race in a vector of slots that owns them, and files each one in a driveline
// quad list and in a ground grid, neither of which owns anything. insertItem and deleteItem change
// all of these together, so an item must enter and leave through them. A kart's hit test picks
// candidates from the grid and passes hits to collect(), which a collection decided by the server
// reaches through collectedItem(). update() runs down the switch timer before it updates the items
// and deletes used-up ones. The mesh tables are static, so they outlive a single manager and are
// loaded and dropped separately.
ItemManager* ItemManager::m_item_manager = nullptr;
std::vector<irr::scene::IMesh*> ItemManager::m_item_mesh;
std::vector<irr::scene::IMesh*> ItemManager::m_item_lowres_mesh;

namespace
{
/** The element name of each kind in "items.xml", in kind order. */
const char* const kItemNames[Item::ITEM_COUNT] = {"bonus-box",   "banana",    "nitro-big",
                                                  "nitro-small", "bubblegum", "bubblegum-zorvek",
                                                  "easter-egg",  "trigger"};
/** Seconds a collected item stays away (three times as long in a three-strikes battle). */
constexpr float kReturnTime = 2.0f;
/** Side of a cell of the ground grid of the hit test, in metres. */
constexpr float kCellSize = 4.0f;
/** Items whose collection radius reaches farther are kept in the list of wide items. */
constexpr float kMaxGridRadius = 8.0f;
/** The AI super-power of the villain boss, whose gums a switch leaves alone. */
constexpr int kBossSuperPower = 1;

// Both gum kinds count, for the shield test in collect() as well as for the boss exception in
// switchItems().
bool isGum(Item::ItemType type)
{
    return type == Item::ITEM_BUBBLEGUM || type == Item::ITEM_BUBBLEGUM_ZORVEK;
}
} // namespace

TriggerItemListener::~TriggerItemListener()
{
    // Without an item manager its items are gone already.
    if (ItemManager::get())
        ItemManager::get()->removeListener(this);
}

// ----------------------------------------------------------------------------------------------
void ItemManager::create()
{
    // A second call keeps the existing manager and its items.
    if (!m_item_manager)
        m_item_manager = new ItemManager();
}

void ItemManager::destroy()
{
    // Deleting null does nothing, so destroy() may be called without a manager.
    delete m_item_manager;
    // Cleared so that get() reports no manager and the next create() builds a new one.
    m_item_manager = nullptr;
}

// ----------------------------------------------------------------------------------------------
const char* ItemManager::getItemTypeName(Item::ItemType type)
{
    // A kind out of range gives an empty string, not null, so the result can be used as text
    // without a test.
    return type >= 0 && type < Item::ITEM_COUNT ? kItemNames[type] : "";
}

irr::scene::IMesh* ItemManager::getItemModel(Item::ItemType type)
{
    // The size test also covers the time before the first load, when the table is still empty.
    return type >= 0 && (size_t)type < m_item_mesh.size() ? m_item_mesh[type] : nullptr;
}

irr::scene::IMesh* ItemManager::getItemLowResModel(Item::ItemType type)
{
    return type >= 0 && (size_t)type < m_item_lowres_mesh.size() ? m_item_lowres_mesh[type] : nullptr;
}

// ----------------------------------------------------------------------------------------------
void ItemManager::loadDefaultItemMeshes()
{
    // Meshes of an earlier load are let go first, so that a reload does not leak them.
    removeTextures();
    // Both tables get one null per kind, so a kind that the file does not name can still be looked
    // up and gives null.
    m_item_mesh.assign(Item::ITEM_COUNT, nullptr);
    m_item_lowres_mesh.assign(Item::ITEM_COUNT, nullptr);

    // Without a file manager the bare name is kept for the error text; the tree then stays null
    // and the load throws below.
    const std::string filename = file_manager ? file_manager->getDataFile("items.xml") : "items.xml";
    std::unique_ptr<XMLNode> root(file_manager ? file_manager->createXMLTree(filename) : nullptr);
    // An empty file parses to a root without name: it describes nothing and is as broken.
    if (!root || root->getName().empty())
        throw std::runtime_error("Can't read the item models '" + filename + "': missing or not valid XML.");

    // A file that names no kind at all (cut off early) would leave every item invisible.
    bool any_kind = false;
    for (int i = 0; i < Item::ITEM_COUNT; i++)
        any_kind = any_kind || root->getNode(kItemNames[i]) != nullptr;
    if (!any_kind)
        throw std::runtime_error("The item models '" + filename + "' describe no item kind - aborting");

    for (int i = 0; i < Item::ITEM_COUNT; i++)
    {
        // A kind without an element is skipped and keeps its null meshes; that alone is no error.
        const XMLNode* node = root->getNode(kItemNames[i]);
        if (!node)
            continue;
        std::string model;
        node->get("model", &model);
        irr::scene::IMesh* mesh = nullptr;
        if (!model.empty() && irr_driver)
        {
            const std::string path = file_manager->getModelFile(model);
            if (!path.empty())
                mesh = irr_driver->getAnimatedMesh(path);
        }
        // Reached for a kind that is named but has no model attribute, no model file or no driver
        // to load it. The full model is required, while a missing low-resolution one only logs a
        // warning.
        if (!mesh)
            throw std::runtime_error("Item model '" + std::string(kItemNames[i]) + "' in " + filename +
                                     " could not be loaded - aborting");
        // Takes a reference of our own, which removeTextures() gives back with drop(). Without it
        // the table could be left with a pointer to a freed mesh.
        mesh->grab();
        m_item_mesh[i] = mesh;

        std::string lowmodel;
        node->get("lowmodel", &lowmodel);
        if (!lowmodel.empty())
        {
            const std::string path = file_manager->getModelFile(lowmodel);
            irr::scene::IMesh* low = path.empty() || !irr_driver ? nullptr : irr_driver->getMesh(path);
            if (low)
                low->grab();
            else
                Log::warn("ItemManager", "Low-resolution model '%s' of '%s' could not be loaded.",
                          lowmodel.c_str(), kItemNames[i]);
            // May store null after the warning above, so users of the low-resolution mesh must
            // accept null.
            m_item_lowres_mesh[i] = low;
        }
    }
}

// ----------------------------------------------------------------------------------------------
bool ItemManager::hasLoadedMeshes()
{
    // Looks at the entries and not at the size, because removeTextures() leaves the tables at full
    // length but filled with nulls.
    for (const irr::scene::IMesh* mesh : m_item_mesh)
        if (mesh)
            return true;
    return false;
}

void ItemManager::removeTextures()
{
    for (std::vector<irr::scene::IMesh*>* list : {&m_item_mesh, &m_item_lowres_mesh})
        for (irr::scene::IMesh*& mesh : *list)
        {
            if (!mesh)
                continue;
            // Gives back the reference taken at loading. The pointer is used once more below to
            // find the cache entry, so this order counts on the cache holding a reference of its
            // own.
            mesh->drop();
            if (irr_driver && irr_driver->getSceneManager())
                irr_driver->removeMeshFromCache(mesh);
            // The loop variable is a reference into the table, so this clears the entry itself. A
            // second call then finds nothing to drop.
            mesh = nullptr;
        }
}

// ----------------------------------------------------------------------------------------------
ItemManager::ItemManager() : m_switch_time(-1.0f)
{
    // Starts with every kind mapped to itself, so getSwitchTo() has a valid entry for each kind
    // even if the configuration supplies no usable table.
    m_switch_to.resize(Item::ITEM_COUNT);
    for (int i = 0; i < Item::ITEM_COUNT; i++)
        m_switch_to[i] = i;
    setSwitchItems({});
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    // The extra list takes the items off the driveline: 100 quads give 101 lists, and index 100 is
    // the extra one. Without a driveline the pointer stays null, which insertItem and deleteItem
    // test.
    if (graph && QuadSet::m_quad_set)
        m_items_in_quads = new std::vector<std::vector<Item*>>(QuadSet::m_quad_set->getNumberOfQuads() + 1);
}

// ----------------------------------------------------------------------------------------------
ItemManager::~ItemManager()
{
    // The lists hold plain pointers, so deleting them deletes no item; the slots below do that.
    delete m_items_in_quads;
    m_items_in_quads = nullptr;
    for (Item* item : m_all_items)
        delete item;
    m_all_items.clear();
}

// ----------------------------------------------------------------------------------------------
void ItemManager::setSwitchItems(const std::vector<int>& /*switch_items*/)
{
    // A table of the wrong length is ignored as a whole, and the mapping in force stays.
    if (!qvr_config || qvr_config->m_switch_items.size() != (size_t)Item::ITEM_COUNT)
        return;
    for (int i = 0; i < Item::ITEM_COUNT; i++)
    {
        const int to = qvr_config->m_switch_items[i];
        // A kind out of range would index the mesh tables; such an entry leaves the kind as it is.
        m_switch_to[i] = (to >= 0 && to < Item::ITEM_COUNT) ? to : i;
    }
}

// ----------------------------------------------------------------------------------------------
std::vector<Item*>& ItemManager::quadListOf(int node)
{
    // The caller must have checked that the lists exist, since the pointer is followed without a
    // test.
    std::vector<std::vector<Item*>>& lists = *m_items_in_quads;
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    if (node >= 0 && graph && (unsigned int)node < graph->getNumNodes())
    {
        // The lists are indexed by quad and not by graph node, so the node is translated first.
        const unsigned int quad = graph->getNode((unsigned int)node).getQuadIndex();
        // Keeps the last list out of reach of a real quad index. With 101 lists quad 99 passes, as
        // 100 < 101, while quad 100 falls through to the list of items off the driveline.
        if (quad + 1 < lists.size())
            return lists[quad];
    }
    return lists.back();
}

// ----------------------------------------------------------------------------------------------
Item* ItemManager::newItem(const Vec3& xyz, float distance, TriggerItemListener* listener)
{
    // A trigger gets no mesh and no parent, and it is not put into a switch that is already
    // running.
    Item* item = new Item(xyz, distance, listener);
    insertItem(item);
    return item;
}

// ----------------------------------------------------------------------------------------------
Item* ItemManager::newItem(Item::ItemType type, const Vec3& xyz, const Vec3& normal, AbstractKart* parent)
{
    // Only the mesh depends on who dropped the gum. The item is still created as ITEM_BUBBLEGUM,
    // the kind that reset() tests for.
    Item::ItemType mesh_type = type;
    if (type == Item::ITEM_BUBBLEGUM && parent && parent->getIdent() == "zorvek")
        mesh_type = Item::ITEM_BUBBLEGUM_ZORVEK;
    Item* item = new Item(type, xyz, normal, getItemModel(mesh_type), getItemLowResModel(mesh_type));
    insertItem(item);
    if (parent)
        item->setParent(parent);
    // An item placed during a switch takes on the switched kind at once, so that it matches the
    // others until the switch ends and they all turn back.
    if (isSwitched())
    {
        const Item::ItemType to = getSwitchTo(type);
        item->switchTo(to, getItemModel(to), getItemLowResModel(to));
    }
    return item;
}

// ----------------------------------------------------------------------------------------------
void ItemManager::insertItem(Item* item)
{
    int index = -1;
    // Searches from the end, so with slots A, null, B, null, C the new item goes into slot 3.
    // Reusing a slot leaves the index of every other item unchanged.
    for (int i = (int)m_all_items.size() - 1; i >= 0; i--)
        if (!m_all_items[i])
        {
            index = i;
            break;
        }
    if (index < 0)
    {
        index = (int)m_all_items.size();
        m_all_items.push_back(item);
    }
    else
        m_all_items[index] = item;
    // The item has to know its slot: deleteItem() clears the slot by it, the hit test sorts by it
    // and network events name the item by it.
    item->setIndex(index);
    // deleteItem() looks the list up by the same driveline node.
    if (m_items_in_quads)
        quadListOf(item->getDrivelineNode()).push_back(item);
    addToGrid(item);
}

// ----------------------------------------------------------------------------------------------
bool ItemManager::gridRange(const Item* item, int64_t* x0, int64_t* x1, int64_t* z0, int64_t* z1)
{
    const float r = item->getDistance();
    const float x = item->getPosition().getX(), z = item->getPosition().getZ();
    // These limits keep the cell numbers usable. At 1e9 metres the cell number is about 2.5e8,
    // which fits the 32 bits that cellKey() keeps of each coordinate, so two cells cannot share a
    // key. A radius of 8 metres covers at most 5 by 5 cells.
    if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(r) || r > kMaxGridRadius ||
        std::fabs(x) > 1e9f || std::fabs(z) > 1e9f)
        return false;
    *x0 = (int64_t)std::floor((x - r) / kCellSize);
    *x1 = (int64_t)std::floor((x + r) / kCellSize);
    *z0 = (int64_t)std::floor((z - r) / kCellSize);
    *z1 = (int64_t)std::floor((z + r) / kCellSize);
    // Rounding down keeps cells even across zero. An item at x = 4.5 with radius 1 spans 3.5 to
    // 5.5 and so covers cells 0 and 1; x = -1 lies in cell -1.
    return true;
}

void ItemManager::addToGrid(Item* item)
{
    int64_t x0, x1, z0, z1;
    // The four bounds are set only when gridRange() returns true.
    if (!gridRange(item, &x0, &x1, &z0, &z1))
    {
        m_wide_items.push_back(item);
        return;
    }
    // The item goes into every cell its radius touches, which is why a hit test needs just the one
    // cell under the kart.
    for (int64_t x = x0; x <= x1; x++)
        for (int64_t z = z0; z <= z1; z++)
            m_grid[cellKey(x, z)].push_back(item);
}

// Works out the cells again from the item's position and radius. Both must be unchanged since
// addToGrid(), or the pointer would stay behind in a cell.
void ItemManager::removeFromGrid(Item* item)
{
    int64_t x0, x1, z0, z1;
    if (!gridRange(item, &x0, &x1, &z0, &z1))
    {
        m_wide_items.erase(std::remove(m_wide_items.begin(), m_wide_items.end(), item), m_wide_items.end());
        return;
    }
    for (int64_t x = x0; x <= x1; x++)
        for (int64_t z = z0; z <= z1; z++)
        {
            auto cell = m_grid.find(cellKey(x, z));
            if (cell == m_grid.end())
                continue;
            cell->second.erase(std::remove(cell->second.begin(), cell->second.end(), item),
                               cell->second.end());
            // Empty cells are removed so that the map does not grow as items come and go. The
            // iterator is invalid afterwards, and the next round looks up its own.
            if (cell->second.empty())
                m_grid.erase(cell);
        }
}

// ----------------------------------------------------------------------------------------------
void ItemManager::deleteItem(Item* item)
{
    if (!item)
        return;
    if (m_items_in_quads)
    {
        // The item is filed under the node it was found on; look there first, then everywhere,
        // so that a stale pointer can never stay in a list.
        std::vector<Item*>& list = quadListOf(item->getDrivelineNode());
        bool removed = false;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (*it == item)
            {
                // An item is in one quad list only, so the search ends here; the iterator could
                // not be advanced after the erase anyway.
                list.erase(it);
                removed = true;
                break;
            }
        if (!removed)
            for (std::vector<Item*>& other : *m_items_in_quads)
                for (auto it = other.begin(); it != other.end(); ++it)
                    if (*it == item)
                    {
                        // Ends the search of this list only; the outer loop still visits the
                        // others.
                        other.erase(it);
                        break;
                    }
    }
    // Must run while the item is alive, because its cells are computed from its position and
    // radius.
    removeFromGrid(item);
    const int index = item->getIndex();
    // The slot is set to null and not erased. Other items keep their indexes, and the loops in
    // update() and reset() can delete items while they walk the vector.
    if (index >= 0 && (size_t)index < m_all_items.size() && m_all_items[index] == item)
        m_all_items[index] = nullptr;
    // Comes last, as every step above reads the item.
    delete item;
}

// ----------------------------------------------------------------------------------------------
void ItemManager::removeListener(const TriggerItemListener* listener)
{
    // The listener is only compared by address and never called, which matters because this runs
    // from its destructor.
    for (Item* item : m_all_items)
        if (item && item->getListener() == listener)
            item->clearListener();
}

// ----------------------------------------------------------------------------------------------
void ItemManager::collect(Item* item, AbstractKart* kart, int add_info)
{
    // A shield keeps the kart off bubble gum: the gum stays as it is.
    if (isGum(item->getType()) && kart->isShielded())
        return;
    item->collected(kart, kReturnTime);
    // The server tells its clients what was collected. A banana's attachment and a bonus box's
    // powerup are chosen by the kart's attachment and powerup, which record the collection
    // themselves with the outcome; every other item has no outcome to share.
    const Item::ItemType type = item->getType();
    // The -1 stands for no outcome. For a bonus box, Powerup::hitBonusBox() records the event with
    // the powerup it drew.
    if (type != Item::ITEM_BANANA && type != Item::ITEM_BONUS_BOX && network_manager &&
        network_manager->getMode() == NetworkManager::NW_SERVER && race_state)
        race_state->recordItemEvent((int)kart->getWorldKartId(), item->getIndex(), -1);
    // A negative add_info lets the kart's side draw the outcome itself; zero or more is the
    // outcome the server sent.
    kart->collectedItem(item, add_info);
}

// ----------------------------------------------------------------------------------------------
void ItemManager::checkItemHit(AbstractKart* kart)
{
    if (!kart)
        return;
    // On a client the server decides what is collected.
    if (network_manager && network_manager->getMode() == NetworkManager::NW_CLIENT)
        return;
    // A copy, so all candidates are tested against the same spot even if a reaction moves the
    // kart.
    const Vec3 xyz = kart->getXYZ();
    // Only the items of the kart's cell of the ground grid (and the wide ones) can be near enough;
    // they are tested in slot order, as a scan of all items would.
    m_candidates.assign(m_wide_items.begin(), m_wide_items.end());
    const float x = xyz.getX(), z = xyz.getZ();
    // The same limits as in gridRange(). A kart outside them is tested against the wide items
    // only.
    if (std::isfinite(x) && std::isfinite(z) && std::fabs(x) <= 1e9f && std::fabs(z) <= 1e9f)
    {
        auto cell =
            m_grid.find(cellKey((int64_t)std::floor(x / kCellSize), (int64_t)std::floor(z / kCellSize)));
        if (cell != m_grid.end())
            m_candidates.insert(m_candidates.end(), cell->second.begin(), cell->second.end());
    }
    // Wide items come first in the list, so slots 7, 3, 5 become 3, 5, 7. An item is either wide
    // or in the grid, and once per cell, so there are no duplicates.
    if (m_candidates.size() > 1)
        std::sort(m_candidates.begin(), m_candidates.end(),
                  [](const Item* a, const Item* b) { return a->getIndex() < b->getIndex(); });
    // A kart's reaction may drop an item: that changes the grid, not this list.
    for (size_t i = 0; i < m_candidates.size(); i++)
    {
        Item* item = m_candidates[i];
        if (item->isCollected() || item->isImmuneTo(kart))
            continue;
        // The grid only narrows the choice; this is the exact distance test.
        if (item->hitKart(xyz))
            collect(item, kart, -1);
    }
}

// ----------------------------------------------------------------------------------------------
void ItemManager::collectedItem(Item* item, AbstractKart* kart, int add_info)
{
    // Null is accepted because getItem() returns it for an empty slot. There is no client test
    // here, since this is how a client applies the server's decision.
    if (item && kart)
        collect(item, kart, add_info);
}

// ----------------------------------------------------------------------------------------------
void ItemManager::update(float dt)
{
    // Negative means that no switch runs. With 0.01 s left and a step of 0.016 the timer drops
    // below zero, and all items turn back before they are updated.
    if (m_switch_time >= 0.0f)
    {
        m_switch_time -= dt;
        if (m_switch_time < 0.0f)
            for (Item* item : m_all_items)
                if (item)
                    item->switchBack();
    }
    // deleteItem() only clears the slot, so the loop stays valid. An insert from within it could
    // reallocate the vector and would break it.
    for (Item* item : m_all_items)
    {
        if (!item)
            continue;
        item->update(dt);
        if (item->usedUp())
            deleteItem(item);
    }
}

// ----------------------------------------------------------------------------------------------
void ItemManager::reset()
{
    // The switch is undone first, so that the loop below judges each item by its own kind and not
    // by the one it shows.
    if (m_switch_time >= 0.0f)
    {
        for (Item* item : m_all_items)
            if (item)
                item->switchBack();
        m_switch_time = -1.0f;
    }
    for (Item* item : m_all_items)
    {
        if (!item)
            continue;
        // An item whose use count is not negative goes, as does a gum; the rest stay in their
        // slots and are reset.
        if (item->getUsesLeft() >= 0 || item->getType() == Item::ITEM_BUBBLEGUM)
            deleteItem(item);
        else
            item->reset();
    }
    m_switch_time = -1.0f;
}

// ----------------------------------------------------------------------------------------------
void ItemManager::switchItems()
{
    const bool boss = race_manager && race_manager->getAISuperPower() == kBossSuperPower;
    for (Item* item : m_all_items)
    {
        if (!item)
            continue;
        if (boss && isGum(item->getType()))
            continue;
        // The timer changes only after the loop, so all items are switched in the same direction.
        if (m_switch_time < 0.0f)
        {
            const Item::ItemType to = getSwitchTo(item->getType());
            item->switchTo(to, getItemModel(to), getItemLowResModel(to));
        }
        else
            item->switchBack();
    }
    // A second switch during a running one ends it and does not prolong it. Without a
    // configuration a switch lasts 5 seconds.
    m_switch_time = m_switch_time < 0.0f ? (qvr_config ? qvr_config->m_item_switch_time : 5.0f) : -1.0f;
}
