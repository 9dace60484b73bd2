// ThreeDAnimation: running an object's curves every frame and composing its rotation.
#include "tracks/three_d_animation.hpp"

#include "tracks/track_object.hpp"

ThreeDAnimation::ThreeDAnimation(const XMLNode& node, TrackObject* object)
    : AnimationBase(node), m_object(object), m_hpr(object->getInitRotation())
{
}

ThreeDAnimation::~ThreeDAnimation() = default;

irr::core::vector3df ThreeDAnimation::composeRotation(const Vec3& hpr)
{
    irr::core::matrix4 rx, ry, rz;
    rx.setRotationDegrees(irr::core::vector3df(hpr.getX(), 0, 0));
    ry.setRotationDegrees(irr::core::vector3df(0, hpr.getY(), 0));
    rz.setRotationDegrees(irr::core::vector3df(0, 0, hpr.getZ()));
    // The rotation about y is applied last, so a heading curve turns the tilted object as a whole.
    const irr::core::matrix4 m = ry * rz * rx;
    return m.getRotationDegrees();
}

void ThreeDAnimation::update(float dt)
{
    Vec3 xyz(m_object->getPosition());
    Vec3 scale(m_object->getScale());
    AnimationBase::update(dt, &xyz, &m_hpr, &scale);
    m_object->move(xyz.toIrrVector(), composeRotation(m_hpr), scale.toIrrVector(),
                   /*update_rigid_body*/ true);
}
