// Vec3: the game's 3-D vector, a Bullet vector with engine conversions and heading/pitch/roll helpers.
#pragma once

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>
#include <irrlicht.h>

/** The 3-D vector used for positions, velocities, directions, rotations and bounding boxes.
 *
 *  It is a Bullet `btVector3` (single precision): all of Bullet's arithmetic, dot and cross
 *  products, `length()`, `length2()`, `normalize()`, `normalized()`, `distance()`, `setMin()`,
 *  `setMax()` and the component accessors `getX()`/`x()` etc. work on it, and a `btVector3` result
 *  converts back to a `Vec3` implicitly.
 *
 *  Components:
 *  - x, y, z carry the value. The world's up axis is y.
 *  - w, the fourth component, is a spare value that none of the vector operations here read or
 *    write (animation curves keep a control point's time in it). Note that Bullet's own
 *    `setValue(x, y, z)` and the three-value constructor set w to 0, Bullet's `==` and `!=` compare all
 *    four components, and Bullet's arithmetic may or may not carry w along (it depends on whether
 *    Bullet was built with SIMD): compare with `sameXYZ()` and do not rely on w after arithmetic.
 *
 *  Used as angles (radians), the components are: x = pitch (about the x axis), y = heading (about
 *  the up axis), z = roll (about the z axis). `getHeading()`, `getPitch()` and `getRoll()` name
 *  them; `toIrrHPR()` converts them to the engine's rotation in degrees.
 */
class Vec3 : public btVector3
{
public:
    /** The zero vector, with w 0. */
    Vec3() : btVector3(0.0f, 0.0f, 0.0f) {}
    /** (x, y, z) with w 0. */
    Vec3(float x, float y, float z) : btVector3(x, y, z) {}
    /** (x, y, z) with the spare value w. */
    Vec3(float x, float y, float z, float w) : btVector3(x, y, z) { setW(w); }
    /** All three components set to the same value, w 0. */
    explicit Vec3(float v) : btVector3(v, v, v) {}
    /** Any Bullet vector (including the results of Bullet arithmetic); w is copied. */
    Vec3(const btVector3& v) : btVector3(v) {}
    /** From the engine's vector; w is 0. */
    explicit Vec3(const irr::core::vector3df& v) : btVector3(v.X, v.Y, v.Z) {}

    /** Heading (rotation about the up axis y) when the vector holds angles: the y component. */
    float getHeading() const { return m_floats[1]; }
    /** Pitch (rotation about the x axis) when the vector holds angles: the x component. */
    float getPitch() const { return m_floats[0]; }
    /** Roll (rotation about the z axis) when the vector holds angles: the z component. */
    float getRoll() const { return m_floats[2]; }
    void setHeading(float heading) { m_floats[1] = heading; }
    void setPitch(float pitch) { m_floats[0] = pitch; }
    void setRoll(float roll) { m_floats[2] = roll; }

    /** The spare fourth component. */
    float getW() const { return m_floats[3]; }

    /** Whether x, y and z equal those of the other vector; w is ignored. */
    bool sameXYZ(const btVector3& other) const
    {
        return m_floats[0] == other.x() && m_floats[1] == other.y() && m_floats[2] == other.z();
    }

    /** Sets pitch, heading and roll (radians) from a rotation quaternion (x, y, z, w).
     *  A quaternion that is slightly off unit length still gives finite angles: the arc sine's
     *  argument is clamped to [-1, 1]. w is not touched. */
    void setHPR(const btQuaternion& q);

    /** Keeps the heading (y component) and sets pitch and roll so that an object with that heading
     *  lies flat on a surface with the given unit normal. Arguments of the arc cosines are clamped
     *  to [-1, 1], so a normal that is not quite unit length gives finite angles. w is not touched. */
    void setPitchRoll(const Vec3& normal);

    /** The engine's vector with the same x, y, z. */
    irr::core::vector3df toIrrVector() const
    {
        return irr::core::vector3df(m_floats[0], m_floats[1], m_floats[2]);
    }
    /** The engine's 2-D vector (x, z): the position on the ground plane. */
    irr::core::vector2df toIrrVector2d() const { return irr::core::vector2df(m_floats[0], m_floats[2]); }
    /** The angles converted to degrees as the engine's rotation vector (x = pitch, y = heading,
     *  z = roll), as scene nodes take them. */
    irr::core::vector3df toIrrHPR() const;
    /** The vector with each of x, y, z converted from radians to degrees (w 0). */
    Vec3 toDegrees() const;
    /** The vector with each of x, y, z converted from degrees to radians (w 0). */
    Vec3 toRadians() const;
};
