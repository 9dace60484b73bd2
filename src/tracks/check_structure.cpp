// CheckStructure: the common attributes, per-kart activation and the trigger rule of check structures.
#include "tracks/check_structure.hpp"

#include "config/user_config.hpp"
#include "io/xml_node.hpp"
#include "karts/abstract_kart.hpp"
#include "race/linear_world.hpp"
#include "race/world.hpp"
#include "tracks/check_manager.hpp"
#include "utils/log.hpp"

#include <algorithm>
#include <cstdio>

// Watches the karts' moves and switches check structures on and off for each kart separately.
// After construction the group ids must be bound, and reset() then fills the per-kart lists. From
// there update() tests each kart's last step with isTriggered(), trigger() acts according to the
// kind, and changeStatus() writes the new state into the structures concerned, which it finds
// through the check manager. The activation flags are the shared state: one structure's trigger
// decides whether another reacts at all.
CheckStructure::CheckStructure(const XMLNode& node, unsigned int index)
    : m_index(index), m_check_type(CHECK_LAP)
{
    std::string kind;
    node.get("kind", &kind);
    if (kind == "lap")
        m_check_type = CHECK_LAP;
    else if (kind == "activate")
        m_check_type = CHECK_ACTIVATE;
    else if (kind == "toggle")
        m_check_type = CHECK_TOGGLE;
    else if (kind == "ambient-light")
        m_check_type = CHECK_AMBIENT_LIGHT;
    else if (node.getName() == "cannon")
        m_check_type = CHECK_CANNON;
    else
        printf("Unknown check structure '%s' - ignored.\n", kind.c_str());
    // The ids stay element ids until the check manager binds them (bindSameGroup).
    node.get("same-group", &m_same_group);
    // Lap and cannon structures start active, while activating and toggling ones wait to be
    // switched on. The 'active' attribute is read afterwards so that it can override this default.
    m_active_at_reset =
        m_check_type == CHECK_LAP || m_check_type == CHECK_CANNON || m_check_type == CHECK_GOAL;
    node.get("active", &m_active_at_reset);
}

// Must run once per structure: the result replaces the ids in m_same_group, and a second run would
// take the indices for element ids. With the map 0, -1, 1 the group ids 0, 1, 2 become the indices
// 0 and 1, and id 1 is dropped.
void CheckStructure::bindSameGroup(const std::vector<int>& element_to_index, const std::string& filename)
{
    std::vector<int> bound;
    for (int id : m_same_group)
    {
        if (id < 0 || id >= (int)element_to_index.size() || element_to_index[id] < 0)
        {
            Log::warn(
                "CheckStructure",
                "Check structure %u in '%s' names %d in 'same-group', which is no check structure - ignored.",
                m_index, filename.c_str(), id);
            continue;
        }
        bound.push_back(element_to_index[id]);
    }
    // The structure joins its own group so that trigger() switches it off too; the search avoids a
    // double entry when the file already lists it.
    if (std::find(bound.begin(), bound.end(), (int)m_index) == bound.end())
        bound.push_back((int)m_index);
    m_same_group = bound;
}

// The lists only grow here, so the state of karts already present is kept.
void CheckStructure::ensureKarts(unsigned int n)
{
    if (m_is_active.size() < n)
        m_is_active.resize(n, m_active_at_reset);
    if (m_previous_position.size() < n)
        m_previous_position.resize(n);
}

void CheckStructure::reset(const Track& /*track*/)
{
    // Starting from the karts' present positions keeps the next update() from testing a move that
    // began before the reset. Without a world the lists stay empty, and isActive() then answers
    // false.
    m_previous_position.clear();
    m_is_active.clear();
    World* world = World::m_world;
    if (!world)
        return;
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
    {
        m_previous_position.push_back(world->getKart(i)->getXYZ());
        m_is_active.push_back(m_active_at_reset);
    }
}

void CheckStructure::update(float /*dt*/)
{
    World* world = World::m_world;
    if (!world)
        return;
    ensureKarts(world->getNumKarts());
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
    {
        const AbstractKart* kart = world->getKart(i);
        // A kart being rescued, exploding or flying from a cannon triggers nothing, and its
        // position from before the animation is kept.
        if (kart->getKartAnimation())
            continue;
        const Vec3& xyz = kart->getXYZ();
        // The flag is tested first, so isTriggered() and whatever it records are skipped for a
        // kart the structure is not active for.
        if (m_is_active[i] && isTriggered(m_previous_position[i], xyz, i))
        {
            if (UserConfigParams::m_check_debug)
                printf("CHECK: Check structure %u triggered for kart %s.\n", m_index,
                       kart->getIdent().c_str());
            trigger(i);
        }
        // Stored for inactive structures as well, so that one activated later tests just the
        // kart's latest step and not the whole way since it was last active.
        m_previous_position[i] = xyz;
    }
}

void CheckStructure::trigger(unsigned int kart_index)
{
    World* world = World::m_world;
    // Only a linear world keeps track sectors; there the structure is recorded as the last one
    // triggered, whatever its kind.
    if (LinearWorld* linear = dynamic_cast<LinearWorld*>(world))
        linear->getTrackSector(kart_index).setLastTriggeredCheckline((int)m_index);
    switch (m_check_type)
    {
    case CHECK_ACTIVATE:
        changeStatus(m_check_structures_to_change_state, kart_index, STATE_ACTIVATE);
        break;
    case CHECK_TOGGLE:
        changeStatus(m_check_structures_to_change_state, kart_index, STATE_TOGGLE);
        break;
    case CHECK_LAP:
        if (world)
            world->newLap(kart_index);
        if (UserConfigParams::m_check_debug && world && kart_index < world->getNumKarts())
            printf("CHECK: %s new lap %u triggered\n", world->getKart(kart_index)->getIdent().c_str(),
                   m_index);
        changeStatus(m_check_structures_to_change_state, kart_index, STATE_ACTIVATE);
        break;
    default:
        break;
    }
    // Deactivation comes last and therefore wins: a structure that is both a successor and in the
    // group ends up inactive. With group 3 and successor 4, triggering structure 3 leaves 4 active
    // and 3 inactive.
    changeStatus(m_same_group, kart_index, STATE_DEACTIVATE);
}

void CheckStructure::changeStatus(std::vector<int> indices, unsigned int kart_index, ChangeState change_state)
{
    CheckManager* manager = CheckManager::m_check_manager;
    if (!manager)
        return;
    World* world = World::m_world;
    const bool debug = UserConfigParams::m_check_debug && world && kart_index < world->getNumKarts();
    const char* ident = debug ? world->getKart(kart_index)->getIdent().c_str() : "";
    const AbstractKart* first_player = world ? world->getPlayerKart(0) : nullptr;
    const bool is_first_player = first_player && first_player->getWorldKartId() == kart_index;
    for (int i : indices)
    {
        if (i < 0 || i >= (int)manager->getCheckStructureCount())
            continue;
        CheckStructure* cs = manager->getCheckStructure((unsigned int)i);
        // The target may not have an entry for this kart yet; without one the writes below would
        // run past the end of its list.
        cs->ensureKarts(kart_index + 1);
        switch (change_state)
        {
        case STATE_ACTIVATE:
            cs->m_is_active[kart_index] = true;
            if (debug)
                printf("CHECK: Activating %d for %s.\n", i, ident);
            break;
        case STATE_DEACTIVATE:
            cs->m_is_active[kart_index] = false;
            if (debug)
                printf("CHECK: Deactivating %d for %s.\n", i, ident);
            break;
        case STATE_TOGGLE:
            if (debug)
                printf("CHECK: Toggling %d for %s from %d.\n", i, ident, (int)cs->m_is_active[kart_index]);
            cs->m_is_active[kart_index] = !cs->m_is_active[kart_index];
            break;
        }
        // The flags are per kart but the debug drawing is shared, so it follows the first player's
        // kart alone.
        if (debug && is_first_player)
            cs->changeDebugColor(cs->m_is_active[kart_index]);
    }
}
