// Item: one item on the track (not built yet: only the invisible trigger items of track objects).
#pragma once

#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

class Item;

/** Told by an invisible trigger item when a kart reaches it. */
class TriggerItemListener
{
public:
    /** Takes itself off the trigger items of the current item manager: an item may outlive its
     *  listener (a track object that fails to load, or is removed during the race). */
    virtual ~TriggerItemListener();
    virtual void onTriggerItemApproached(Item* item) = 0;
};

/** An item on the track. Not built yet: holds what a trigger item needs (its place, its trigger
 *  distance and its listener); the items subsystem adds the rest. */
class Item : public NoCopy
{
public:
    /** The kinds of items the track places, and the invisible trigger items. */
    enum ItemType
    {
        ITEM_BONUS_BOX,
        ITEM_BANANA,
        ITEM_NITRO_BIG,
        ITEM_NITRO_SMALL,
        ITEM_BUBBLEGUM,
        ITEM_EASTER_EGG,
        ITEM_TRIGGER
    };

    Item(const Vec3& xyz, float distance, TriggerItemListener* listener)
        : m_type(ITEM_TRIGGER), m_xyz(xyz), m_distance(distance), m_listener(listener)
    {
    }
    /** An item of the given kind lying at `xyz` on ground with the given normal. */
    Item(ItemType type, const Vec3& xyz, const Vec3& normal)
        : m_type(type), m_xyz(xyz), m_normal(normal), m_distance(0.0f), m_listener(nullptr)
    {
    }

    ItemType getType() const { return m_type; }
    const Vec3& getNormal() const { return m_normal; }

    const Vec3& getXYZ() const { return m_xyz; }
    /** The distance within which a kart reaches the item. */
    float getDistance() const { return m_distance; }
    /** The listener of a trigger item, or null (also once the listener is gone). */
    TriggerItemListener* getListener() const { return m_listener; }
    /** Forgets the listener; the item then tells nobody. */
    void clearListener() { m_listener = nullptr; }

private:
    ItemType m_type;
    Vec3 m_xyz;
    Vec3 m_normal{0.0f, 1.0f, 0.0f};
    float m_distance;
    TriggerItemListener* m_listener;
};
