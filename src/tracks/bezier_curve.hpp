// BezierCurve: a free 3-D curve of a track, a chain of cubic Bezier segments through its points.
#pragma once

#include "utils/vec3.hpp"

#include <vector>

class XMLNode;

/** A chain of cubic Bezier segments. Each point has two handles: "h1" on the side of the previous
 *  point and "h2" on the side of the next one. The parameter t runs from 0 at the first point to
 *  n - 1 at the last of n points; segment i covers [i, i + 1). */
class BezierCurve
{
public:
    /** One point of the curve with its two handles. */
    struct BezierData
    {
        /** The point itself. */
        Vec3 m_control_point;
        /** The handle towards the previous point. */
        Vec3 m_handle1;
        /** The handle towards the next point. */
        Vec3 m_handle2;
    };

    /** Reads one point from each child element (whatever its name): attributes "c", "h1", "h2". */
    explicit BezierCurve(const XMLNode& node);

    /** The position at parameter t. A t at or beyond the last point gives the last point, a t
     *  below 0 the first; a curve without points gives (0, 0, 0). */
    Vec3 getXYZ(float t) const;
    /** Curves carry no rotation: always (0, 0, 0). */
    Vec3 getHPR(float t) const;

    unsigned int getNumPoints() const { return (unsigned int)m_all_data.size(); }
    const BezierData& getPoint(unsigned int i) const { return m_all_data[i]; }

private:
    std::vector<BezierData> m_all_data;
};
