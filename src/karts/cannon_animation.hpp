// CannonAnimation: a kart's flight along a cannon's curve (not built yet).
#pragma once

#include "karts/abstract_kart_animation.hpp"

#include <memory>

class Ipo;

/** Flies a kart along a curve. Not built yet: it attaches itself to the kart and owns the
 *  curve; the karts subsystem adds the flight. */
class CannonAnimation : public AbstractKartAnimation
{
public:
    /** Starts the flight; the animation owns `ipo`. */
    CannonAnimation(AbstractKart* kart, Ipo* ipo);
    ~CannonAnimation() override;

    const Ipo& getIpo() const { return *m_curve; }

private:
    std::unique_ptr<Ipo> m_curve;
};
