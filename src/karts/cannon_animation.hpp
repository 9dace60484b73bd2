// CannonAnimation: a kart's flight along a cannon's curve.
#pragma once

#include "karts/abstract_kart_animation.hpp"
#include "utils/vec3.hpp"

class AnimationBase;
class Ipo;

/** Flies a kart along a cannon's position curve, turning it smoothly into the direction of
 *  flight; when the flight ends the kart returns to the physics world moving straight ahead at
 *  its maximum speed. The animation owns the curve (a clone of the cannon's). */
class CannonAnimation : public AbstractKartAnimation
{
public:
    /** Starts the flight; the animation owns `ipo` (null: a flight that ends at the next frame). */
    CannonAnimation(AbstractKart* kart, Ipo* ipo);
    ~CannonAnimation() override;
    void update(float dt) override;

    const Ipo& getIpo() const { return *m_curve; }

private:
    /** The curve, owned by the animation base that runs it. */
    Ipo* m_curve;
    /** Owned; null for a flight without curve. */
    AnimationBase* m_animation = nullptr;
    /** The kart's offset from the curve at the start, turned into the curve's frame. */
    Vec3 m_delta;
    Vec3 m_previous_xyz;
};
