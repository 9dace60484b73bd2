// ItemManager: the items of the current race (not built yet).
#include "items/item_manager.hpp"

#include "items/item.hpp"

ItemManager* ItemManager::m_item_manager = nullptr;

TriggerItemListener::~TriggerItemListener()
{
    // Without an item manager its items are gone already.
    if (ItemManager::get())
        ItemManager::get()->removeListener(this);
}

void ItemManager::create()
{
    if (!m_item_manager)
        m_item_manager = new ItemManager();
}

void ItemManager::destroy()
{
    delete m_item_manager;
    m_item_manager = nullptr;
}

Item* ItemManager::newItem(const Vec3& xyz, float distance, TriggerItemListener* listener)
{
    Item* item = new Item(xyz, distance, listener);
    m_all_items.push_back(item);
    return item;
}

void ItemManager::removeListener(const TriggerItemListener* listener)
{
    for (unsigned int i = 0; i < m_all_items.size(); i++)
    {
        Item* item = m_all_items.get(i);
        if (item->getListener() == listener)
            item->clearListener();
    }
}

Item* ItemManager::newItem(Item::ItemType type, const Vec3& xyz, const Vec3& normal, AbstractKart* /*parent*/)
{
    Item* item = new Item(type, xyz, normal);
    m_all_items.push_back(item);
    return item;
}

void ItemManager::update(float /*dt*/)
{
}

void ItemManager::reset()
{
}

void ItemManager::removeTextures()
{
}

void ItemManager::loadDefaultItemMeshes()
{
}
