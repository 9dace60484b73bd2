// CannonAnimation: a kart's flight along a cannon's curve.
#include "karts/cannon_animation.hpp"

#include "karts/abstract_kart.hpp"
#include "karts/kart_properties.hpp"
#include "race/race_manager.hpp"
#include "tracks/animation_base.hpp"
#include "tracks/ipo.hpp"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>

namespace
{
const double kPi = 3.14159265358979323846;

float endTime(const Ipo* ipo)
{
    return ipo ? ipo->getEndTime() : 0.0f;
}

/** The horizontal angle of `v` in degrees, in [0, 360). */
float headingDegrees(const Vec3& v)
{
    float a = (float)(std::atan2(v.getX(), v.getZ()) * 180.0 / kPi);
    if (a < 0.0f)
        a += 360.0f;
    else if (a >= 360.0f)
        a -= 360.0f;
    return a;
}

btQuaternion yawDegrees(float degrees)
{
    return btQuaternion((float)(degrees * kPi / 180.0), 0.0f, 0.0f);
}

/** `q` turned 10% of the way to `target`. */
btQuaternion slerpTenth(const btQuaternion& q, const btQuaternion& target)
{
    const float d = q.dot(target);
    const float k = d / std::sqrt(q.length2() * target.length2());
    const float theta = k < -1.0f ? (float)kPi : (k > 1.0f ? 0.0f : std::acos(k));
    if (theta == 0.0f)
        return q;
    const float s = d < 0.0f ? -1.0f : 1.0f;
    return (q * std::sin(0.9f * theta) + target * (s * std::sin(0.1f * theta))) / std::sin(theta);
}
} // namespace

CannonAnimation::CannonAnimation(AbstractKart* kart, Ipo* ipo)
    : AbstractKartAnimation(kart, "CannonAnimation", endTime(ipo)), m_curve(ipo)
{
    m_delta = Vec3(0.0f, 0.0f, 0.0f);
    m_previous_xyz = kart->getXYZ();
    if (!ipo)
        return;
    m_animation = new AnimationBase(ipo);
    m_animation->update(0.0f, &m_previous_xyz, nullptr, nullptr);
    m_delta = kart->getXYZ() - m_previous_xyz;

    Vec3 p1 = m_previous_xyz;
    m_animation->update(0.1f, &p1, nullptr, nullptr);
    const float a = headingDegrees(m_previous_xyz - p1);
    m_delta = Vec3(btMatrix3x3(yawDegrees(a)) * m_delta);
    m_delta.setW(0.0f);
    m_animation->reset();
}

CannonAnimation::~CannonAnimation()
{
    delete m_animation; // and with it the curve
    m_animation = nullptr;
    m_curve = nullptr;
    // A flight cut short (replaced by another animation, the kart reset or deleted) leaves the
    // kart as it is; only the end of the flight launches it.
    if (m_timer >= 0.0f)
        return;

    // The kart leaves the cannon level, at its full speed straight ahead.
    btTransform pos;
    pos.setOrigin(m_kart->getXYZ());
    pos.setRotation(btQuaternion(m_kart->getHeading(), 0.0f, 0.0f));
    if (btRigidBody* body = m_kart->getBody())
        body->setCenterOfMassTransform(pos);
    m_kart->setTrans(pos);
    const KartProperties* kp = m_kart->getKartProperties();
    float v = 0.0f;
    if (kp && !kp->getMaxSpeed().empty())
    {
        const size_t d =
            (size_t)(race_manager ? race_manager->getDifficulty() : RaceManager::DIFFICULTY_HARD);
        v = kp->getMaxSpeed()[std::min(d, kp->getMaxSpeed().size() - 1)];
    }
    m_kart->setVelocity(pos.getBasis() * btVector3(0.0f, 0.0f, v));
}

void CannonAnimation::update(float dt)
{
    if (dt > m_timer || !m_animation)
    {
        AbstractKartAnimation::update(dt);
        return;
    }
    Vec3 p = m_previous_xyz;
    m_animation->update(dt, &p, nullptr, nullptr);

    btTransform t = m_kart->getTrans();
    if (p.getX() != m_previous_xyz.getX() || p.getY() != m_previous_xyz.getY() ||
        p.getZ() != m_previous_xyz.getZ())
    {
        const btQuaternion target = yawDegrees(headingDegrees(p - m_previous_xyz));
        t.setRotation(slerpTenth(t.getRotation(), target));
    }
    m_previous_xyz = p;
    t.setOrigin(p + t.getBasis() * m_delta);
    m_kart->setTrans(t);
    AbstractKartAnimation::update(dt);
}
