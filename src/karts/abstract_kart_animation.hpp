// AbstractKartAnimation: base of the kart animations (rescue, explosion, cannon flight).
#pragma once

#include "utils/no_copy.hpp"

#include <string>

class AbstractKart;
class Vec3;

/** A scripted movement of a kart during which the kart is out of the physics world. At most one
 *  runs per kart: a new animation deletes the running one (without putting the kart back into
 *  physics) before it registers itself with the kart, which owns it from then on. When its timer
 *  runs out the animation deletes itself, and only then does its destructor put the kart back
 *  into the physics world. An animation deleted early (replaced, kart reset or deleted) leaves the
 *  kart where it is. */
class AbstractKartAnimation : public NoCopy
{
public:
    /** `duration` is the animation's length in seconds; it is the timer's value already when the
     *  animation registers itself with the kart, so that whoever the kart tells (the statistics
     *  kart) reads the real duration. */
    AbstractKartAnimation(AbstractKart* kart, const std::string& name, float duration = 0.0f);
    /** After a normal end (timer below 0): the angular velocity is zeroed and the kart returns
     *  to the physics world. Detaches the animation from its kart in every case. */
    virtual ~AbstractKartAnimation();

    /** One frame: the timer runs down; once it is below 0 the animation detaches itself from
     *  the kart and deletes itself (no member may be used after this call returns). */
    virtual void update(float dt);
    /** Seconds left; negative once the animation has ended by itself. */
    virtual float getAnimationTimer() const { return m_timer; }
    /** "RescueAnimation", "ExplosionAnimation" or "CannonAnimation". */
    virtual const std::string& getName() const { return m_name; }
    AbstractKart* getKart() const { return m_kart; }

protected:
    /** The kart's rotation as (pitch, heading, roll) in the convention `placeKart` takes. */
    Vec3 currentRotation() const;
    /** Places the kart at `xyz` with the rotation yaw `heading`, `pitch` and `roll` (radians). */
    void placeKart(const Vec3& xyz, float pitch, float heading, float roll);

    std::string m_name;
    AbstractKart* m_kart;
    float m_timer;
};
