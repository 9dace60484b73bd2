// CannonAnimation: starting a kart's flight along a cannon's curve.
#include "karts/cannon_animation.hpp"

#include "tracks/ipo.hpp"

CannonAnimation::CannonAnimation(AbstractKart* kart, Ipo* ipo)
    : AbstractKartAnimation(kart, "CannonAnimation"), m_curve(ipo)
{
}

CannonAnimation::~CannonAnimation() = default;
