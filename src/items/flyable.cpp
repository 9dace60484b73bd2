// Flyable: base of the projectiles.
#include "items/flyable.hpp"

#include "karts/abstract_kart.hpp"

Flyable::Flyable(AbstractKart* owner, PowerupManager::PowerupType type) : m_owner(owner), m_type(type)
{
    m_user_pointer.setOwner(this);
}

bool Flyable::hit(AbstractKart*, PhysicalObject*)
{
    return false;
}

int Flyable::getOwnerId() const
{
    return m_owner ? (int)m_owner->getWorldKartId() : -1;
}
