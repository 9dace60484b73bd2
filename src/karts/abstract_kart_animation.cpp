// AbstractKartAnimation: base of the kart animations.
#include "karts/abstract_kart_animation.hpp"

#include "graphics/slip_stream.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/skidding.hpp"
#include "physics/physics.hpp"
#include "race/world.hpp"
#include "utils/vec3.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace
{
Physics* physics()
{
    return World::m_world ? World::m_world->getPhysics() : nullptr;
}
} // namespace

AbstractKartAnimation::AbstractKartAnimation(AbstractKart* kart, const std::string& name, float duration)
    : m_name(name), m_kart(kart), m_timer(duration)
{
    // At most one animation runs per kart: the running one is replaced. It has not ended, so it
    // neither puts the kart back into physics nor places it.
    AbstractKartAnimation* previous = kart->getKartAnimation();
    if (previous)
    {
        kart->setKartAnimation(nullptr);
        delete previous;
    }
    kart->setKartAnimation(this);
    if (Physics* p = physics())
        p->removeKart(kart);
    if (kart->getSkidding())
        kart->getSkidding()->reset();
    if (SlipStream* slipstream = kart->getSlipstream())
        slipstream->reset();
    if (kart->isSquashed())
        kart->setSquash(0.0f, 0.0f);
}

AbstractKartAnimation::~AbstractKartAnimation()
{
    if (m_kart->getKartAnimation() == this)
        m_kart->setKartAnimation(nullptr);
    // Only a normal end returns the kart to the physics world.
    if (m_timer < 0.0f)
    {
        if (m_kart->getBody())
            m_kart->getBody()->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        if (Physics* p = physics())
            p->addKart(m_kart);
    }
}

void AbstractKartAnimation::update(float dt)
{
    m_timer -= dt;
    if (m_timer < 0.0f)
    {
        m_kart->setKartAnimation(nullptr);
        delete this;
    }
}

Vec3 AbstractKartAnimation::currentRotation() const
{
    // The kart's roll angle is measured the other way round than the rotation about the forward
    // axis that builds it, so it changes sign here: a kart on its side stays on that side.
    return Vec3(m_kart->getPitch(), m_kart->getHeading(), -m_kart->getRoll());
}

void AbstractKartAnimation::placeKart(const Vec3& xyz, float pitch, float heading, float roll)
{
    btTransform t;
    t.setOrigin(xyz);
    t.setRotation(btQuaternion(heading, pitch, roll));
    m_kart->setTrans(t);
}
