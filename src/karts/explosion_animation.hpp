// ExplosionAnimation: throws a hit kart into the air (not built yet: only its start).
#pragma once

#include "karts/abstract_kart_animation.hpp"

/** The explosion of a kart. Not built yet: starting it takes the kart out of the physics. */
class ExplosionAnimation : public AbstractKartAnimation
{
public:
    /** Starts an explosion of the kart; the kart owns the animation. */
    static ExplosionAnimation* create(AbstractKart* kart) { return new ExplosionAnimation(kart); }

private:
    explicit ExplosionAnimation(AbstractKart* kart) : AbstractKartAnimation(kart, "ExplosionAnimation") {}
};
