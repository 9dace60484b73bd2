// CheckLine: reading a check line and the crossing test with its height band.
#include "tracks/check_line.hpp"

#include "config/user_config.hpp"
#include "graphics/irr_driver.hpp"
#include "io/xml_node.hpp"
#include "karts/abstract_kart.hpp"
#include "race/world.hpp"
#include "tracks/quad_graph.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

// Loads a line segment with a base height and detects karts crossing it. The constructor fixes the
// line and, with check debugging on, builds a visible band; reset then records which side each
// kart is on. A test first looks for a change of side, then checks that the movement cut the
// segment itself, and last the height. The stored sides carry over from test to test, so a kart's
// positions must be passed in order.
CheckLine::CheckLine(const XMLNode& node, unsigned int index) : CheckStructure(node, index)
{
    // A cannon driven in reverse launches from its target line.
    const bool reverse = QuadGraph::m_quad_graph && QuadGraph::m_quad_graph->isReverse();
    // Direction is read once, at loading, so the quad graph must already be set up by then;
    // without one the line counts as forward.
    const bool target = node.getName() == "cannon" && reverse;
    const std::string p1_name = target ? "target-p1" : "p1";
    const std::string p2_name = target ? "target-p2" : "p2";

    irr::core::vector2df p1, p2;
    float min_height = 0.0f;
    if (node.get(p1_name, &p1) && node.get(p2_name, &p2) && node.get("min-height", &min_height))
    {
        m_left_point = Vec3(p1.X, min_height, p1.Y);
        m_right_point = Vec3(p2.X, min_height, p2.Y);
        m_min_height = min_height;
    }
    else
    {
        if (!node.get(p1_name, &m_left_point) || !node.get(p2_name, &m_right_point))
            throw std::runtime_error("Check structure " + std::to_string(index) + " ('" + node.getName() +
                                     "') in '" + node.getFilename() + "' lacks valid '" + p1_name +
                                     "' and '" + p2_name + "'.");
        // The lower end sets the base, so ends at heights 2 and 5 give 2.
        m_min_height = std::min(m_left_point.getY(), m_right_point.getY());
    }
    m_line = irr::core::line2df(m_left_point.getX(), m_left_point.getZ(), m_right_point.getX(),
                                m_right_point.getZ());

    if (UserConfigParams::m_check_debug && irr_driver)
    {
        // The height band in which a crossing counts, drawn as one upright quad along the line.
        irr::video::SMaterial material;
        // The band is a flat quad, so culling is off to keep it visible from both sides.
        material.BackfaceCulling = false;
        material.Lighting = false;
        material.MaterialType = irr::video::EMT_TRANSPARENT_ADD_COLOR;
        irr::scene::SMesh* mesh = irr_driver->createQuadMesh(&material, /*create_one_quad*/ true);
        irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
        auto* v = static_cast<irr::video::S3DVertex*>(buffer->getVertices());
        const float h = m_min_height;
        v[0].Pos = irr::core::vector3df(m_left_point.getX(), h - 1.0f, m_left_point.getZ());
        v[1].Pos = irr::core::vector3df(m_right_point.getX(), h - 1.0f, m_right_point.getZ());
        v[2].Pos = irr::core::vector3df(m_right_point.getX(), h + 4.0f, m_right_point.getZ());
        v[3].Pos = irr::core::vector3df(m_left_point.getX(), h + 4.0f, m_left_point.getZ());
        for (int i = 0; i < 4; i++)
            v[i].Color = debugColor(m_active_at_reset);
        buffer->recalculateBoundingBox();
        mesh->setBoundingBox(buffer->getBoundingBox());
        m_debug_node = irr_driver->addMesh(mesh);
        // The scene node holds the mesh from here on.
        mesh->drop();
    }
}

CheckLine::~CheckLine()
{
    if (m_debug_node && irr_driver)
        irr_driver->removeNode(m_debug_node);
}

irr::video::SColor CheckLine::debugColor(bool active)
{
    return active ? irr::video::SColor(0, 255, 0, 0) : irr::video::SColor(0, 128, 128, 128);
}

bool CheckLine::sideOf(const Vec3& p) const
{
    const irr::core::vector2df& a = m_line.start;
    const irr::core::vector2df& b = m_line.end;
    // The sign of the 2D cross product gives the side. For a line from (0, 0) to (10, 0), a point
    // at z 5 gives 50, true, and one at z -5 gives -50, false; a point on the line gives 0 and
    // counts as true.
    return (b.X - a.X) * (p.getZ() - a.Y) - (b.Y - a.Y) * (p.getX() - a.X) >= 0;
}

void CheckLine::reset(const Track& track)
{
    CheckStructure::reset(track);
    m_previous_sign.clear();
    World* world = World::m_world;
    if (!world)
        return;
    // Recording the real sides here keeps the first test from taking a kart's starting side for a
    // crossing.
    for (unsigned int i = 0; i < world->getNumKarts(); i++)
        m_previous_sign.push_back(sideOf(world->getKart(i)->getXYZ()));
}

bool CheckLine::isTriggered(const Vec3& old_pos, const Vec3& new_pos, unsigned int kart_index)
{
    if (kart_index >= m_previous_sign.size())
        m_previous_sign.resize(kart_index + 1, false);
    const bool sign = sideOf(new_pos);
    if (sign == m_previous_sign[kart_index])
        return false;
    // Updated before the segment test because sideOf treats the line as endless: a kart passing
    // beyond an end changes side too, and its next test must compare with the new side.
    m_previous_sign[kart_index] = sign;

    const irr::core::line2df movement(old_pos.getX(), old_pos.getZ(), new_pos.getX(), new_pos.getZ());
    if (!m_line.intersectWith(movement, m_cross_point))
        return false;
    // Only a crossing within the band counts; the side is updated in any case, so that a kart
    // passing above the line cannot trigger it by coming down on the far side.
    const float d = new_pos.getY() - m_min_height;
    // Uses the height at the end of the movement, with both limits excluded: a base of 2 accepts
    // heights above 1 and below 6.
    if (d > -1.0f && d < 4.0f)
        return true;
    if (UserConfigParams::m_check_debug)
    {
        World* world = World::m_world;
        if (world && kart_index < world->getNumKarts())
            printf("CHECK: Kart %s crosses line, but wrong height (%f vs %f).\n",
                   world->getKart(kart_index)->getIdent().c_str(), new_pos.getY(), m_min_height);
        else
            printf("CHECK: Kart %u crosses line, but wrong height (%f vs %f).\n", kart_index, new_pos.getY(),
                   m_min_height);
    }
    return false;
}

void CheckLine::changeDebugColor(bool active)
{
    if (!m_debug_node || !m_debug_node->getMesh())
        return;
    irr::scene::IMeshBuffer* buffer = m_debug_node->getMesh()->getMeshBuffer(0);
    auto* v = static_cast<irr::video::S3DVertex*>(buffer->getVertices());
    for (irr::u32 i = 0; i < buffer->getVertexCount(); i++)
        v[i].Color = debugColor(active);
    // Tells Irrlicht the vertices changed, so that a copy held in a hardware buffer is refreshed.
    buffer->setDirty(irr::scene::EBT_VERTEX);
}
