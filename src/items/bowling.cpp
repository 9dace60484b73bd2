// Bowling: the heavy ball of the bowling powerup.
#include "items/bowling.hpp"

#include "audio/sfx_base.hpp"
#include "audio/sfx_manager.hpp"
#include "graphics/hit_sfx.hpp"
#include "graphics/material.hpp"
#include "io/xml_node.hpp"
#include "karts/abstract_kart.hpp"
#include "utils/translation.hpp"

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

float Bowling::m_st_max_distance = 20.0f;
float Bowling::m_st_max_distance_squared = 400.0f;
float Bowling::m_st_force_to_target = 10.0f;

void Bowling::init(const XMLNode& node, irr::scene::IMesh* bowling_model)
{
    Flyable::init(node, bowling_model, PowerupManager::POWERUP_BOWLING);
    m_st_max_distance = 20.0f;
    m_st_force_to_target = 10.0f;
    node.get("max-distance", &m_st_max_distance);
    m_st_max_distance_squared = m_st_max_distance * m_st_max_distance;
    node.get("force-to-target", &m_st_force_to_target);
}

// ----------------------------------------------------------------------------------------------
Bowling::Bowling(AbstractKart* kart) : Flyable(kart, PowerupManager::POWERUP_BOWLING, 50.0f)
{
    float forward_offset = 0.5f * kart->getKartLength() + 0.5f * m_extend.getZ();
    if (kart->getControls().m_look_back)
    {
        forward_offset = -forward_offset;
        m_speed = -2.0f * m_speed;
    }
    else
        m_speed = std::max(4.0f * m_speed, kart->getSpeed() + m_speed);

    createPhysics(forward_offset, Vec3(0.0f, 0.0f, 2.0f * m_speed), new btSphereShape(0.5f * m_extend.getY()),
                  1.0f, -70.0f, /*rotates*/ true);
    m_keep_height = false;
    m_speed = std::fabs(m_speed);
    // The ball bounces off walls and objects.
    m_body->setCollisionFlags(m_body->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
    m_lifespan = 20.0f;

    // Without the sound in the sound list the ball rolls silently.
    if (sfx_manager)
        m_roll_sfx = sfx_manager->createSoundSource("bowling_roll");
    if (m_roll_sfx)
    {
        m_roll_sfx->play();
        m_roll_sfx->setLoop(true);
    }
}

Bowling::~Bowling()
{
    if (m_roll_sfx)
    {
        if (m_roll_sfx->getStatus() == SFXBase::SFX_PLAYING)
            m_roll_sfx->stop();
        sfx_manager->deleteSFX(m_roll_sfx);
    }
}

// ----------------------------------------------------------------------------------------------
bool Bowling::isInHomingCone(const Vec3& v, const Vec3& d)
{
    const double l = (double)v.length2() * (double)d.length2();
    if (!(l > 0.0))
        return false;
    const double c = (double)v.dot(d) / std::sqrt(l);
    if (c > 1.0)
        return true;
    return c >= -1.0 && std::fabs(std::acos(c)) < 1.3;
}

bool Bowling::updateAndDelete(float dt)
{
    if (Flyable::updateAndDelete(dt))
        return true;

    const AbstractKart* kart = nullptr;
    float score = 0.0f;
    Vec3 delta;
    getClosestKart(&kart, &score, &delta);
    if (kart && score < m_st_max_distance_squared)
    {
        const Vec3 v = getVelocity();
        if (isInHomingCone(v, delta) && delta.length2() > 0.0f)
            m_body->applyCentralForce(delta.normalized() * m_st_force_to_target);
    }

    // Touching down on a reset surface (or on nothing) ends the ball.
    const float height = getXYZ().getY() - getHoT() - 0.5f * m_extend.getY();
    if (height < 0.01f && (!getMaterial() || getMaterial()->isDriveReset()))
    {
        hit(nullptr, nullptr);
        return true;
    }
    if ((double)m_body->getLinearVelocity().length2() < 0.1)
    {
        hit(nullptr, nullptr);
        return true;
    }
    if (m_roll_sfx && m_roll_sfx->getStatus() == SFXBase::SFX_PLAYING)
        m_roll_sfx->position(getXYZ());
    return false;
}

// ----------------------------------------------------------------------------------------------
bool Bowling::hit(AbstractKart* kart, PhysicalObject* object)
{
    if (!Flyable::hit(kart, object))
        return false;
    if (kart && kart->isShielded())
    {
        kart->decreaseShieldTime();
        return true;
    }
    m_has_hit_kart = kart != nullptr;
    explode(kart, object, /*secondary_hits*/ false);
    return true;
}

HitEffect* Bowling::getHitEffect() const
{
    return new HitSFX(getXYZ(), m_has_hit_kart ? "strike" : "crash");
}

irr::core::stringw Bowling::getHitString(const AbstractKart* kart) const
{
    const int r = rand() % 3;
    if (kart == m_owner)
    {
        switch (r)
        {
        case 0:
            // I18N: a bowling ball hit a kart; %s (or %0) is the name of the kart that was hit
            return _LTR("%s is practicing with a blue, big, spheric yo-yo");
        case 1:
            // I18N: a kart hit itself with its bowling ball; %s is its name
            return _LTR("%s is the world master of the boomerang ball");
        default:
            // I18N: a kart hit itself with its bowling ball; %s is its name
            return _LTR("%s should play (rubber) darts instead of bowling");
        }
    }
    switch (r)
    {
    case 0:
        // I18N: a bowling ball hit a kart; %0 is the name of the kart that was hit, %1 the kart whose item hit it
        return _LTR("%0 will not go bowling with %1 again");
    case 1:
        // I18N: a bowling ball hit a kart; %0 is the name of the kart that was hit, %1 the kart whose item hit it
        return _LTR("%1 strikes %0");
    default:
        // I18N: a bowling ball hit a kart; %0 is the name of the kart that was hit, %1 the kart whose item hit it
        return _LTR("%0 is bowled over by %1");
    }
}
