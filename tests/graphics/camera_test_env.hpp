// Test helper for cameras and frames: a kart without physics whose transform is set directly.
#pragma once

#include "karts/abstract_kart.hpp"
#include "tests/support/test_world.hpp"

#include <LinearMath/btTransform.h>

namespace CameraTest
{
/** A kart without physics, 2 long; `place` puts it anywhere. */
class CameraKart : public TestDoubles::StillKart
{
public:
    explicit CameraKart(const KartProperties* properties, unsigned int id = 0) : StillKart(id, properties)
    {
        m_kart_length = 2.0f;
    }
    /** Turns the kart to `heading` radians about the up axis at `position`. */
    void place(const Vec3& position, float heading = 0.0f)
    {
        setTrans(btTransform(btQuaternion(btVector3(0, 1, 0), heading), position));
    }
};
} // namespace CameraTest
