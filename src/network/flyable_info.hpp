// FlyableInfo: the per-frame network record of one projectile (position, rotation, exploded).
#pragma once

#include "utils/vec3.hpp"

#include <LinearMath/btQuaternion.h>

/** What a LAN server sends about one projectile each frame. Not built yet as a message: the
 *  race state keeps the records; the wire format comes with the LAN networking. */
struct FlyableInfo
{
    Vec3 m_xyz;
    btQuaternion m_rotation = btQuaternion::getIdentity();
    bool m_exploded = false;

    FlyableInfo() = default;
    FlyableInfo(const Vec3& xyz, const btQuaternion& rotation, bool exploded)
        : m_xyz(xyz), m_rotation(rotation), m_exploded(exploded)
    {
    }
};
