// Quad: one quadrilateral of the driveline laid over the drivable surface.
#pragma once

#include "utils/vec3.hpp"

#include <irrlicht.h>

class btTransform;

/** Four corners on the road, counter-clockwise seen from above.
 *
 *  Corner 0 to corner 1 is the entry edge and corner 3 to corner 2 the exit edge in driving
 *  direction. Only x and z decide whether a point lies on the quad; y gives a height window so
 *  that a quad on a bridge and one on the road below are told apart. */
class Quad
{
public:
    /** Builds the quad from its corners. A quad given clockwise is reported on standard output
     *  and stored as p1, p0, p3, p2, which is the same quad counter-clockwise. */
    Quad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, bool invisible = false,
         bool ai_ignore = false);

    /** The driveline's two-dimensional side test on x and z (y is height): the sign tells on which
     *  side of the line a->b the point p lies, 0 on the line. */
    static float side(const Vec3& a, const Vec3& b, const Vec3& p)
    {
        return (b.getX() - a.getX()) * (p.getZ() - a.getZ()) - (b.getZ() - a.getZ()) * (p.getX() - a.getX());
    }

    /** Whether p lies on this quad: within 1 below the lowest and 5 above the highest corner, and
     *  inside the corners in x/z. The exit edge (corner 2 to 3) does not belong to the quad, every
     *  other edge does, so a point on the border of two quads in a row belongs to the later one. */
    bool pointInQuad(const Vec3& p) const
    {
        // Inline: the road-sector searches call it for many quads every frame.
        if (p.getY() - m_max_height > 5.0f || p.getY() - m_min_height < -1.0f)
            return false;
        if (side(m_p[0], m_p[2], p) < 0)
            return side(m_p[0], m_p[1], p) >= 0 && side(m_p[1], m_p[2], p) >= 0;
        return side(m_p[2], m_p[3], p) > 0 && side(m_p[3], m_p[0], p) >= 0;
    }

    /** Fills four vertices for drawing: corner k raised by 0.1, the colour, and the normal of the
     *  triangle it belongs to. Texture coordinates are left as they are. */
    void getVertices(irr::video::S3DVertex* v, const irr::video::SColor& color) const;

    /** Writes this quad's corners moved by t into out, and out's lowest height; out's centre,
     *  highest height and flags stay as they were. */
    void transform(const btTransform& t, Quad* out) const;

    const Vec3& operator[](int i) const { return m_p[i]; }
    const Vec3& getCenter() const { return m_center; }
    float getMinHeight() const { return m_min_height; }
    float getMaxHeight() const { return m_max_height; }
    bool isInvisible() const { return m_invisible; }
    bool letAIIgnore() const { return m_ai_ignore; }

private:
    Vec3 m_p[4];
    Vec3 m_center;
    float m_min_height;
    float m_max_height;
    bool m_invisible;
    bool m_ai_ignore;
};
