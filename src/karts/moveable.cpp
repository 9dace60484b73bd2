// Moveable: a game object with a rigid body and a scene node.
#include "karts/moveable.hpp"

#include "graphics/irr_driver.hpp"
#include "karts/kart_motion_state.hpp"
#include "race/world.hpp"
#include "tracks/track.hpp"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <limits>

// Keeps an object's pose in step between m_transform, the rigid body with its motion state, and
// the scene node. createBody builds the body, setTrans pushes a pose chosen by the game into the
// body, and update pulls the simulated pose back into m_transform before updateGraphics moves the
// node. Code that places an object has to go through setTrans, because reset and updateGraphics
// read m_transform and not the body. The destructor frees a body or node only when its ownership
// flag is set.
Moveable::~Moveable()
{
    if (m_owns_body)
        delete m_body;
    delete m_motion_state;
    // Only a node this object made is removed (see m_owns_node): stand-ins show nodes of others.
    if (m_node && m_owns_node && irr_driver)
        irr_driver->removeNode(m_node);
    if (m_mesh && irr_driver)
        irr_driver->removeMeshFromCache(m_mesh);
}

// ----------------------------------------------------------------------------------------------
void Moveable::createBody(float mass, btTransform& trans, btCollisionShape* shape, float restitution)
{
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    // The inertia has to be filled in before the body is built: Bullet takes a zero inertia as
    // infinite, and a dynamic body would then never start to turn.
    shape->calculateLocalInertia(mass, inertia);
    m_transform = trans;
    delete m_motion_state;
    // The motion state comes first because the Bullet body takes its starting transform from it in
    // its constructor.
    m_motion_state = new KartMotionState(trans);

    btRigidBody::btRigidBodyConstructionInfo info(mass, m_motion_state, shape, inertia);
    info.m_restitution = restitution;
    if (m_owns_body)
        delete m_body;
    m_body = new btRigidBody(info);
    m_owns_body = true;
    if (mass == 0.0f)
    {
        // Moved by the game, not by the simulation: the physics reads its transform each step.
        m_body->setCollisionFlags(m_body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // A sleeping body would no longer pick up the transforms the game sets, so it is kept
        // awake for good.
        m_body->setActivationState(DISABLE_DEACTIVATION);
    }
    // The tag is emptied here, so it must be filled in after createBody, not before.
    m_user_pointer.clear();
    m_body->setUserPointer(&m_user_pointer);
}

// ----------------------------------------------------------------------------------------------
btTransform Moveable::getTrans() const
{
    return m_body ? m_body->getWorldTransform() : m_transform;
}

void Moveable::setTrans(const btTransform& t)
{
    m_transform = t;
    if (m_motion_state)
        m_motion_state->setWorldTransform(t);
    if (m_body)
    {
        m_body->setWorldTransform(t);
        // A body supplied by a derived class can carry a motion state of its own; it needs the new
        // pose too, or the next read from it would bring back the old one.
        if (m_body->getMotionState() && m_body->getMotionState() != m_motion_state)
            m_body->getMotionState()->setWorldTransform(t);
    }
}

Vec3 Moveable::getVelocity() const
{
    return m_body ? Vec3(m_body->getLinearVelocity()) : Vec3();
}

void Moveable::setVelocity(const btVector3& v)
{
    if (m_body)
        m_body->setLinearVelocity(v);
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

// ----------------------------------------------------------------------------------------------
void Moveable::flyUp()
{
    if (!m_body)
        return;
    // Bullet's setGravity takes an acceleration, but the impulse is divided by the mass: 100 on a
    // 200 kg body adds 0.5 m/s.
    m_body->setGravity(btVector3(0.0f, 8.0f, 0.0f));
    m_body->applyCentralImpulse(btVector3(0.0f, 100.0f, 0.0f));
}

void Moveable::flyDown()
{
    if (m_body)
        m_body->applyCentralImpulse(btVector3(0.0f, -100.0f, 0.0f));
}

void Moveable::stopFlying()
{
    if (!m_body)
        return;
    const Track* track = World::m_world ? World::m_world->getTrack() : nullptr;
    const float gravity = track ? track->getGravity() : 9.80665f;
    m_body->setGravity(btVector3(0.0f, -gravity, 0.0f));
}

// ----------------------------------------------------------------------------------------------
float Moveable::headingOf(const btMatrix3x3& b)
{
    return -std::atan2(b[2][0], b[0][0]);
}

float Moveable::pitchOf(const btMatrix3x3& b)
{
    // The absolute value keeps pitch within a quarter turn either way, so an object rolled onto
    // its roof (b[1][1] = -1, b[2][1] = 0) has pitch 0 and shows the half turn in its roll alone.
    return (float)std::atan2((double)b[2][1], std::fabs((double)b[1][1]));
}

float Moveable::rollOf(const btMatrix3x3& b)
{
    return (float)std::atan2((double)b[0][1], (double)b[1][1]);
}

float Moveable::getHeading() const
{
    return headingOf(getTrans().getBasis());
}

float Moveable::getPitch() const
{
    return pitchOf(getTrans().getBasis());
}

float Moveable::getRoll() const
{
    return rollOf(getTrans().getBasis());
}

// ----------------------------------------------------------------------------------------------
void Moveable::updateGraphics(float /*dt*/, const Vec3& offset_xyz, const btQuaternion& rotation)
{
    if (!m_node)
        return;
    const Vec3 xyz = Vec3(m_transform.getOrigin()) + offset_xyz;
    m_node->setPosition(xyz.toIrrVector());

    btQuaternion r = m_transform.getRotation() * rotation;
    // A quarter turn about the vertical axis exactly is a singular case of the angle conversion:
    // nudging x keeps the node's rotation valid.
    const float eps = std::numeric_limits<float>::epsilon();
    const float half = 0.70710677f;
    if (std::fabs(r.getX()) < eps && std::fabs(r.getY() - half) < eps && std::fabs(r.getZ()) < eps &&
        std::fabs(r.getW() - half) < eps)
        r.setX(0.000001f);
    Vec3 hpr;
    hpr.setHPR(r);
    m_node->setRotation(hpr.toIrrHPR());
}

// ----------------------------------------------------------------------------------------------
void Moveable::reset()
{
    if (m_body)
    {
        m_body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        m_body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        // Velocities are cleared before this call because Bullet copies them into its
        // interpolation state together with the transform.
        m_body->setCenterOfMassTransform(m_transform);
    }
    if (m_node)
        m_node->setVisible(true);
}

// ----------------------------------------------------------------------------------------------
void Moveable::update(float dt)
{
    // A body with inverse mass 0 is skipped: its pose comes from setTrans, so m_transform is
    // already current.
    if (m_body && m_motion_state && m_body->getInvMass() != 0.0f)
        m_motion_state->getWorldTransform(m_transform);
    else if (m_body && !m_motion_state && m_body->getInvMass() != 0.0f)
        m_transform = m_body->getWorldTransform();
    updateGraphics(dt, Vec3(0.0f, 0.0f, 0.0f), btQuaternion(0.0f, 0.0f, 0.0f, 1.0f));
}
