// Vec3: conversions between rotations, surface normals and heading/pitch/roll angles.
#include "utils/vec3.hpp"

#include <algorithm>
#include <cmath>

namespace
{
const double RAD_TO_DEG = 57.29577951308232;
const double DEG_TO_RAD = 0.017453292519943295;
const double HALF_PI = 1.5707963267948966;

/** Rounding can push a sine or cosine just past 1 (a unit quaternion of a 90 degree turn gives
 *  1.0000001); clamping keeps the inverse functions finite instead of returning NaN. */
float clampUnit(float v)
{
    return std::min(1.0f, std::max(-1.0f, v));
}
} // namespace

void Vec3::setHPR(const btQuaternion& q)
{
    const float x = q.getX(), y = q.getY(), z = q.getZ(), w = q.getW();
    const float w2 = w * w, x2 = x * x, y2 = y * y, z2 = z * z;
    // Only x, y, z are written: w is the caller's spare value.
    m_floats[0] = atan2f(2.0f * (w * x + y * z), w2 - x2 - y2 + z2);
    m_floats[1] = asinf(clampUnit(-2.0f * (x * z - w * y)));
    m_floats[2] = atan2f(2.0f * (w * z + x * y), w2 + x2 - y2 - z2);
}

void Vec3::setPitchRoll(const Vec3& normal)
{
    const float heading = m_floats[1];
    const float s = sinf(heading), c = cosf(heading);
    const float pitch_cos = clampUnit(normal.getX() * s + normal.getZ() * c);
    const float roll_cos = clampUnit(normal.getZ() * s - normal.getX() * c);
    m_floats[0] = float(HALF_PI - double(acosf(pitch_cos)));
    m_floats[2] = float(HALF_PI - double(acosf(roll_cos)));
}

irr::core::vector3df Vec3::toIrrHPR() const
{
    return irr::core::vector3df(float(m_floats[0] * RAD_TO_DEG), float(m_floats[1] * RAD_TO_DEG),
                                float(m_floats[2] * RAD_TO_DEG));
}

Vec3 Vec3::toDegrees() const
{
    return Vec3(float(m_floats[0] * RAD_TO_DEG), float(m_floats[1] * RAD_TO_DEG),
                float(m_floats[2] * RAD_TO_DEG));
}

Vec3 Vec3::toRadians() const
{
    return Vec3(float(m_floats[0] * DEG_TO_RAD), float(m_floats[1] * DEG_TO_RAD),
                float(m_floats[2] * DEG_TO_RAD));
}
