// ExplosionAnimation: throws a hit kart into the air (not built yet: only its start).
#pragma once

#include "karts/abstract_kart_animation.hpp"
#include "karts/abstract_kart.hpp"
#include "karts/kart_properties.hpp"
#include "utils/vec3.hpp"

/** The explosion of a kart. Not built yet: starting it takes the kart out of the physics. */
class ExplosionAnimation : public AbstractKartAnimation
{
public:
    /** Starts an explosion of the kart; the kart owns the animation. */
    static ExplosionAnimation* create(AbstractKart* kart) { return new ExplosionAnimation(kart); }
    /** An explosion at `pos`: none for an invulnerable kart, a shielded kart (whose shield is
     *  spent) and, unless it is the direct hit, a kart beyond its explosion radius. */
    static ExplosionAnimation* create(AbstractKart* kart, const Vec3& pos, bool direct_hit)
    {
        if (kart->isInvulnerable())
            return nullptr;
        if (kart->isShielded())
        {
            kart->decreaseShieldTime();
            return nullptr;
        }
        const float r = kart->getKartProperties() ? kart->getKartProperties()->getExplosionRadius() : 0.0f;
        if (!direct_hit && (pos - kart->getXYZ()).length2() > r * r)
            return nullptr;
        return new ExplosionAnimation(kart);
    }

private:
    explicit ExplosionAnimation(AbstractKart* kart) : AbstractKartAnimation(kart, "ExplosionAnimation") {}
};
