// AbstractKart: the kart interface the other subsystems use.
#include "karts/abstract_kart.hpp"

#include "karts/abstract_kart_animation.hpp"
#include "karts/kart_model.hpp"
#include "karts/kart_properties.hpp"
#include "karts/kart_properties_manager.hpp"
#include "tracks/track.hpp"
#include "utils/translation.hpp"

#include <stdexcept>

// Implements the parts of the kart interface that need more than a neutral inline body:
// construction, teardown, reset and a few queries. A kart is built either from given properties
// alone, without a model, or from an identifier, which is looked up and gives it a model copy of
// its own. The queries therefore cope with missing properties or a missing model.
AbstractKart::AbstractKart(unsigned int world_kart_id, const KartProperties* properties)
    : m_world_kart_id(world_kart_id), m_kart_properties(properties)
{
}

AbstractKart::AbstractKart(const std::string& ident, unsigned int world_kart_id, int /*position*/,
                           const btTransform& /*init_transform*/)
    : m_world_kart_id(world_kart_id),
      m_kart_properties(kart_properties_manager ? kart_properties_manager->getKart(ident) : nullptr)
{
    // Both checks throw before the model is copied; a constructor that throws never runs its
    // destructor, so a later throw would leak the copy.
    if (!m_kart_properties)
        throw std::runtime_error("Unknown kart '" + ident + "'");
    KartModel* master = m_kart_properties->getMasterKartModel();
    if (!master)
        throw std::runtime_error("Kart '" + ident + "' has no model");
    m_kart_model = master->makeCopy();
    m_kart_length = m_kart_model->getLength();
    m_kart_width = m_kart_model->getWidth();
    m_kart_height = m_kart_model->getHeight();
    m_kart_highest_point = m_kart_model->getHighestPoint();
    for (int i = 0; i < 4; i++)
        m_wheel_graphics_position[i] = m_kart_model->getWheelGraphicsPosition(i);
}

AbstractKart::~AbstractKart()
{
    delete m_kart_model;
    m_kart_model = nullptr;
    // The animation's destructor calls back into this kart, so it has to run while the kart's
    // members still exist.
    delete m_kart_animation;
    m_kart_animation = nullptr;
}

void AbstractKart::reset()
{
    Moveable::reset();
    // A running animation ends first, so that its end cannot move the kart after the reset.
    AbstractKartAnimation* animation = m_kart_animation;
    // Detached before deletion, so the animation's destructor no longer finds itself registered
    // with the kart.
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
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    return m_kart_properties ? m_kart_properties->getIdent() : none;
}

float AbstractKart::getHoT() const
{
    return Track::NOHIT;
}

bool AbstractKart::isWheeless() const
{
    // Wheel 0 stands for all four; a kart without a model does not count as wheelless.
    return m_kart_model && !m_kart_model->getWheelModel(0);
}
