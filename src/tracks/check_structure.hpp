// CheckStructure: base of the invisible lines, spheres and goals that react when karts pass them.
#pragma once

#include "utils/vec3.hpp"

#include <string>
#include <vector>

class Track;
class XMLNode;

/** One check structure of the loaded track, at position `getIndex()` of the check manager's list.
 *
 *  Every kart has its own activation state: a structure reacts to a kart only while it is active
 *  for that kart. When it triggers it activates or toggles the structures it names ("other-ids"),
 *  counts a lap, and then deactivates every structure of its group ("same-group", which always
 *  holds the structure itself), so that a lap counts only when the course was driven in order. */
class CheckStructure
{
public:
    /** What a trigger does. */
    enum CheckKind
    {
        CHECK_LAP = 0,
        CHECK_ACTIVATE = 1,
        CHECK_TOGGLE = 2,
        CHECK_CANNON = 3,
        CHECK_GOAL = 4,
        CHECK_AMBIENT_LIGHT = 5
    };
    enum ChangeState
    {
        STATE_DEACTIVATE = 0,
        STATE_ACTIVATE = 1,
        STATE_TOGGLE = 2
    };

    /** Reads the common attributes of the element; `index` is the structure's position in the
     *  check manager's list. The ids in "same-group" and "other-ids" name elements and are bound
     *  to structures by the check manager (bindIds). */
    CheckStructure(const XMLNode& node, unsigned int index);
    virtual ~CheckStructure() = default;
    CheckStructure(const CheckStructure&) = delete;
    CheckStructure& operator=(const CheckStructure&) = delete;

    /** Tests every kart of the running world and triggers for those that passed. */
    virtual void update(float dt);
    /** Shows the structure's new state in its debug drawing, if it has one. */
    virtual void changeDebugColor(bool /*active*/) {}
    /** Whether moving from `old_pos` to `new_pos` passes this structure. */
    virtual bool isTriggered(const Vec3& old_pos, const Vec3& new_pos, unsigned int kart_index) = 0;
    /** What happens when kart `kart_index` passes (see the class comment). */
    virtual void trigger(unsigned int kart_index);
    /** Rebuilds the per-kart state for the karts of the running world. */
    virtual void reset(const Track& track);

    /** Activates, deactivates or toggles the listed structures for one kart. */
    void changeStatus(std::vector<int> indices, unsigned int kart_index, ChangeState change_state);
    /** Adds a structure that a trigger activates or toggles. */
    void addSuccessor(unsigned int i) { m_check_structures_to_change_state.push_back((int)i); }

    /** Translates the element ids read from "same-group" into structure indices, through
     *  `element_to_index` (-1 for an element that made no structure); ids of no structure are
     *  dropped with a warning naming the file. Adds the structure's own index to its group. */
    void bindSameGroup(const std::vector<int>& element_to_index, const std::string& filename);

    unsigned int getIndex() const { return m_index; }
    CheckKind getType() const { return m_check_type; }
    bool isActive(unsigned int kart_index) const
    {
        return kart_index < m_is_active.size() && m_is_active[kart_index];
    }
    bool isActiveAtReset() const { return m_active_at_reset; }
    const std::vector<int>& getSameGroup() const { return m_same_group; }
    const std::vector<int>& getStructuresToChange() const { return m_check_structures_to_change_state; }

protected:
    /** Makes the per-kart lists hold at least `n` entries (new karts: inactive at reset state). */
    void ensureKarts(unsigned int n);

    std::vector<Vec3> m_previous_position;
    std::vector<bool> m_is_active;
    bool m_active_at_reset;
    unsigned int m_index;
    CheckKind m_check_type;
    std::vector<int> m_check_structures_to_change_state;
    std::vector<int> m_same_group;
};
