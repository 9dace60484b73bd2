// Item: one item on the track (not built yet: only the invisible trigger items of track objects).
#pragma once

#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

class Item;

/** Told by an invisible trigger item when a kart reaches it. */
class TriggerItemListener
{
public:
    virtual ~TriggerItemListener() = default;
    virtual void onTriggerItemApproached(Item* item) = 0;
};

/** An item on the track. Not built yet: holds what a trigger item needs (its place, its trigger
 *  distance and its listener); the items subsystem adds the rest. */
class Item : public NoCopy
{
public:
    Item(const Vec3& xyz, float distance, TriggerItemListener* listener)
        : m_xyz(xyz), m_distance(distance), m_listener(listener)
    {
    }

    const Vec3& getXYZ() const { return m_xyz; }
    /** The distance within which a kart reaches the item. */
    float getDistance() const { return m_distance; }
    /** The listener of a trigger item, or null. */
    TriggerItemListener* getListener() const { return m_listener; }

private:
    Vec3 m_xyz;
    float m_distance;
    TriggerItemListener* m_listener;
};
