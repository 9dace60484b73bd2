// AbstractKart: the kart interface the other subsystems use.
#include "karts/abstract_kart.hpp"

#include "karts/abstract_kart_animation.hpp"
#include "karts/kart_properties.hpp"
#include "karts/skidding.hpp"

AbstractKart::AbstractKart(unsigned int world_kart_id, const KartProperties* properties)
    : m_world_kart_id(world_kart_id), m_kart_properties(properties), m_skidding(std::make_unique<Skidding>())
{
}

AbstractKart::~AbstractKart()
{
    delete m_kart_animation;
}

const std::string& AbstractKart::getIdent() const
{
    static const std::string none;
    return m_kart_properties ? m_kart_properties->getIdent() : none;
}
