// btKart: the ray-cast vehicle that carries a kart.
#include "physics/bt_kart.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btMotionState.h>

#include <algorithm>

btKart::btKart(btRigidBody* chassis, btVehicleRaycaster* raycaster, AbstractKart* kart)
    : m_chassis_body(chassis), m_vehicle_raycaster(raycaster), m_kart(kart)
{
}

void btKart::reset()
{
    m_timed_impulse = Vec3();
    m_timed_impulse_time = 0.0f;
    m_timed_rotation = Vec3();
    m_timed_rotation_time = 0.0f;
}

void btKart::updateAction(btCollisionWorld*, btScalar step)
{
    updateVehicle(step);
}

void btKart::debugDraw(btIDebugDraw*)
{
}

void btKart::updateVehicle(btScalar step)
{
    if (m_timed_impulse_time > 0.0f)
    {
        const float dt = std::min(m_timed_impulse_time, (float)step);
        m_chassis_body->applyCentralImpulse(m_timed_impulse * dt);
        m_timed_impulse_time -= dt;
    }

    if (m_timed_rotation_time > 0.0f)
    {
        const float dt = std::min(m_timed_rotation_time, (float)step);
        const btQuaternion q(m_timed_rotation.getY() * dt, m_timed_rotation.getX() * dt,
                             m_timed_rotation.getZ() * dt);
        btTransform trans = m_chassis_body->getWorldTransform();
        trans.setRotation(trans.getRotation() * q);
        m_chassis_body->setWorldTransform(trans);
        btTransform interpolation = m_chassis_body->getInterpolationWorldTransform();
        interpolation.setRotation(interpolation.getRotation() * q);
        m_chassis_body->setInterpolationWorldTransform(interpolation);
        m_timed_rotation_time -= dt;
    }
}

void btKart::startTimedImpulse(float time, const btVector3& impulse)
{
    if (m_timed_impulse_time > 0.0f)
        return;
    m_timed_impulse = impulse;
    m_timed_impulse_time = time;
}

void btKart::startTimedRotation(float time, const btVector3& rotation)
{
    if (time <= 0.0f)
        return;
    m_timed_rotation = rotation / time;
    m_timed_rotation_time = time;
}
