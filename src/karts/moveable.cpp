// Moveable: a game object with a rigid body and a scene node.
#include "karts/moveable.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>

btTransform Moveable::getTrans() const
{
    return m_body ? m_body->getWorldTransform() : m_transform;
}

void Moveable::setTrans(const btTransform& t)
{
    m_transform = t;
    if (!m_body)
        return;
    m_body->setWorldTransform(t);
    if (m_body->getMotionState())
        m_body->getMotionState()->setWorldTransform(t);
}

Vec3 Moveable::getVelocity() const
{
    return m_body ? Vec3(m_body->getLinearVelocity()) : Vec3();
}

Vec3 Moveable::getVelocityLC() const
{
    if (!m_body)
        return Vec3();
    // Row vector times basis: the transposed rotation applied to the world velocity.
    Vec3 local = m_body->getLinearVelocity() * m_body->getWorldTransform().getBasis();
    local.setW(0.0f);
    return local;
}

// The angles follow from the rows b[0], b[1], b[2] of the rotation basis.
float Moveable::getHeading() const
{
    const btMatrix3x3 b = getTrans().getBasis();
    return -std::atan2(b[2][0], b[0][0]);
}

float Moveable::getPitch() const
{
    const btMatrix3x3 b = getTrans().getBasis();
    return (float)std::atan2((double)b[2][1], std::fabs((double)b[1][1]));
}

float Moveable::getRoll() const
{
    const btMatrix3x3 b = getTrans().getBasis();
    return (float)std::atan2((double)b[0][1], (double)b[1][1]);
}
