// Flyable: base of the projectiles (not built yet: what the collision dispatch calls).
#pragma once

#include "items/powerup_manager.hpp"
#include "karts/moveable.hpp"

class AbstractKart;
class PhysicalObject;

/** A projectile fired by a kart. Not built yet: its kind, its owner and the hit hooks that the
 *  physics dispatch calls. The projectile tags its body as `KIND_FLYABLE`. */
class Flyable : public Moveable
{
public:
    Flyable(AbstractKart* owner, PowerupManager::PowerupType type);
    ~Flyable() override = default;

    /** The reaction to a hit of a kart or a physical object (either may be none); true when the
     *  projectile is to be removed. */
    virtual bool hit(AbstractKart* kart, PhysicalObject* object);
    /** The reaction to touching the track. */
    virtual void hitTrack() {}

    PowerupManager::PowerupType getType() const { return m_type; }
    /** The world id of the kart that fired the projectile, -1 without one. */
    int getOwnerId() const;

protected:
    AbstractKart* m_owner;
    PowerupManager::PowerupType m_type;
};
