// AbstractKartAnimation: base of the kart animations.
#include "karts/abstract_kart_animation.hpp"

#include "karts/abstract_kart.hpp"
#include "physics/physics.hpp"
#include "race/world.hpp"

AbstractKartAnimation::AbstractKartAnimation(AbstractKart* kart, const std::string& name)
    : m_name(name), m_kart(kart)
{
    // At most one animation runs per kart: a running one is replaced.
    AbstractKartAnimation* previous = kart->getKartAnimation();
    kart->setKartAnimation(nullptr);
    delete previous;
    kart->setKartAnimation(this);
    if (World::m_world && World::m_world->getPhysics())
        World::m_world->getPhysics()->removeKart(kart);
}

AbstractKartAnimation::~AbstractKartAnimation()
{
    if (m_kart->getKartAnimation() == this)
        m_kart->setKartAnimation(nullptr);
}
