// Quad: orientation repair, the point-in-quad test and the drawing vertices of one driveline quad.
#include "tracks/quad.hpp"

#include <LinearMath/btTransform.h>

#include <algorithm>
#include <cstdio>

Quad::Quad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, bool invisible, bool ai_ignore)
    : m_invisible(invisible), m_ai_ignore(ai_ignore)
{
    // The diagonal from p0 to p2 splits the quad, and pointInQuad expects corner 1 on its negative
    // side and corner 3 on its positive side. In x and z the corners (0,0), (1,0), (1,1), (0,1)
    // give -1 for p1 and +1 for p3 and are kept; listed the other way round they give +1 for p1
    // and are swapped.
    if (side(p0, p2, p1) > 0 || side(p0, p2, p3) < 0)
    {
        printf("Warning: quad has wrong orientation: p0=%f %f %f p1=%f %f %f\n", p0.getX(), p0.getY(),
               p0.getZ(), p1.getX(), p1.getY(), p1.getZ());
        printf("The quad will be swapped, nevertheless test for correctness -\n");
        printf("quads must be counter-clockwise oriented.\n");
        m_p[0] = p1;
        m_p[1] = p0;
        m_p[2] = p3;
        m_p[3] = p2;
    }
    else
    {
        m_p[0] = p0;
        m_p[1] = p1;
        m_p[2] = p2;
        m_p[3] = p3;
    }
    // The centre and the heights do not depend on the order of the corners, so the arguments serve
    // in both cases.
    m_center = Vec3((p0.getX() + p1.getX() + p2.getX() + p3.getX()) * 0.25f,
                    (p0.getY() + p1.getY() + p2.getY() + p3.getY()) * 0.25f,
                    (p0.getZ() + p1.getZ() + p2.getZ() + p3.getZ()) * 0.25f);
    m_min_height = std::min(std::min(p0.getY(), p1.getY()), std::min(p2.getY(), p3.getY()));
    m_max_height = std::max(std::max(p0.getY(), p1.getY()), std::max(p2.getY(), p3.getY()));
}

void Quad::getVertices(irr::video::S3DVertex* v, const irr::video::SColor& color) const
{
    for (int i = 0; i < 4; i++)
    {
        v[i].Pos = m_p[i].toIrrVector();
        v[i].Pos.Y += 0.1f;
        v[i].Color = color;
    }
    // The cut runs from corner 0 to corner 2. Both corners belong to two triangles but take the
    // first one's normal, so only corner 3 carries the second.
    irr::core::vector3df n0 = Vec3((m_p[1] - m_p[0]).cross(m_p[2] - m_p[0])).toIrrVector();
    irr::core::vector3df n1 = Vec3((m_p[2] - m_p[0]).cross(m_p[3] - m_p[0])).toIrrVector();
    n0.normalize();
    n1.normalize();
    v[0].Normal = v[1].Normal = v[2].Normal = n0;
    v[3].Normal = n1;
}

void Quad::transform(const btTransform& t, Quad* out) const
{
    for (int i = 0; i < 4; i++)
    {
        Vec3 moved = t(m_p[i]);
        moved.setW(0.0f);
        out->m_p[i] = moved;
    }
    out->m_min_height = std::min(std::min(out->m_p[0].getY(), out->m_p[1].getY()),
                                 std::min(out->m_p[2].getY(), out->m_p[3].getY()));
}
