// ShowCurve: a flat-coloured tube of quads along a list of points, or a circle, in the scene.
#include "graphics/show_curve.hpp"

#include "graphics/irr_driver.hpp"

#include <cmath>

// ----------------------------------------------------------------------------------------------
ShowCurve::ShowCurve(float width, float height, const irr::video::SColor& color)
    : m_width(width), m_height(height), m_color(color)
{
    // The mesh has to exist before the node that shows it is created.
    addEmptyMesh();
    m_scene_node = irr_driver->addMesh(m_mesh);
    // This extra reference keeps the node pointer valid until the destructor, even if the scene
    // lets go of the node earlier.
    m_scene_node->grab();
}

// ----------------------------------------------------------------------------------------------
ShowCurve::~ShowCurve()
{
    m_mesh->drop();
    // The scene still holds the node until it is removed; our reference goes after that.
    irr_driver->removeNode(m_scene_node);
    m_scene_node->drop();
}

// ----------------------------------------------------------------------------------------------
void ShowCurve::addEmptyMesh()
{
    irr::video::SMaterial m;
    // Emissive light carries the curve's colour too, so the tube stays visible where no light
    // reaches it.
    m.AmbientColor = m_color;
    m.DiffuseColor = m_color;
    m.EmissiveColor = m_color;
    m.SpecularColor = irr::video::SColor(255, 255, 255, 255);
    m.BackfaceCulling = false;
    m_mesh = irr_driver->createQuadMesh(&m, false);
    // The buffer pointer is borrowed from the mesh, without a reference of its own, so it has to
    // be fetched again whenever m_mesh is replaced.
    m_buffer = m_mesh->getMeshBuffer(0);
}

// ----------------------------------------------------------------------------------------------
void ShowCurve::addPoint(const Vec3& pnt)
{
    // The cross-section always lies in the x-y plane and does not turn with the curve. For width 1
    // and height 0.4 its corners are 0.5 to each side and 0.2 above and below the point, going
    // round from the lower corner at -x.
    const float w = 0.5f * m_width, h = 0.5f * m_height;
    const irr::core::vector3df p = pnt.toIrrVector();
    const irr::core::vector3df corner[4] = {
        irr::core::vector3df(p.X - w, p.Y - h, p.Z), irr::core::vector3df(p.X + w, p.Y - h, p.Z),
        irr::core::vector3df(p.X + w, p.Y + h, p.Z), irr::core::vector3df(p.X - w, p.Y + h, p.Z)};
    irr::video::S3DVertex v[4];
    for (int i = 0; i < 4; i++)
    {
        // Normals point from the centre of the cross-section out through each corner.
        irr::core::vector3df n(corner[i].X - p.X, corner[i].Y - p.Y, 0.0f);
        n.normalize();
        v[i] = irr::video::S3DVertex(corner[i], n, m_color, irr::core::vector2df(0, 0));
    }

    const irr::u32 n = m_buffer->getVertexCount();
    // A first point only leaves four vertices without indices, so nothing is drawn until a second
    // point follows.
    if (n == 0)
    {
        m_buffer->append(v, 4, nullptr, 0);
    }
    else
    {
        // Eight triangles join the previous ring (n-4 .. n-1) to the new one (n .. n+3).
        const irr::u16 a = (irr::u16)n;
        // Each side of the tube is one quad of two triangles, and the ends stay open. For the
        // second point a is 4, so the first side is (0, 4, 5) and (0, 5, 1), and the last side
        // closes the ring with (3, 7, 4) and (3, 4, 0). Indices are 16 bits wide, so a curve can
        // hold at most 16,384 points.
        const irr::u16 ind[24] = {(irr::u16)(a - 4),
                                  a,
                                  (irr::u16)(a + 1),
                                  (irr::u16)(a - 4),
                                  (irr::u16)(a + 1),
                                  (irr::u16)(a - 3),
                                  (irr::u16)(a - 3),
                                  (irr::u16)(a + 1),
                                  (irr::u16)(a + 2),
                                  (irr::u16)(a - 3),
                                  (irr::u16)(a + 2),
                                  (irr::u16)(a - 2),
                                  (irr::u16)(a - 2),
                                  (irr::u16)(a + 2),
                                  (irr::u16)(a + 3),
                                  (irr::u16)(a - 2),
                                  (irr::u16)(a + 3),
                                  (irr::u16)(a - 1),
                                  (irr::u16)(a - 1),
                                  (irr::u16)(a + 3),
                                  a,
                                  (irr::u16)(a - 1),
                                  a,
                                  (irr::u16)(a - 4)};
        // append() shifts indices by the old vertex count, so the buffer's own arrays are used.
        irr::scene::SMeshBuffer* sb = static_cast<irr::scene::SMeshBuffer*>(m_buffer);
        for (const irr::video::S3DVertex& vertex : v)
            sb->Vertices.push_back(vertex);
        for (irr::u16 i : ind)
            sb->Indices.push_back(i);
        // Pushing into the arrays directly leaves the boxes as they were. The buffer's box is
        // rebuilt first and then copied to the mesh, whose box is the one used for culling.
        m_buffer->recalculateBoundingBox();
        static_cast<irr::scene::SMesh*>(m_mesh)->setBoundingBox(m_buffer->getBoundingBox());
    }
    // Marking the buffer as changed makes the driver upload it again if it keeps a hardware copy.
    m_buffer->setDirty(irr::scene::EBT_VERTEX_AND_INDEX);
}

// ----------------------------------------------------------------------------------------------
void ShowCurve::clear()
{
    m_scene_node->setMesh(nullptr);
    m_mesh->drop();
    // This replaces both m_mesh and m_buffer, so a pointer taken from getBuffer before the call
    // must not be used afterwards.
    addEmptyMesh();
    // The node itself is kept, so its visibility, position and heading survive the clearing.
    m_scene_node->setMesh(m_mesh);
    m_buffer->setDirty(irr::scene::EBT_VERTEX_AND_INDEX);
}

// ----------------------------------------------------------------------------------------------
void ShowCurve::makeCircle(const Vec3& center, float radius)
{
    clear();
    for (int k = 0; k < 40; k++)
    {
        // The step is a fortieth of a full turn, or 9 degrees. Point 0 lies on the +z side of the
        // centre, point 10 on the +x side, and point 39 at 351 degrees.
        const float a = k * 0.15708f;
        addPoint(Vec3(center.getX() + radius * std::sin(a), center.getY() + 0.2f,
                      center.getZ() + radius * std::cos(a)));
    }
}

// ----------------------------------------------------------------------------------------------
void ShowCurve::setVisible(bool visible)
{
    m_scene_node->setVisible(visible);
}

bool ShowCurve::isVisible() const
{
    return m_scene_node->isVisible();
}

void ShowCurve::setPosition(const Vec3& xyz)
{
    // Points are stored relative to the node, so this shifts the whole curve, including a circle's
    // centre.
    m_scene_node->setPosition(xyz.toIrrVector());
}

// The curve turns about the node's origin, not about its own middle. A heading of 1.5708 gives
// about 90.003 degrees.
void ShowCurve::setHeading(float heading)
{
    // The divisor 3.1415 (not pi) is what the curve display has always used.
    m_scene_node->setRotation(irr::core::vector3df(0.0f, heading * 180.0f / 3.1415f, 0.0f));
}
