// Item: one item lying on the track (bonus box, banana, nitro, bubble gum, egg or invisible trigger).
#include "items/item.hpp"

#include "config/qvr_config.hpp"
#include "graphics/irr_driver.hpp"
#include "graphics/lod_node.hpp"
#include "race/easter_egg_hunt.hpp"
#include "race/race_manager.hpp"
#include "race/world.hpp"
#include "tracks/graph_node.hpp"
#include "tracks/quad_graph.hpp"
#include "tracks/track.hpp"

#include <cmath>

namespace
{
// Rotations are held in radians, while Irrlicht scene nodes take degrees; 180 / pi is the factor
// between them.
constexpr float kRadToDeg = 57.29577951308232f;
/** Squared collection radius of every typed item. */
constexpr float kItemCollectDistance2 = 0.8f;
/** Seconds the kart that dropped an item cannot take it. */
constexpr float kDropImmunity = 1.5f;
/** Seconds a kart that just hit a bubble gum cannot hit it again. */
constexpr float kGumImmunity = 0.5f;
/** An egg does not come back within a race. */
constexpr float kEggReturnTime = 99999.0f;
// Stays in m_lateral_offset as a marker when no driveline node is found, so it must not be read as
// a real sideways distance.
constexpr float kOffDrivelineOffset = 9999.9f;

Track* currentTrack()
{
    // Null while no world exists; adjustForFog then leaves the node as it is.
    return World::m_world ? World::m_world->getTrack() : nullptr;
}
} // namespace

// ----------------------------------------------------------------------------------------------
Item::Item(ItemType type, const Vec3& position, const Vec3& normal, irr::scene::IMesh* mesh,
           irr::scene::IMesh* lowres_mesh)
    : m_normal(normal)
{
    // Must be set before initItem, which takes its square root to place the avoidance points.
    m_collect_distance2 = kItemCollectDistance2;
    initItem(type, position);
    m_base_rotation = Vec3(0.0f, 0.0f, 0.0f);
    m_base_rotation.setPitchRoll(normal);
    m_mesh = mesh;
    m_lowres_mesh = lowres_mesh;
    // The references are taken before the early return below because the destructor drops both
    // meshes whether or not a node was made. They also keep the item's own meshes alive for
    // switchBack while another kind is shown.
    if (m_mesh)
        m_mesh->grab();
    if (m_lowres_mesh)
        m_lowres_mesh->grab();

    // Without graphics (or without a loaded model) the item has no node but still works.
    if (!mesh || !irr_driver || !irr_driver->getSceneManager())
        return;
    irr::scene::ISceneManager* sm = irr_driver->getSceneManager();
    m_node = new LODNode("item", sm->getRootSceneNode(), sm, -1);
    // The root owns the node now; the item keeps a reference of its own.
    m_node->grab();
    irr::scene::ISceneNode* full = irr_driver->addMesh(mesh, m_node);
    if (lowres_mesh)
    {
        // setMesh addresses the levels by index, 0 for the full model and 1 for the low-resolution
        // one, so the full model has to be added first.
        m_node->add(35, full, true);
        m_node->add(100, irr_driver->addMesh(lowres_mesh, m_node), true);
    }
    else
        m_node->add(100, full, true);
    adjustForFog();
    m_node->setAutomaticCulling(irr::scene::EAC_FRUSTUM_BOX);
    m_node->setPosition(position.toIrrVector());
    m_node->setRotation(Vec3(m_base_rotation * kRadToDeg).toIrrVector());
}

// ----------------------------------------------------------------------------------------------
Item::Item(const Vec3& position, float distance, TriggerItemListener* listener)
{
    // Stored squared so that hitKart and hitLine can compare squared lengths without a root; a
    // distance of 3 is kept as 9.
    m_collect_distance2 = distance * distance;
    initItem(ITEM_TRIGGER, position);
    m_base_rotation = Vec3(0.0f, 0.0f, 0.0f);
    m_trigger_listener = listener;
}

// ----------------------------------------------------------------------------------------------
void Item::initItem(ItemType type, const Vec3& position)
{
    m_type = type;
    m_position = position;
    m_index = -1;
    m_collected = false;
    m_switched_from = ITEM_NONE;
    m_return_time = 0.0f;
    m_immune_time = 0.0f;
    m_last_collector = nullptr;
    m_dropped_by = nullptr;
    // Both values are derived from m_type, so the type has to be set first.
    m_rotates = computeRotates();
    m_uses_left = initialUses();

    m_driveline_node = QuadGraph::UNKNOWN_SECTOR;
    m_lateral_offset = kOffDrivelineOffset;
    const QuadGraph* graph = QuadGraph::m_quad_graph;
    // Without a usable graph the item keeps the unknown node, the marker offset and null avoidance
    // points; collecting it needs none of these.
    if (!graph || graph->getNumNodes() == 0)
        return;
    int node = QuadGraph::UNKNOWN_SECTOR;
    graph->findRoadSector(position, &node);
    // Rejects the unknown sector as well as an index past the graph, since the node is used to
    // index the graph below.
    if (node < 0 || (unsigned int)node >= graph->getNumNodes())
    {
        m_driveline_node = QuadGraph::UNKNOWN_SECTOR;
        return;
    }
    m_driveline_node = node;
    Vec3 on_track;
    graph->spatialToTrack(&on_track, position, node);
    m_lateral_offset = on_track.getX();
    // The points lie 1.3 radii to either side, which leaves a margin beyond the collection radius.
    // For a typed item r is sqrt(0.8), about 0.894, so each point is about 1.16 from the centre.
    const float r = std::sqrt(m_collect_distance2);
    Vec3 across = graph->getNode((unsigned int)node).getRightUnitVector();
    across.setW(0.0f);
    m_avoid_points[0] = new Vec3(position + across * (r * 1.3f));
    m_avoid_points[0]->setW(0.0f);
    m_avoid_points[1] = new Vec3(position - across * (r * 1.3f));
    m_avoid_points[1]->setW(0.0f);
}

// ----------------------------------------------------------------------------------------------
int Item::initialUses() const
{
    // With -1 usedUp never becomes true, and collected takes the branch that hides the item rather
    // than the one that wears it.
    if (m_type != ITEM_BUBBLEGUM)
        return -1;
    // A counter of 0 would make a gum that is deleted before anybody hits it.
    const int uses = qvr_config ? qvr_config->m_bubblegum_disappear_counter : 1;
    return uses > 0 ? uses : 1;
}

// ----------------------------------------------------------------------------------------------
Item::~Item()
{
    if (m_node)
    {
        // The driver may already be gone at this point, in which case the node is detached from
        // its parent directly. Either way the drop below gives back the reference grabbed in the
        // constructor.
        if (irr_driver)
            irr_driver->removeNode(m_node);
        else
            m_node->remove();
        m_node->drop();
        m_node = nullptr;
    }
    if (m_mesh)
        m_mesh->drop();
    if (m_lowres_mesh)
        m_lowres_mesh->drop();
    delete m_avoid_points[0];
    delete m_avoid_points[1];
}

// ----------------------------------------------------------------------------------------------
float Item::getDistance() const
{
    return std::sqrt(m_collect_distance2);
}

// ----------------------------------------------------------------------------------------------
void Item::adjustForFog()
{
    if (!m_node)
        return;
    if (Track* track = currentTrack())
        track->adjustForFog(m_node);
}

// ----------------------------------------------------------------------------------------------
void Item::collected(const AbstractKart* kart, float return_time)
{
    // Set for every kind, triggers and gums included; update clears it once the return time has
    // fallen below zero. Storing the collector also decides whom isImmuneTo holds off while the
    // immunity time runs.
    m_collected = true;
    m_last_collector = kart;
    if (m_type == ITEM_EASTER_EGG)
    {
        m_return_time = kEggReturnTime;
        // Eggs belong to the egg hunt; in any other world there is nobody to count them.
        if (race_manager && race_manager->isEggHuntMode())
            if (auto* hunt = dynamic_cast<EasterEggHunt*>(World::m_world))
                hunt->collectedEasterEgg(kart);
        if (m_node)
            m_node->setVisible(false);
    }
    else if (m_type == ITEM_BUBBLEGUM && m_uses_left > 0)
    {
        // The gum stays where it is and is back at the next update; only this kart is kept off.
        m_immune_time = kGumImmunity;
        m_uses_left--;
        // Already negative, so the next update clears the collected flag at once and other karts
        // can hit the gum again. When the last use is spent, usedUp turns true.
        m_return_time = -1.0f;
    }
    else
    {
        m_return_time = return_time;
        if (m_node)
            m_node->setVisible(false);
    }
    if (m_trigger_listener)
        m_trigger_listener->onTriggerItemApproached(this);
    // Scales whatever the branches above have set: 2 seconds become 6, while a gum's -1 becomes -3
    // and so still ends at the next update.
    if (race_manager && race_manager->isBattleMode())
        m_return_time *= 3.0f;
}

// ----------------------------------------------------------------------------------------------
void Item::update(float dt)
{
    if (m_immune_time > 0.0f)
        m_immune_time -= dt;
    if (m_collected)
    {
        m_return_time -= dt;
        // Tested before the growing phase, so the scale below stays between 0 and 1. With 0.25 s
        // left the item is drawn at 0.75 of its size, and here it is set to exactly full size.
        if (m_return_time < 0.0f)
        {
            m_collected = false;
            if (m_node)
            {
                m_node->setScale(irr::core::vector3df(1.0f, 1.0f, 1.0f));
                // A gum that was hit never hid; every other item is shown again.
                m_node->setVisible(true);
            }
        }
        else if (m_return_time <= 1.0f && m_node)
        {
            // Grows in during its last second.
            const float s = 1.0f - m_return_time;
            m_node->setVisible(true);
            m_node->setScale(irr::core::vector3df(s, s, s));
        }
    }
    else if (m_rotates && m_node)
    {
        // Half a turn per second about the vertical axis; the pitch and roll that fit the item to
        // the ground are left alone. At 359 degrees a step of 0.02 s gives 362.6, which wraps to
        // 2.6.
        irr::core::vector3df r = m_node->getRotation();
        r.Y += 180.0f * dt;
        if (r.Y > 360.0f)
            r.Y -= 360.0f;
        m_node->setRotation(r);
    }
}

// ----------------------------------------------------------------------------------------------
void Item::reset()
{
    m_collected = false;
    m_return_time = 0.0f;
    m_immune_time = 0.0f;
    // The own kind has to be back before the rotation flag and the uses are derived from it;
    // otherwise a switched gum would get the counter of the kind it was showing.
    if (m_switched_from != ITEM_NONE)
    {
        m_type = m_switched_from;
        m_switched_from = ITEM_NONE;
    }
    m_rotates = computeRotates();
    m_uses_left = initialUses();
    if (m_node)
    {
        m_node->setScale(irr::core::vector3df(1.0f, 1.0f, 1.0f));
        m_node->setVisible(true);
    }
}

// ----------------------------------------------------------------------------------------------
void Item::setMesh(irr::scene::IMesh* mesh, irr::scene::IMesh* lowres_mesh)
{
    if (!m_node)
        return;
    const std::vector<irr::scene::ISceneNode*>& levels = m_node->getAllNodes();
    // The node type is checked because the cast is unchecked. A null mesh leaves its level showing
    // what it did before.
    if (!levels.empty() && mesh && levels[0]->getType() == irr::scene::ESNT_MESH)
        static_cast<irr::scene::IMeshSceneNode*>(levels[0])->setMesh(mesh);
    if (levels.size() > 1 && lowres_mesh && levels[1]->getType() == irr::scene::ESNT_MESH)
        static_cast<irr::scene::IMeshSceneNode*>(levels[1])->setMesh(lowres_mesh);
}

// ----------------------------------------------------------------------------------------------
void Item::switchTo(ItemType type, irr::scene::IMesh* mesh, irr::scene::IMesh* lowres_mesh)
{
    if (m_type == ITEM_EASTER_EGG || m_type == ITEM_TRIGGER)
        return;
    // A second switch before the switch back keeps the kind the item really has.
    if (m_switched_from == ITEM_NONE)
        m_switched_from = m_type;
    // m_uses_left is not touched. A banana shown as a gum therefore still has -1 and hides when
    // hit, and a real gum keeps its remaining hits through the switch.
    m_type = type;
    m_rotates = computeRotates();
    setMesh(mesh, lowres_mesh);
    adjustForFog();
}

// ----------------------------------------------------------------------------------------------
void Item::switchBack()
{
    if (m_type == ITEM_TRIGGER || m_switched_from == ITEM_NONE)
        return;
    m_type = m_switched_from;
    m_switched_from = ITEM_NONE;
    m_rotates = computeRotates();
    setMesh(m_mesh, m_lowres_mesh);
    adjustForFog();
    // The item may have been turning as the other kind; this restores the ground tilt with heading
    // 0, which matters for a gum because update never turns it.
    if (m_node)
        m_node->setRotation(Vec3(m_base_rotation * kRadToDeg).toIrrVector());
}

// ----------------------------------------------------------------------------------------------
void Item::setParent(const AbstractKart* kart)
{
    m_immune_time = kDropImmunity;
    // isImmuneTo compares against the last collector, so the dropping kart is entered as one.
    // m_dropped_by is kept separately because collected overwrites the other field.
    m_last_collector = kart;
    m_dropped_by = kart;
}

// ----------------------------------------------------------------------------------------------
void Item::setType(ItemType type)
{
    m_type = type;
    m_rotates = computeRotates();
}

// ----------------------------------------------------------------------------------------------
bool Item::hitLine(const irr::core::line2d<float>& line, const AbstractKart* kart) const
{
    if (isImmuneTo(kart))
        return false;
    // Height is ignored: world z becomes the second coordinate of the 2-D vectors.
    const irr::core::vector2df item(m_position.getX(), m_position.getZ());
    const irr::core::vector2df d = line.end - line.start;
    const float length = d.getLength();
    irr::core::vector2df closest = line.start;
    // A segment of zero length has no direction and would divide by zero; the test then uses its
    // start point alone.
    if (length > 0.0f)
    {
        const irr::core::vector2df dir = d / length;
        // Distance along the segment of the point nearest the item, clamped to the ends; a
        // negative value leaves the start point. For a line from (0, 0) to (10, 0) and an item at
        // (4, 0.5), t is 4, the nearest point is (4, 0) and the squared distance 0.25 is below
        // 0.8, so it is a hit.
        const float t = (item - line.start).dotProduct(dir);
        if (t > length)
            closest = line.end;
        else if (t >= 0.0f)
            closest = line.start + dir * t;
    }
    return (closest - item).getLengthSQ() < m_collect_distance2;
}
