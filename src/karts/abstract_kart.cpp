// AbstractKart: the kart interface the other subsystems use.
#include "karts/abstract_kart.hpp"

#include "karts/abstract_kart_animation.hpp"
#include "karts/kart_properties.hpp"
#include "tracks/track.hpp"
#include "utils/translation.hpp"

AbstractKart::AbstractKart(unsigned int world_kart_id, const KartProperties* properties)
    : m_world_kart_id(world_kart_id), m_kart_properties(properties)
{
}

AbstractKart::~AbstractKart()
{
    delete m_kart_animation;
    m_kart_animation = nullptr;
}

void AbstractKart::reset()
{
    Moveable::reset();
    // A running animation ends first, so that its end cannot move the kart after the reset.
    AbstractKartAnimation* animation = m_kart_animation;
    m_kart_animation = nullptr;
    delete animation;
}

irr::core::stringw AbstractKart::getName() const
{
    if (!m_kart_properties)
        return irr::core::stringw();
    const std::string& name = m_kart_properties->getName();
    if (translations)
        return irr::core::stringw(translations->w_gettext(name.c_str()));
    return irr::core::stringw(name.c_str());
}

const std::string& AbstractKart::getIdent() const
{
    static const std::string none;
    return m_kart_properties ? m_kart_properties->getIdent() : none;
}

float AbstractKart::getHoT() const
{
    return Track::NOHIT;
}

bool AbstractKart::isWheeless() const
{
    return false;
}
