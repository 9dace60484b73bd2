// ExplosionAnimation: throws a hit kart into the air, spinning, and makes it invulnerable.
#include "karts/explosion_animation.hpp"

#include "config/user_config.hpp"
#include "graphics/camera.hpp"
#include "items/attachment.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/kart_properties.hpp"
#include "race/world.hpp"
#include "tracks/track.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cstdlib>

namespace
{
// Falls back to standard gravity while there is no world or track. The launch speed and the fall
// in update() both use this value, so the flight lasts about the explosion time.
float gravity()
{
    const Track* track = World::m_world ? World::m_world->getTrack() : nullptr;
    return track ? track->getGravity() : 9.80665f;
}

float explosionTime(const AbstractKart* kart, bool direct_hit)
{
    const float t = kart->getKartProperties() ? kart->getKartProperties()->getExplosionTime() : 0.0f;
    return direct_hit ? t : 0.5f * t;
}
} // namespace

ExplosionAnimation* ExplosionAnimation::create(AbstractKart* kart, const Vec3& pos, bool direct_hit)
{
    if (kart->isInvulnerable())
        return nullptr;
    // The radius test comes before the shield test, so a kart out of range keeps its shield.
    // Squared lengths avoid a square root, and a kart exactly on the radius is still hit.
    if (!direct_hit)
    {
        const float r = kart->getKartProperties() ? kart->getKartProperties()->getExplosionRadius() : 0.0f;
        if ((kart->getXYZ() - pos).length2() > r * r)
            return nullptr;
    }
    if (kart->isShielded())
    {
        kart->decreaseShieldTime();
        return nullptr;
    }
    return new ExplosionAnimation(kart, pos, direct_hit);
}

ExplosionAnimation* ExplosionAnimation::create(AbstractKart* kart)
{
    return create(kart, kart->getXYZ(), /*direct_hit*/ true);
}

ExplosionAnimation::ExplosionAnimation(AbstractKart* kart, const Vec3& /*pos*/, bool direct_hit)
    : AbstractKartAnimation(kart, "ExplosionAnimation", explosionTime(kart, direct_hit))
{
    m_xyz = kart->getXYZ();
    m_orig_y = m_xyz.getY();
    kart->playCustomSFX(3);
    // Thrown up so that the kart lands again after the explosion time.
    m_velocity = 0.5f * m_timer * gravity();
    m_curr_rotation = currentRotation();

    // Whole turns over the explosion: -2..2 per axis for a direct hit, -1..1 otherwise.
    const double f = m_timer > 0.0f ? 2.0 * 3.14159265358979323846 / m_timer : 0.0;
    // rand() % 5 - 2 gives -2 to 2, rand() % 3 - 1 gives -1 to 1. Multiplied by f this is radians
    // per second: one turn in 2 s is about 3.14. Whole turns bring the kart back to its starting
    // rotation at the end.
    const int n = direct_hit ? 5 : 3, k = direct_hit ? 2 : 1;
    const float y = (float)((std::rand() % n - k) * f);
    const float x = (float)((std::rand() % n - k) * f);
    const float z = (float)((std::rand() % n - k) * f);
    m_add_rotation = Vec3(x, y, z);

    const float invulnerable =
        kart->getKartProperties() ? kart->getKartProperties()->getExplosionInvulnerabilityTime() : 0.0f;
    kart->setInvulnerableTime(invulnerable);
    if (UserConfigParams::m_graphical_effects)
        kart->showStarEffect(invulnerable);
    if (Attachment* attachment = kart->getAttachment())
        attachment->clear();
}

ExplosionAnimation::~ExplosionAnimation()
{
    // Negative once update() has seen the kart land. If the animation is destroyed earlier, body
    // and cameras are left as they are.
    if (m_timer < 0.0f)
    {
        if (btRigidBody* body = m_kart->getBody())
        {
            body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
            body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        }
        // Cameras in CM_FINAL keep their mode.
        for (Camera* camera : Camera::m_all_cameras)
            if (camera->getMode() != Camera::CM_FINAL)
                camera->setMode(Camera::CM_NORMAL);
    }
}

void ExplosionAnimation::update(float dt)
{
    // Speed changes before height. With 2 s and gravity 9.8 the kart starts at 9.8 upwards, peaks
    // near 4.9 after 1 s and is back after about 2 s.
    m_velocity -= dt * gravity();
    m_xyz.setY(m_xyz.getY() + dt * m_velocity);
    // The floor is the height at the start, not the terrain below. With a zero explosion time the
    // first step already ends here.
    if (m_xyz.getY() < m_orig_y)
    {
        m_xyz.setY(m_orig_y);
        m_timer = -1.0f;
    }
    m_curr_rotation += m_add_rotation * dt;
    placeKart(m_xyz, m_curr_rotation.getX(), m_curr_rotation.getY(), m_curr_rotation.getZ());
    // Comes last so that the base class sees the timer set on landing in this same step.
    AbstractKartAnimation::update(dt);
}
