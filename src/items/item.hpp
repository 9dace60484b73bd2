// Item: one item lying on the track (bonus box, banana, nitro, bubble gum, egg or invisible trigger).
#pragma once

#include "utils/no_copy.hpp"
#include "utils/vec3.hpp"

#include <irrlicht.h>

class AbstractKart;
class Item;
class LODNode;

/** Told by an invisible trigger item when a kart reaches it. */
class TriggerItemListener
{
public:
    /** Takes itself off the trigger items of the current item manager: an item may outlive its
     *  listener (a track object that fails to load, or is removed during the race). */
    virtual ~TriggerItemListener();
    virtual void onTriggerItemApproached(Item* item) = 0;
};

/** An item on the track. A collected item hides and comes back after its return time, growing in
 *  during its last second; a bubble gum instead stays and wears out after a number of hits. While
 *  the switch powerup runs, the item shows another kind but keeps its own kind and meshes so that
 *  it can switch back. */
class Item : public NoCopy
{
public:
    /** The kinds of items; the value is the index of every per-kind table. */
    enum ItemType
    {
        ITEM_BONUS_BOX = 0,
        ITEM_BANANA = 1,
        ITEM_NITRO_BIG = 2,
        ITEM_NITRO_SMALL = 3,
        ITEM_BUBBLEGUM = 4,
        /** The villain's gum: never used up, returns like a box. */
        ITEM_BUBBLEGUM_ZORVEK = 5,
        ITEM_EASTER_EGG = 6,
        ITEM_TRIGGER = 7,
        /** The number of kinds. */
        ITEM_COUNT = 8,
        /** Not switched. */
        ITEM_NONE = 9
    };

    /** A visible item lying at `position` on ground with the given normal, shown with `mesh` up
     *  close and `lowres_mesh` (may be null) from afar. Without a mesh (no graphics) the item has
     *  no scene node but is collected all the same. */
    Item(ItemType type, const Vec3& position, const Vec3& normal, irr::scene::IMesh* mesh,
         irr::scene::IMesh* lowres_mesh);
    /** An invisible trigger that tells `listener` when a kart comes within `distance`. */
    Item(const Vec3& position, float distance, TriggerItemListener* listener);
    /** Removes the scene node and frees the avoidance points. */
    virtual ~Item();

    /** Kart `kart` drove through the item: hides it for `return_time` seconds (three times as
     *  long in a three-strikes battle), wears a bubble gum, counts an egg, calls a trigger's
     *  listener. */
    virtual void collected(const AbstractKart* kart, float return_time);
    /** Counts down immunity and return time, grows the item in, turns it. */
    void update(float dt);
    /** Back to the start of the race (visible, not collected, own kind). */
    void reset();
    /** Shows the item as kind `type` with the given meshes (does nothing for eggs and triggers). */
    void switchTo(ItemType type, irr::scene::IMesh* mesh, irr::scene::IMesh* lowres_mesh);
    /** Takes back the own kind and meshes after a switch (does nothing when not switched). */
    void switchBack();
    /** The item was dropped by `kart`, which cannot collect it during the next 1.5 s. */
    void setParent(const AbstractKart* kart);
    /** Sets the kind without changing the look. */
    void setType(ItemType type);
    /** True when the segment, taken in the ground plane (x, z), passes within the collection
     *  radius; never for the kart that is still immune to the item. Used by the computer drivers. */
    bool hitLine(const irr::core::line2d<float>& line, const AbstractKart* kart = nullptr) const;
    /** True when `kart` collected or dropped the item and may not take it yet. */
    bool isImmuneTo(const AbstractKart* kart) const
    {
        return m_immune_time > 0.0f && kart == m_last_collector;
    }
    /** True when the kart's centre at `xyz` is within the collection radius (in 3-D). */
    bool hitKart(const Vec3& xyz) const { return (xyz - m_position).length2() < m_collect_distance2; }

    ItemType getType() const { return m_type; }
    /** The kind before the switch, ITEM_NONE when not switched. */
    ItemType getSwitchedFrom() const { return m_switched_from; }
    bool isSwitched() const { return m_switched_from != ITEM_NONE; }
    bool isCollected() const { return m_collected; }
    const Vec3& getPosition() const { return m_position; }
    /** The item's position (same as getPosition). */
    const Vec3& getXYZ() const { return m_position; }
    /** The ground normal the item was placed on. */
    const Vec3& getNormal() const { return m_normal; }
    /** The collection radius. */
    float getDistance() const;
    float getCollectDistance2() const { return m_collect_distance2; }
    const AbstractKart* getDroppedBy() const { return m_dropped_by; }
    const AbstractKart* getLastCollector() const { return m_last_collector; }
    /** The driveline node under the item, -1 when off the driveline. */
    int getDrivelineNode() const { return m_driveline_node; }
    /** The sideways distance from the driveline's centre; 9999.9 when off the driveline. */
    float getLateralOffset() const { return m_lateral_offset; }
    /** A point beside the item (side 0 or 1) where a kart just misses it; null off the driveline. */
    const Vec3* getAvoidPoint(int side) const
    {
        return (side == 0 || side == 1) ? m_avoid_points[side] : nullptr;
    }
    int getIndex() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    float getReturnTime() const { return m_return_time; }
    void setReturnTime(float t) { m_return_time = t; }
    float getImmuneTime() const { return m_immune_time; }
    /** Hits left of a bubble gum (-1: never used up). */
    int getUsesLeft() const { return m_uses_left; }
    /** A bubble gum whose last use is gone: the manager deletes it. */
    bool usedUp() const { return m_uses_left == 0; }
    bool rotates() const { return m_rotates; }
    /** The scene node (null for triggers and without graphics). */
    LODNode* getNode() const { return m_node; }
    /** The listener of a trigger item, or null (also once the listener is gone). */
    TriggerItemListener* getListener() const { return m_trigger_listener; }
    /** Forgets the listener; the item then tells nobody. */
    void clearListener() { m_trigger_listener = nullptr; }

private:
    void initItem(ItemType type, const Vec3& position);
    void setMesh(irr::scene::IMesh* mesh, irr::scene::IMesh* lowres_mesh);
    void adjustForFog();
    bool computeRotates() const { return m_type != ITEM_TRIGGER && m_type != ITEM_BUBBLEGUM; }
    int initialUses() const;

    ItemType m_type;
    ItemType m_switched_from;
    /** x (pitch) and z (roll) tilt the item onto the ground; y (heading) is 0. */
    Vec3 m_base_rotation;
    Vec3 m_normal{0.0f, 1.0f, 0.0f};
    bool m_collected;
    float m_return_time;
    LODNode* m_node = nullptr;
    irr::scene::IMesh* m_mesh = nullptr;
    irr::scene::IMesh* m_lowres_mesh = nullptr;
    Vec3 m_position;
    int m_index;
    bool m_rotates;
    const AbstractKart* m_last_collector;
    const AbstractKart* m_dropped_by;
    float m_immune_time;
    int m_uses_left;
    TriggerItemListener* m_trigger_listener = nullptr;
    float m_collect_distance2;
    int m_driveline_node;
    float m_lateral_offset;
    Vec3* m_avoid_points[2] = {nullptr, nullptr};
};
