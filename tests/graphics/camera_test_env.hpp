// Test helper for cameras and frames: a kart without physics whose transform is set directly.
#pragma once

#include "karts/abstract_kart.hpp"

#include <LinearMath/btTransform.h>

namespace CameraTest
{
/** A kart without physics, 2 long; `place` puts it anywhere. */
class CameraKart : public AbstractKart
{
public:
    explicit CameraKart(const KartProperties* properties, unsigned int id = 0) : AbstractKart(id, properties)
    {
        m_kart_length = 2.0f;
    }
    void crashed(AbstractKart*, bool) override {}
    void crashed(const Material*, const Vec3&) override {}
    void setSquash(float, float) override {}
    bool isInvulnerable() const override { return false; }
    bool isEliminated() const override { return false; }
    float getSpeed() const override { return 0.0f; }
    btKart* getVehicle() const override { return nullptr; }
    btUprightConstraint* getUprightConstraint() const override { return nullptr; }
    /** Turns the kart to `heading` radians about the up axis at `position`. */
    void place(const Vec3& position, float heading = 0.0f)
    {
        setTrans(btTransform(btQuaternion(btVector3(0, 1, 0), heading), position));
    }
};
} // namespace CameraTest
